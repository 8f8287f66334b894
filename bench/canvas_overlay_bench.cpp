// One pointer move on the canvas at 1280 × 720: the overlay's item list rebuilt from a
// scene of 50 boxes and 30 texts (each box with its outline and four corner handles,
// each text with its frame and label) and painted once (run by hand).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/canvas/pc_overlay.h"

namespace {

// Times a rebuild of the overlay's items followed by one paint into an image, without snapping or
// any change to the scene. The scene is built once and stays constant; only an offset in pixels
// grows from pass to pass and shifts the first box. Each item carries its own paint function,
// which the overlay is given afresh in each pass. Scene values are fractions that these two sizes
// scale to pixels.
constexpr double kW = 1280;
constexpr double kH = 720;

LiveScene overlayBenchScene()
{
    LiveScene scene(QStringLiteral("busy"), QStringLiteral("Busy scene"));
    scene.customRects = std::vector<SceneRect>{};
    scene.windows.clear();
    for (int i = 0; i < 50; ++i)
        scene.addBox();
    for (int i = 0; i < 30; ++i) {
        LiveText text(QStringLiteral("txt_%1").arg(i), {QStringLiteral("Headline %1").arg(i)}, QStringLiteral("none"));
        // The texts run down a diagonal, from 0, 0 to 0.58, 0.87 for the last one.
        text.x = 0.02 * i;
        text.y = 0.03 * i;
        scene.texts.push_back(std::move(text));
    }
    return scene;
}

std::vector<PcOverlayItem> overlayBenchItems(const LiveScene& scene, double moved)
{
    std::vector<PcOverlayItem> items;
    const std::vector<SceneRect> rects = scene.effectiveRects(false);
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const SceneRect& r = rects[i];
        PcOverlayItem box;
        box.key = QStringLiteral("boxdrag_%1").arg(i);
        // The offset is added after scaling, so it is in pixels, and only box 0 gets it.
        box.rect = QRectF(r.x * kW + (i == 0 ? moved : 0), r.y * kH, r.w * kW, r.h * kH);
        box.paint = [](QPainter& p, const QRectF& rect) {
            p.setPen(QPen(QColor(0x4F, 0x8C, 0xFF), 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawRect(rect);
            p.setBrush(Qt::white);
            // The handles are centred on the corners: a corner at 100, 50 gets the square from 96,
            // 46 to 104, 54. They belong to the box's paint function and are not items of their
            // own.
            for (const QPointF& c : {rect.topLeft(), rect.topRight(), rect.bottomLeft(), rect.bottomRight()})
                p.drawRect(QRectF(c - QPointF(4, 4), QSizeF(8, 8)));
        };
        box.onDragMove = [](QPointF, QPointF, Qt::KeyboardModifiers) {};
        items.push_back(std::move(box));
    }
    for (const LiveText& t : scene.texts) {
        PcOverlayItem text;
        text.key = QStringLiteral("text_") + t.id;
        text.rect = QRectF(t.x * kW, t.y * kH, t.boxW * kW, t.boxH * kH);
        // value(0) gives an empty string for a text without lines, where indexing would be out of
        // range.
        const QString label = t.items.value(0);
        // The label is captured by value, because the function runs during the render, after this
        // loop's variables are gone.
        text.paint = [label](QPainter& p, const QRectF& rect) {
            p.setPen(QPen(QColor(0xFF, 0xD5, 0x4F), 1, Qt::DashLine));
            p.drawRect(rect);
            p.setPen(Qt::white);
            p.drawText(rect, Qt::AlignCenter, label);
        };
        items.push_back(std::move(text));
    }
    return items;
}

void BM_CanvasOverlayPointerMove(benchmark::State& state)
{
    const LiveScene scene = overlayBenchScene();
    PcOverlay overlay;
    overlay.resize(static_cast<int>(kW), static_cast<int>(kH));
    QImage picture(overlay.size(), QImage::Format_ARGB32_Premultiplied);
    double moved = 0;
    for (auto _ : state) {
        moved += 1;
        // Building the list is inside the timed loop on purpose of the measurement: its
        // allocations count along with the paint.
        overlay.setItems(overlayBenchItems(scene, moved));
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        overlay.render(&painter);
        painter.end();
        benchmark::DoNotOptimize(picture.constBits());
    }
    state.counters["items"] = static_cast<double>(overlay.items().size());
}
BENCHMARK(BM_CanvasOverlayPointerMove)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // QApplication reads this when it is built, so it must come first; a platform already set is
    // kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
