// The scene book of a large show, 60 landscape and 60 portrait scenes of four boxes and
// two texts each: encoding it as every save does, decoding it as the studio's opening
// does, and the engine map of its program scene as every scene push builds it.
#include <benchmark/benchmark.h>

#include "app/models/live/scene_book.h"

namespace {

// Scenes in one orientation's list, so the whole book holds 120; the decode benchmark compares its
// result with this number too.
constexpr int kBookScenes = 60;

// The prefix keeps the ids of the two lists apart: "l" gives l0 to l59 and "p" gives p0 to p59.
// Everything else is the same in both lists.
LiveScenes benchSceneList(const char* prefix)
{
    LiveScenes list;
    for (int i = 0; i < kBookScenes; ++i) {
        LiveScene scene(QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(i), QStringLiteral("Scene %1").arg(i),
                        SceneLayout::quad);
        // Writing by index relies on the quad layout having filled the windows already; only the
        // first three are replaced.
        scene.windows[0] = LiveSource(LiveSourceType::camera);
        scene.windows[1] = LiveSource(LiveSourceType::video, QStringLiteral("/media/clips/clip_%1.mp4").arg(i));
        scene.windows[2] = LiveSource(LiveSourceType::image, QStringLiteral("/media/pictures/still_%1.png").arg(i));
        scene.texts.emplace_back(QStringLiteral("t%1a").arg(i), QStringList{QStringLiteral("Breaking news"), QStringLiteral("Live from the square")},
                                 QStringLiteral("none"));
        scene.texts.emplace_back(QStringLiteral("t%1b").arg(i), QStringList{QStringLiteral("Reporter %1").arg(i)}, QStringLiteral("fade"));
        scene.presetOff = {QStringLiteral("clock")};
        scene.hiddenLayers = {QStringLiteral("scroll1")};
        list.scenes.push_back(std::move(scene));
    }
    // Index 30, a scene in the middle of the list; the engine map benchmark builds the scene this
    // index points at.
    list.active = kBookScenes / 2;
    return list;
}

SceneBook benchBook()
{
    SceneBook book;
    book.landscape = benchSceneList("l");
    book.portrait = benchSceneList("p");
    book.bulletins = Json::parse(R"({"items":[{"id":"b1","title":"Flood","stories":[]}],"open":"b1"})");
    book.presetAudio = Json::parse(R"({"audio1":{"path":"/m/bed.mp3","gain":0.4}})");
    return book;
}

void BM_SceneBookEncode(benchmark::State& state)
{
    // Built before the loop, so the time covers encoding alone.
    const SceneBook book = benchBook();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const QString text = book.encode();
        // QString counts UTF-16 units rather than bytes, hence the counter's name "chars".
        bytes = static_cast<std::size_t>(text.size());
        benchmark::DoNotOptimize(text);
    }
    state.counters["chars"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SceneBookEncode)->Unit(benchmark::kMillisecond);

void BM_SceneBookDecode(benchmark::State& state)
{
    // One encoded text serves every round, so the cost of encoding stays out of the decode time.
    const QString text = benchBook().encode();
    for (auto _ : state) {
        SceneBook::Decoded read = SceneBook::decode(text);
        // A round counts only if the book read undamaged with all 60 landscape scenes; a short
        // read would otherwise look like a fast one.
        if (read.damaged || read.book.landscape.scenes.size() != kBookScenes)
            state.SkipWithError("the book did not read whole");
        benchmark::DoNotOptimize(read);
    }
}
BENCHMARK(BM_SceneBookDecode)->Unit(benchmark::kMillisecond);

void BM_SceneBookEngineMap(benchmark::State& state)
{
    const SceneBook book = benchBook();
    for (auto _ : state) {
        // One round builds both orientations, l30 and p30, so the reported time is that of two
        // maps, each including its dump to text and the conversion to QString.
        for (bool portrait : {false, true}) {
            const LiveScenes& list = book.scenes(portrait);
            const QString map =
                QString::fromStdString(list.scenes[static_cast<std::size_t>(list.active)].toNativePayload(portrait).dump());
            benchmark::DoNotOptimize(map);
        }
    }
}
BENCHMARK(BM_SceneBookEngineMap)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
