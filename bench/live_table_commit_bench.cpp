// The cell work of one table commit on a 30 × 20 table with header and footer (600 body
// cells and the two bands): cells laid out, row colours matched for image cells and every
// cell built for the engine at 1080p, as the commit does between its waits (run by hand).
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/canvas/pc_tables.h"
#include "app/services/font_service.h"
#include "app/services/live/live_text_build.h"

namespace {

LiveScene tableBenchScene()
{
    LiveScene scene(QStringLiteral("tables"), QStringLiteral("Tables"));
    scene.customRects = std::vector<SceneRect>{};
    scene.windows.clear();
    scene.tables.emplace_back(QStringLiteral("tb_bench"), true, true);
    scene.setTableShape(scene.tables.back(), 30, 20, &PcTables::newCell);
    // Every fifth column holds pictures, so the row-colour rule has work to do.
    for (LiveText& t : scene.texts) {
        if (t.cellR >= 0 && t.cellC % 5 == 0) {
            t.imageBox = true;
            t.fillMode = QStringLiteral("none");
        }
    }
    return scene;
}

void BM_TableCommitCells(benchmark::State& state)
{
    LiveScene scene = tableBenchScene();
    const LiveTable& table = scene.tables.back();
    const LiveFontSource font = FontService::liveFontSource(QStringLiteral("Poppins"));
    for (auto _ : state) {
        scene.layoutTable(table);
        for (LiveText& cell : scene.texts) {
            if (cell.imageBox && cell.cellR >= 0)
                PcTables::matchRowColour(scene, table, cell);
            benchmark::DoNotOptimize(LiveTextBuild::build(cell, font, 1920, 1080, QString()));
        }
    }
    state.counters["cells"] = static_cast<double>(scene.texts.size());
}
BENCHMARK(BM_TableCommitCells)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
