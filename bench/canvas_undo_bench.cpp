// One undo checkpoint of a busy scene, 50 boxes with sources and 100 texts: the snapshot
// encoded from the scene and compared with the last one, as every pointer release and
// every panel edit on the canvas does (run by hand).
#include <benchmark/benchmark.h>

#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/canvas/canvas_scene_ops.h"

namespace {

LiveScene canvasBenchScene()
{
    LiveScene scene(QStringLiteral("busy"), QStringLiteral("Busy scene"));
    scene.customRects = std::vector<SceneRect>{};
    scene.windows.clear();
    for (int i = 0; i < 50; ++i) {
        scene.addBox();
        scene.windows.back() = LiveSource(i % 2 ? LiveSourceType::video : LiveSourceType::image,
                                          QStringLiteral("/media/clips/clip_%1.mp4").arg(i));
    }
    for (int i = 0; i < 100; ++i) {
        LiveText text(QStringLiteral("txt_%1").arg(i), {QStringLiteral("Line %1").arg(i), QStringLiteral("Second line")},
                      QStringLiteral("fade"));
        text.x = 0.001 * i;
        scene.texts.push_back(std::move(text));
    }
    return scene;
}

void BM_CanvasCheckpoint(benchmark::State& state)
{
    LiveScene scene = canvasBenchScene();
    const QString last = canvasSceneJson(scene);
    for (auto _ : state) {
        const QString snapshot = canvasCheckpointJson(scene);
        benchmark::DoNotOptimize(snapshot == last);
    }
    state.counters["snapshot_kB"] = last.toUtf8().size() / 1024.0;
}
BENCHMARK(BM_CanvasCheckpoint)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
