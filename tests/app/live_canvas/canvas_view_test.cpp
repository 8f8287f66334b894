// The preview's view arithmetic without a widget: the picture's size, the work area's
// zoom about a point and its pan limit, the wheel rules, the anchored picture zoom and
// the layers a surface carries in each situation.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/screens/live_studio/canvas/canvas_view.h"

namespace {

constexpr double kWide = 16.0 / 9.0;

// The canvas point (fractions) under a work-area point.
QPointF canvasPointUnder(const CanvasView& v, QPointF at)
{
    const QPointF t = canvasTopLeft(v);
    const QSizeF size = canvasOnScreen(v);
    return {(at.x() - t.x()) / size.width(), (at.y() - t.y()) / size.height()};
}

CanvasView laidOut(double w, double h)
{
    CanvasView v;
    canvasLayoutArea(v, w, h, kWide);
    return v;
}

} // namespace

TEST(CanvasView, PictureSizesInTheirSpace)
{
    struct Row {
        double w, h, height;
    };
    for (const Row& r : {Row{1000, 150, 150}, Row{1000, 100, 100}, Row{100, 500, 120}, Row{0, 0, 1}, Row{1600, 2000, 900}})
        EXPECT_DOUBLE_EQ(canvasFitHeight(r.w, r.h, kWide), r.height) << r.w << " × " << r.h;
    EXPECT_DOUBLE_EQ(canvasFitWidth(900, kWide), 1600);
    EXPECT_DOUBLE_EQ(canvasUnderPreviewH(true, 2), 83);
    EXPECT_DOUBLE_EQ(canvasUnderPreviewH(false, 0), 0);

    // Full screen: a text's settings column takes 240 px, the meter its 15.
    const CanvasFullscreenFit plain = canvasFullscreenFit(1920, 1080, kWide, 0, false);
    EXPECT_EQ(plain.sideW, 0);
    EXPECT_EQ(plain.picture, QSizeF(1920, 1080));
    const CanvasFullscreenFit panel = canvasFullscreenFit(1920, 1080, kWide, 15, true);
    EXPECT_EQ(panel.sideW, 240);
    EXPECT_DOUBLE_EQ(panel.picture.width(), 1680);
    EXPECT_DOUBLE_EQ(panel.picture.height(), 945);

    // A 14 px margin each side; the tighter side decides.
    const CanvasView wide = laidOut(1000, 600);
    EXPECT_DOUBLE_EQ(wide.fitW, 972);
    EXPECT_DOUBLE_EQ(wide.fitH, 972 / kWide);
    const CanvasView tall = laidOut(1000, 300);
    EXPECT_DOUBLE_EQ(tall.fitH, 272);
    EXPECT_DOUBLE_EQ(tall.fitW, 272 * kWide);
}

TEST(CanvasView, ZoomKeepsThePointedCanvasPointAndThePanKeeps60Px)
{
    const CanvasView v = laidOut(1000, 600);
    // The pointed point stays under the pointer, about the centre and about a corner.
    struct Row {
        const char* name;
        QPointF focus;
        double zoom;
    };
    const QPointF corner = canvasTopLeft(v) + QPointF(20, 15);
    const Row rows[] = {{"centre, in", QPointF(500, 300), 2}, {"corner, in", corner, 1.5},
                        {"corner, out", corner, 0.5}, {"off centre, in", QPointF(700, 200), 3}};
    for (const Row& r : rows) {
        const CanvasView z = canvasZoomTo(v, r.zoom, r.focus);
        EXPECT_DOUBLE_EQ(z.zoom, r.zoom) << r.name;
        const QPointF before = canvasPointUnder(v, r.focus);
        const QPointF after = canvasPointUnder(z, r.focus);
        EXPECT_NEAR(after.x(), before.x(), 1e-9) << r.name;
        EXPECT_NEAR(after.y(), before.y(), 1e-9) << r.name;
    }
    // Ten "Zoom in" steps end at 800 %; the way out at 25 %.
    CanvasView in = v;
    for (int i = 0; i < 10; ++i)
        in = canvasZoomTo(in, in.zoom * 1.25);
    EXPECT_DOUBLE_EQ(in.zoom, 8.0);
    EXPECT_DOUBLE_EQ(canvasZoomTo(v, 0.01).zoom, 0.25);
    // Before a first layout only the zoom is kept.
    const CanvasView early = canvasZoomTo(CanvasView(), 3, QPointF(10, 10));
    EXPECT_DOUBLE_EQ(early.zoom, 3);
    EXPECT_EQ(early.pan, QPointF());

    // Panned as far as it goes: exactly 60 px of the canvas stay on each side.
    const struct {
        QPointF by;
        double visible;
    } pans[] = {{QPointF(1e5, 0), 60}, {QPointF(-1e5, 0), 60}, {QPointF(0, 1e5), 60}, {QPointF(0, -1e5), 60}};
    for (const auto& p : pans) {
        const CanvasView moved = canvasPanBy(v, p.by);
        const QPointF t = canvasTopLeft(moved);
        const QSizeF size = canvasOnScreen(moved);
        const double shown = p.by.x() > 0   ? v.areaW - t.x()
                             : p.by.x() < 0 ? t.x() + size.width()
                             : p.by.y() > 0 ? v.areaH - t.y()
                                            : t.y() + size.height();
        EXPECT_NEAR(shown, p.visible, 1e-9) << p.by.x() << "," << p.by.y();
    }
    // A work area and canvas of 120 px together leave no pan.
    EXPECT_EQ(canvasClampPan(QPointF(30, -30), 60, 50, 60, 70), QPointF(0, 0));
    EXPECT_EQ(canvasClampPan(QPointF(30, -30), 61, 50, 60, 70), QPointF(0.5, 0));
}

TEST(CanvasView, WheelRulesAndTheAnchoredPictureZoom)
{
    using K = CanvasWheel::Kind;
    struct Row {
        const char* name;
        bool shift, alt, ctrl;
        double dx, dy;
        bool hand, picture;
        K kind;
        QPointF pan;
        double factor;
    };
    const double notch = -120;   // one notch up: dy = −angleDelta.y
    const Row rows[] = {
        {"plain wheel zooms the work area", false, false, false, 0, notch, false, false, K::zoom, {}, std::exp(120 * 0.0018)},
        {"a long stroke is held to × 2", false, false, false, 0, -1000, false, false, K::zoom, {}, 2.0},
        {"Shift pans by −dy", true, false, false, 0, 40, false, false, K::pan, QPointF(-40, 0), 1},
        {"Shift with dy 0 pans by −dx", true, false, false, 30, 0, false, false, K::pan, QPointF(-30, 0), 1},
        {"Alt arrives transposed and pans vertically", false, true, false, 120, 0, false, false, K::pan, QPointF(0, -120), 1},
        {"Ctrl with a box selected leaves it to the box", false, false, true, 0, notch, false, true, K::toSurface, {}, 1},
        {"Ctrl while the hand acted zooms the area", false, false, true, 0, notch, true, true, K::zoom, {}, std::exp(120 * 0.0018)},
        {"no vertical delta, no zoom", false, false, false, 50, 0, false, false, K::none, {}, 1},
        {"Shift with no delta at all", true, false, false, 0, 0, false, false, K::none, {}, 1},
    };
    for (const Row& r : rows) {
        const CanvasWheel w = canvasWorkAreaWheel(r.shift, r.alt, r.ctrl, r.dx, r.dy, r.hand, r.picture);
        EXPECT_EQ(w.kind, r.kind) << r.name;
        EXPECT_EQ(w.pan, r.pan) << r.name;
        EXPECT_NEAR(w.factor, r.factor, 1e-12) << r.name;
    }

    EXPECT_EQ(canvasPictureStep(-120), 1.08);
    EXPECT_NEAR(*canvasPictureStep(120), 1 / 1.08, 1e-15);
    EXPECT_FALSE(canvasPictureStep(0)) << "a horizontal wheel never shrinks the picture";

    // One step up at scale 1 about a point of the box: the picture point there stays.
    const CanvasPictureZoom once = canvasAnchoredZoom({1, 0, 0}, 1.08, 0.25, -0.1);
    EXPECT_DOUBLE_EQ(once.scale, 1.08);
    EXPECT_NEAR((0.25 - once.offX) / once.scale, 0.25, 1e-12);
    EXPECT_NEAR((-0.1 - once.offY) / once.scale, -0.1, 1e-12);
    CanvasPictureZoom up{1, 0, 0}, down{1, 0, 0};
    for (int i = 0; i < 60; ++i) {
        up = canvasAnchoredZoom(up, 1.08, 0.4, 0.4);
        down = canvasAnchoredZoom(down, 1 / 1.08, 0.4, 0.4);
    }
    EXPECT_DOUBLE_EQ(up.scale, 5.0);
    EXPECT_DOUBLE_EQ(down.scale, 0.2);
    EXPECT_LE(std::abs(up.offX), 1.5);
}

TEST(CanvasView, TheLayersOfASurfaceInEachSituation)
{
    PreviewSurfaceSituation base;
    base.previewOn = true;
    base.logoShown = true;
    base.clockShown = true;
    base.statusIsNews = true;
    struct Row {
        const char* name;
        std::function<void(PreviewSurfaceSituation&)> set;
        // border (n none, l live, p plain) then the layers: aids, boxes, editButtons, live,
        // status, logo, sourceControls, scrollFrames, clock, texts, readOnly, tables, onAirChrome
        const char* want;
    };
    const Row rows[] = {
        {"the stage", [](auto& s) { s.stage = s.studioMode = true; s.editBoxes = true; }, "n 1100 0 1 0 1 1 1 0 1 0"},
        {"ordinary", [](auto&) {}, "p 0110 1 1 1 0 1 1 1 0 0"},
        {"full screen", [](auto& s) { s.fullScreen = true; }, "n 0110 0 1 1 0 1 1 1 0 0"},
        {"on air", [](auto& s) { s.onAir = true; }, "l 0001 1 0 1 0 0 0 0 0 1"},
        {"record only", [](auto& s) { s.onAir = s.recordMode = true; }, "l 0000 1 0 1 0 0 0 0 0 1"},
        {"hidden controls", [](auto& s) { s.hideControls = true; }, "p 0000 1 0 0 0 0 0 0 0 0"},
        {"studio mode, not the stage", [](auto& s) { s.studioMode = true; }, "p 0000 1 0 1 0 0 0 0 0 0"},
    };
    for (const Row& r : rows) {
        PreviewSurfaceSituation s = base;
        r.set(s);
        const PreviewSurfaceLayers l = canvasSurfaceLayers(s);
        const char border = l.border == PreviewBorder::none ? 'n' : l.border == PreviewBorder::live ? 'l' : 'p';
        const auto b = [](bool on) { return on ? '1' : '0'; };
        std::string got{border, ' ', b(l.aids), b(l.boxes), b(l.boxEditButtons), b(l.liveBadge), ' ', b(l.status), ' ',
                        b(l.logo), ' ', b(l.sourceControls), ' ', b(l.scrollFrames), ' ', b(l.clockHandle), ' ',
                        b(l.textHandles), ' ', b(l.textReadOnly), ' ', b(l.tableFrames), ' ', b(l.onAirChrome)};
        EXPECT_EQ(got, r.want) << r.name;
    }
    // The stage: the logo and the clock follow the scene's own switches and the lock.
    PreviewSurfaceSituation stage = base;
    stage.stage = stage.studioMode = true;
    stage.logoOffOnStage = true;
    stage.lockScrollClock = true;
    const PreviewSurfaceLayers l = canvasSurfaceLayers(stage);
    EXPECT_FALSE(l.logo);
    EXPECT_FALSE(l.clockHandle);
    EXPECT_FALSE(l.scrollFrames);
    // Picking a chroma colour covers everything, but not on a studio surface other than the stage.
    stage.pickingChroma = true;
    EXPECT_TRUE(canvasSurfaceLayers(stage).chromaPick);
    stage.stage = false;
    EXPECT_FALSE(canvasSurfaceLayers(stage).chromaPick);
}

TEST(CanvasView, OnlyGraphicsAndToolsOfThisProgramDropWhileTheSceneIsEditable)
{
    struct Row {
        const char* text;
        bool ours, locked, taken;
    };
    const Row rows[] = {{"gfx:logo", true, false, true},    {"src:camera", true, false, true},
                        {"gfx:logo", false, false, false},  {"src:camera", true, true, false},
                        {"/home/me/clip.mp4", true, false, false}, {"gfx:", true, false, false},
                        {"file:///etc/passwd", false, false, false}};
    for (const Row& r : rows)
        EXPECT_EQ(canvasDropAccepted(QString::fromLatin1(r.text), r.ours, r.locked), r.taken) << r.text << r.ours << r.locked;
}

TEST(CanvasView, BoxButtonsPinchAndTheBoxWheel)
{
    struct Row {
        const char* name;
        QRectF box;
        double W, H;
        bool video;
        QRectF edit;
        std::optional<QRectF> play;
    };
    const Row rows[] = {
        {"centred, a video box", QRectF(0.25, 0.25, 0.5, 0.5), 640, 360, true, QRectF(306, 166, 28, 28), QRectF(342, 165, 30, 30)},
        {"an image box has no play button", QRectF(0.25, 0.25, 0.5, 0.5), 640, 360, false, QRectF(306, 166, 28, 28), std::nullopt},
        {"the edit button at the right edge stays inside", QRectF(0.99, 0, 0.01, 0.2), 1280, 720, true, QRectF(1252, 58, 28, 28), std::nullopt},
        {"the play button at the right edge stays inside", QRectF(0.93, 0, 0.07, 0.2), 1280, 720, true, QRectF(1221.2, 58, 28, 28), QRectF(1250, 57, 30, 30)},
        {"69 px wide: no play button", QRectF(0, 0, 69.0 / 640, 0.5), 640, 360, true, QRectF(20.5, 76, 28, 28), std::nullopt},
        {"70 × 50 px: a play button", QRectF(0, 0, 70.0 / 640, 50.0 / 360), 640, 360, true, QRectF(21, 11, 28, 28), QRectF(57, 10, 30, 30)},
        {"a preview smaller than the button", QRectF(0, 0, 1, 1), 20, 20, true, QRectF(0, 0, 28, 28), std::nullopt},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(canvasEditButtonRect(r.box, r.W, r.H), r.edit) << r.name;
        EXPECT_EQ(canvasPlayButtonRect(r.box, r.W, r.H, r.video), r.play) << r.name;
    }

    // Pinch factor 10 from zoom 1 → 5; factor 1 only moves; a whole box width moves 1.0.
    EXPECT_DOUBLE_EQ(canvasPinch({1, 0, 0}, 1.0, 10, QPointF(), 200, 100).scale, 5.0);
    const CanvasPictureZoom moved = canvasPinch({1.3, 0.2, 0}, 1.0, 1, QPointF(200, -50), 200, 100);
    EXPECT_DOUBLE_EQ(moved.scale, 1.3);
    EXPECT_DOUBLE_EQ(moved.offX, 1.2);
    EXPECT_DOUBLE_EQ(moved.offY, -0.5);
    EXPECT_DOUBLE_EQ(canvasPinch({1, 1.4, 0}, 1.0, 1, QPointF(200, 0), 200, 100).offX, 1.5);
    EXPECT_DOUBLE_EQ(canvasPinch({1, 0, 0}, 1.0, 3, QPointF(5, 5), 0, 100).scale, 1.0) << "a box of no size ignores it";

    // Ten wheel steps down from 1 → 1 / 1.06^10 ≈ 0.558; never below 0.2; dy 0 nothing.
    double zoom = 1;
    for (int i = 0; i < 10; ++i)
        zoom = *canvasBoxWheelZoom(zoom, 120);
    EXPECT_NEAR(zoom, 0.558, 5e-4);
    for (int i = 0; i < 100; ++i)
        zoom = *canvasBoxWheelZoom(zoom, 120);
    EXPECT_DOUBLE_EQ(zoom, 0.2);
    EXPECT_FALSE(canvasBoxWheelZoom(1, 0));
    EXPECT_DOUBLE_EQ(*canvasBoxWheelZoom(4.9, -120), 5.0);
}

TEST(CanvasView, LogoAndOverlayWheelSteps)
{
    // The logo: 0.05 .. 0.5 of the canvas width.
    EXPECT_DOUBLE_EQ(canvasLogoWheel(0.2, 1.08), 0.2 * 1.08);
    EXPECT_DOUBLE_EQ(canvasLogoWheel(0.49, 1.08), 0.5);
    EXPECT_DOUBLE_EQ(canvasLogoWheel(0.05, 1 / 1.08), 0.05);
    // The overlay's picture: the point under the pointer stays while no limit bites.
    const CanvasOverlayView at{0.5, 0.5, 0.4, 0.5, 1.0, 0, 0};
    const double w = 1000, h = 500;
    // 100 px right of the overlay's centre: fx = 100 / 400 = 0.25.
    const CanvasOverlayView in = canvasOverlayWheel(at, 1.08, 600, 250, w, h);
    EXPECT_DOUBLE_EQ(in.zoom, 1.08);
    EXPECT_NEAR(in.panX, std::clamp(0.25 - 0.25 * 1.08, -0.04, 0.04), 1e-12);
    EXPECT_DOUBLE_EQ(in.panY, 0);
    // Zoom held to 1 .. 4; at 1 the pan is held to 0.
    EXPECT_DOUBLE_EQ(canvasOverlayWheel(at, 1 / 1.08, 600, 250, w, h).zoom, 1.0);
    EXPECT_DOUBLE_EQ(canvasOverlayWheel(at, 1 / 1.08, 600, 250, w, h).panX, 0.0);
    CanvasOverlayView big = at;
    big.zoom = 3.9;
    EXPECT_DOUBLE_EQ(canvasOverlayWheel(big, 1.08, 600, 250, w, h).zoom, 4.0);
    // An overlay of no size: the pointer counts as its centre.
    CanvasOverlayView none = at;
    none.scale = 0;
    EXPECT_DOUBLE_EQ(canvasOverlayWheel(none, 1.08, 900, 100, w, h).panX, 0.0);
}

TEST(CanvasView, SmallWheelDeltasMakeAStepOnlyAsAWholeNotch)
{
    struct Row {
        const char* name;
        std::vector<double> deltas;
        std::vector<double> notches;
    };
    const Row rows[] = {
        {"a mouse notch", {-120}, {-120}},
        {"a touchpad's quarters", {-30, -30, -30, -30}, {0, 0, 0, -120}},
        {"two notches in one event leave one for the next", {240, 1}, {120, 120}},
        {"a turn back starts afresh", {-100, 50, 70}, {0, 0, 120}},
        {"no vertical movement", {0, 0}, {0, 0}},
    };
    for (const Row& r : rows) {
        CanvasNotches n;
        std::vector<double> got;
        for (double d : r.deltas)
            got.push_back(canvasTakeNotch(n, d));
        EXPECT_EQ(got, r.notches) << r.name;
    }
}
