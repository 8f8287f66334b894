// Live text boxes (run by hand): building 300 single-line auto-sized texts for the
// engine with their Pango size fits (first use and warm), and writing an election board
// of 36 states with 12 parties each into its "el_" variables (first sync, and a sync of
// the same board, which changes nothing).
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include "app/models/live/election_board.h"
#include "app/models/live/election_field.h"
#include "app/models/live/live_text.h"
#include "app/models/live/live_variable.h"
#include "app/services/font_service.h"
#include "app/services/live/live_text_build.h"

namespace {

const LiveFontSource kBenchFont{QStringLiteral("file:/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"), true};

// The styles cycle so that the size fits meet varied boxes: heights run from 0.05 to 0.24 and the
// whole mix repeats every 60 texts. Text 6, for example, has height 0.11, a plate and a gradient.
std::vector<LiveText> benchTexts()
{
    std::vector<LiveText> texts;
    for (int i = 0; i < 300; ++i) {
        LiveText t(QStringLiteral("txt_%1").arg(i), {QStringLiteral("Headline %1 of the evening").arg(i)},
                   QStringLiteral("slideleft"));
        t.boxH = 0.05 + (i % 20) * 0.01;
        t.plateEnabled = i % 2 == 0;
        t.fillMode = i % 3 == 0 ? QStringLiteral("gradient") : QStringLiteral("none");
        texts.push_back(std::move(t));
    }
    return texts;
}

void buildThreeHundredTexts(benchmark::State& state)
{
    // The same texts are kept for all rounds, so only the first round meets them unbuilt.
    std::vector<LiveText> texts = benchTexts();
    for (auto _ : state) {
        for (LiveText& t : texts)
            LiveTextBuild::build(t, kBenchFont, 1920, 1080);
        benchmark::DoNotOptimize(texts.back().engineLineSignatures);
    }
    // Counts 300 items a round, which makes the report show texts per second.
    state.SetItemsProcessed(state.iterations() * int64_t(texts.size()));
}
BENCHMARK(buildThreeHundredTexts)->Unit(benchmark::kMillisecond);

// Builds 36 states of 12 parties, 432 in all, from fixed formulas, so every run syncs the same
// board.
ElectionBoard benchBoard()
{
    ElectionBoard board;
    for (int s = 0; s < 36; ++s) {
        ElectionState state(QStringLiteral("State %1").arg(s), QStringLiteral("es_S%1").arg(s), 40 + s);
        for (int p = 0; p < 12; ++p) {
            // The remainders spread the numbers without randomness: state 2 with party 3 gets 23 %
            // 11 = 1, 5 % 5 = 0 and 0 - 1 = -1.
            ElectionParty party(QStringLiteral("#1565C0"), QStringLiteral("p%1").arg(p), QStringLiteral("Party %1").arg(p), QString(),
                                std::nullopt, (s * 7 + p * 3) % 11, (s + p) % 5, p % 3 - 1);
            state.parties.push_back(party);
        }
        board.states.push_back(state);
    }
    board.openId = board.states.front().id;
    return board;
}

void syncElectionBoardFirst(benchmark::State& state)
{
    const ElectionBoard board = benchBoard();
    int64_t changed = 0;
    for (auto _ : state) {
        // Each round needs fresh variables, as a second sync into the same ones would find the
        // board already written. Making them is kept off the clock.
        state.PauseTiming();
        LiveVariables variables = LiveVariables::fresh();
        state.ResumeTiming();
        changed = electionWriteVariables(board, variables).size();
        benchmark::DoNotOptimize(variables.items.size());
    }
    state.counters["changed"] = double(changed);
}
BENCHMARK(syncElectionBoardFirst)->Unit(benchmark::kMillisecond);

void syncElectionBoardUnchanged(benchmark::State& state)
{
    const ElectionBoard board = benchBoard();
    LiveVariables variables = LiveVariables::fresh();
    // This untimed sync writes the board once, so the timed ones find nothing to change.
    electionWriteVariables(board, variables);
    for (auto _ : state)
        benchmark::DoNotOptimize(electionWriteVariables(board, variables).size());
    state.counters["variables"] = double(variables.items.size());
}
BENCHMARK(syncElectionBoardUnchanged)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Must be set before the application object is made, because Qt picks its platform there;
    // offscreen lets the benchmark run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Runs after Qt has taken its own options out of the arguments, leaving the benchmark flags to
    // be read here.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
