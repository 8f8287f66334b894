// One pointer move of a box drag on a 1920 × 1080 stage with 50 boxes (run by hand): the
// step snapped against the 49 others, the box clamped, its edge handles rebuilt with the
// overlay's item list, and the overlay painted once. A frame lasts 16 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/base/canvas_snap.h"
#include "app/screens/live_studio/canvas/pc_box_geometry.h"
#include "app/screens/live_studio/canvas/pc_overlay.h"
#include "app/screens/live_studio/canvas/pc_text_handles.h"

namespace {

// Times the full cost of a drag step, from the scene's fractional rectangles to painted pixels.
// Each pass moves box 0, writes the snapped result back into the scene, builds a fresh item list
// from it and renders that through the overlay into an image. Scene rectangles are fractions of
// the stage, and these two sizes turn them into pixels. No pointer events are sent; the loop calls
// the snapping and moving code directly.
constexpr double kDragW = 1920;
constexpr double kDragH = 1080;

LiveScene dragBenchScene()
{
    LiveScene scene(QStringLiteral("busy"), QStringLiteral("Busy scene"));
    // The optional list has to hold a value, even an empty one, because the loop below
    // dereferences it.
    scene.customRects = std::vector<SceneRect>{};
    scene.windows.clear();
    for (int i = 0; i < 50; ++i)
        scene.addBox();
    for (int i = 0; i < 50; ++i) {
        SceneRect& r = (*scene.customRects)[static_cast<std::size_t>(i)];
        // A staircase of overlapping boxes, so their edges lie at many different places. The row
        // starts again after 37 boxes: box 36 has y 0.396, box 37 has 0.
        r.x = 0.018 * i;
        r.y = 0.011 * (i % 37);
        r.w = 0.12;
        r.h = 0.12;
    }
    return scene;
}

std::vector<PcOverlayItem> dragBenchItems(const LiveScene& scene)
{
    std::vector<PcOverlayItem> items;
    const std::vector<SceneRect> rects = scene.effectiveRects(false);
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const SceneRect& r = rects[i];
        PcOverlayItem box;
        box.key = QStringLiteral("box%1").arg(i);
        box.rect = QRectF(r.x * kDragW, r.y * kDragH, r.w * kDragW, r.h * kDragH);
        box.paint = [](QPainter& p, const QRectF& rect) {
            p.setPen(QPen(QColor(255, 255, 255, 61), 1));
            p.setBrush(Qt::NoBrush);
            p.drawRect(rect);
        };
        box.onDragMove = [](QPointF, QPointF, Qt::KeyboardModifiers) {};
        items.push_back(std::move(box));
    }
    // Box 0 is the selected one, so the list must not be empty. Its handles go in after all the
    // boxes.
    const SceneRect& sel = rects.front();
    const QRectF selected(sel.x * kDragW, sel.y * kDragH, sel.w * kDragW, sel.h * kDragH);
    std::vector<PcOverlayItem> edges = PcTextHandles::edgeHandles(
        QStringLiteral("boxedge_0"), selected, [](double, double, double, double) {}, [] {},
        [](int, int, QPointF) { return true; });
    std::move(edges.begin(), edges.end(), std::back_inserter(items));
    return items;
}

void BM_CanvasBoxDragStep(benchmark::State& state)
{
    LiveScene scene = dragBenchScene();
    PcOverlay overlay;
    overlay.resize(static_cast<int>(kDragW), static_cast<int>(kDragH));
    QImage picture(overlay.size(), QImage::Format_ARGB32_Premultiplied);
    double anchorX = 0.1;
    for (auto _ : state) {
        // One stage pixel per pass, starting again at 0.1 once past 0.8, about 1344 passes later.
        // The position is kept apart from the box, so a snap does not hold back the next step.
        anchorX = anchorX > 0.8 ? 0.1 : anchorX + 1.0 / kDragW;
        SceneRect& r = (*scene.customRects)[0];
        const CanvasSnapResult snapped = canvasSnapBox(scene, 0, anchorX, r.y, r.w, r.h, kDragW, kDragH, true);
        r = PcBoxGeometry::studioMove(r, snapped.x, snapped.y);
        overlay.setItems(dragBenchItems(scene));
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        overlay.render(&painter);
        // The painter must finish before the image is read or filled again.
        painter.end();
        benchmark::DoNotOptimize(picture.constBits());
    }
    state.counters["items"] = static_cast<double>(overlay.items().size());
}
BENCHMARK(BM_CanvasBoxDragStep)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(false);

} // namespace

int main(int argc, char** argv)
{
    // Has to be set before QApplication, which picks its platform then; a value from the
    // environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
