/*
 * Times the drawing of text into pixel buffers: a long ticker strip, and a two-line box with
 * stroke, shadow and fill. The three ticker benchmarks share one helper and differ in what is
 * already warm. Google Benchmark runs them in order of registration, so the first-use one must
 * stay ahead of everything else that draws text.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <thread>
#include <vector>

#include "live/text/scroll_text_renderer.h"
#include "live/text/text_item_renderer.h"

using namespace tarnwicklive;

namespace {

// About 25 headlines of 49 characters: 1,225 characters, past the widest strip at 32 px.
std::string tickerText()
{
    std::string text;
    // Whole sentences of 51 characters are added until the length is reached: 25 make 1,275, and
    // the cut leaves 24 and one letter.
    while (text.size() < 1225)
        text += "Council approves new budget for city transport +++ ";
    text.resize(1225);
    return text;
}

void renderTicker(benchmark::State& state)
{
    const std::string text = tickerText();
    LiveScrollStyle style;
    style.fontSize = 32;
    std::vector<uint8_t> px;
    int32_t w = 0, h = 0;
    benchmark::DoNotOptimize(renderScrollText(text, style, px, w, h));
    state.counters["width"] = w;
}

// The first strip of a process: fontconfig and the thread's font map start here.
void BM_ScrollTickerFirstUse(benchmark::State& state)
{
    for (auto _ : state)
        renderTicker(state);
}
// Held to one iteration, as a second would find the process warm.
BENCHMARK(BM_ScrollTickerFirstUse)->Iterations(1)->Unit(benchmark::kMillisecond);

// A strip on a fresh thread: its own font map, the process already warm.
void BM_ScrollTickerNewThread(benchmark::State& state)
{
    // Wall time includes starting and joining the thread. The join also keeps the worker's write
    // to the counters from overlapping the next round.
    for (auto _ : state) {
        std::thread worker([&state] { renderTicker(state); });
        worker.join();
    }
}
BENCHMARK(BM_ScrollTickerNewThread)->Unit(benchmark::kMillisecond);

void BM_ScrollTickerWarm(benchmark::State& state)
{
    for (auto _ : state)
        renderTicker(state);
}
BENCHMARK(BM_ScrollTickerWarm)->Unit(benchmark::kMillisecond);

void BM_TextItem1920x120(benchmark::State& state)
{
    LiveTextStyle style;
    style.width = 1920;
    style.height = 120;
    style.fontSize = 44;
    style.multiline = true;
    style.strokeEnabled = true;
    style.strokeWidth = 3;
    style.shadowEnabled = true;
    style.shadowBlur = 6;
    style.fillGroup = true;
    style.fillMode = 2;
    style.fillAngle = 30;
    const std::string text = "Storm warning for the north coast tonight\nRoads closed between Harwick and Elm Bay";
    std::vector<uint8_t> px;
    int32_t w = 0, h = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(renderTextItem(text, style, px, w, h));
}
BENCHMARK(BM_TextItem1920x120)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
