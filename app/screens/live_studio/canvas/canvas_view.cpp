/*
 * Computes sizes, positions and zooms for the studio preview, and decides which layers a preview
 * surface shows. canvasLayoutArea stores the area and the zoom 1 size in a CanvasView; zooming and
 * panning then return changed copies, with the pan measured from the centred position and clamped
 * each time. Wheel functions turn raw deltas into a pan, a factor or a step, which the zoom
 * functions apply about a fixed point. The layer decision rests on canvasCleanPreview, which
 * switches the editing handles off.
 */
#include "app/screens/live_studio/canvas/canvas_view.h"

#include "app/utils/tolerant_clamp.h"

#include <algorithm>
#include <cmath>

double canvasFitWidth(double height, double aspect)
{
    return height * aspect;
}

double canvasFitHeight(double w, double H, double aspect)
{
    const double fits = aspect > 0 ? w / aspect : H;
    // The lower bound wins over the width: w 100, H 400 and aspect 2 fit at 50 but give 120, so
    // the picture can be wider than w.
    return std::max(1.0, std::max(std::min(fits, H), std::min(H, 120.0)));
}

double canvasUnderPreviewH(bool onAir, int playerBars)
{
    return (onAir ? 15.0 : 0.0) + 34.0 * std::max(0, playerBars);
}

CanvasFullscreenFit canvasFullscreenFit(double availW, double availH, double aspect, double underH, bool textPanel)
{
    CanvasFullscreenFit out;
    out.sideW = textPanel ? 240 : 0;
    // The text column and the bars come off before fitting, and the width follows from the height,
    // so the aspect ratio holds.
    const double h = canvasFitHeight(availW - out.sideW, availH - underH, aspect);
    out.picture = QSizeF(canvasFitWidth(h, aspect), h);
    return out;
}

void canvasLayoutArea(CanvasView& view, double maxW, double maxH, double aspect)
{
    const double availW = std::max(1.0, maxW - 2 * kCanvasAreaMargin);
    const double availH = std::max(1.0, maxH - 2 * kCanvasAreaMargin);
    // Starts from the full height and gives way to the width if needed: 1000 × 600 at 16:9 would
    // need about 1067 px, so the height drops to 562.5. Zoom and pan in `view` are left as they
    // are.
    double fitH = availH;
    if (aspect > 0 && fitH * aspect > availW)
        fitH = availW / aspect;
    view.areaW = maxW;
    view.areaH = maxH;
    view.fitH = fitH;
    view.fitW = fitH * aspect;
}

QSizeF canvasOnScreen(const CanvasView& view)
{
    return {view.fitW * view.zoom, view.fitH * view.zoom};
}

QPointF canvasTopLeft(const CanvasView& view)
{
    const QSizeF size = canvasOnScreen(view);
    return QPointF((view.areaW - size.width()) / 2, (view.areaH - size.height()) / 2) + view.pan;
}

QPointF canvasClampPan(QPointF pan, double cw, double ch, double areaW, double areaH)
{
    // With an area of 1000 and a canvas of 600 the limit is 740: the left edge then lies at 200 +
    // 740 = 940, leaving 60 px in view. The floor of 0 keeps the clamp's bounds in order.
    const double limitX = std::max(0.0, (areaW + cw) / 2 - kCanvasPanKeep);
    const double limitY = std::max(0.0, (areaH + ch) / 2 - kCanvasPanKeep);
    return {std::clamp(pan.x(), -limitX, limitX), std::clamp(pan.y(), -limitY, limitY)};
}

CanvasView canvasZoomTo(const CanvasView& view, double z, std::optional<QPointF> focus)
{
    CanvasView out = view;
    z = std::clamp(z, kCanvasZoomMin, kCanvasZoomMax);
    out.zoom = z;
    if (view.areaW <= 0 || view.fitW <= 0)
        return out;
    const QPointF f = focus.value_or(QPointF(view.areaW / 2, view.areaH / 2));
    const double z0 = view.zoom;
    const QPointF t = canvasTopLeft(view);
    // The focus keeps its fraction of the canvas. With area and fit 1000, zoom 1 to 2 and focus
    // 250, the corner moves from 0 to −250; the pan is that corner less the centred one, −250 +
    // 500 = 250.
    const double nx = f.x() - (f.x() - t.x()) / (view.fitW * z0) * view.fitW * z;
    const double ny = view.fitH > 0 ? f.y() - (f.y() - t.y()) / (view.fitH * z0) * view.fitH * z : t.y();
    const QPointF pan(nx - (view.areaW - view.fitW * z) / 2, ny - (view.areaH - view.fitH * z) / 2);
    // Near the limits the clamp wins, and the point under the focus may then shift.
    out.pan = canvasClampPan(pan, view.fitW * z, view.fitH * z, view.areaW, view.areaH);
    return out;
}

CanvasView canvasPanBy(const CanvasView& view, QPointF delta)
{
    CanvasView out = view;
    const QSizeF size = canvasOnScreen(view);
    out.pan = canvasClampPan(view.pan + delta, size.width(), size.height(), view.areaW, view.areaH);
    return out;
}

CanvasWheel canvasWorkAreaWheel(bool shift, bool alt, bool ctrl, double dx, double dy, bool handAtBuild,
                                bool pictureSelected)
{
    CanvasWheel out;
    // The modifiers are tested in the order shift, alt, ctrl, and the first two return even
    // without movement, so they never zoom.
    if (shift) {
        const double by = dy != 0 ? -dy : -dx;
        if (by != 0)
            out = {CanvasWheel::Kind::pan, QPointF(by, 0), 1};
        return out;
    }
    if (alt) {
        // Alt's vertical wheel arrives as a horizontal delta.
        const double d = dy != 0 ? dy : dx;
        if (d != 0)
            out = {CanvasWheel::Kind::pan, QPointF(0, -d), 1};
        return out;
    }
    // If this test fails, a ctrl turn falls through and zooms the work area like a plain one.
    if (ctrl && !handAtBuild && pictureSelected)
        return {CanvasWheel::Kind::toSurface, QPointF(), 1};
    if (dy == 0)
        return out;
    // The exponential makes equal turns cancel: dy −120 gives about 1.24 and +120 about 0.81,
    // whose product is 1. The clamp limits a single large delta to halving or doubling.
    return {CanvasWheel::Kind::zoom, QPointF(), std::clamp(std::exp(-dy * 0.0018), 0.5, 2.0)};
}

double canvasTakeNotch(CanvasNotches& notches, double dy)
{
    if (dy == 0)
        return 0;
    if ((dy > 0) != (notches.pending > 0))
        notches.pending = 0;
    notches.pending += dy;
    if (std::abs(notches.pending) < 120)
        return 0;
    const double notch = notches.pending > 0 ? 120 : -120;
    // The rest is carried over: 100 pending plus 50 returns 120 and keeps 30. A call returns one
    // notch at most.
    notches.pending -= notch;
    return notch;
}

std::optional<double> canvasPictureStep(double dy)
{
    // A horizontal wheel (and Alt's, transposed) is no zoom: it used to shrink the picture.
    if (dy == 0)
        return std::nullopt;
    return dy < 0 ? 1.08 : 1 / 1.08;
}

CanvasPictureZoom canvasAnchoredZoom(const CanvasPictureZoom& now, double step, double fx, double fy)
{
    CanvasPictureZoom out;
    out.scale = std::clamp(now.scale * step, 0.2, 5.0);
    // Taken from the clamped scale, not from `step`: at scale 5 a further step up gives k = 1, so
    // the offsets don't drift while the size stands still.
    const double k = now.scale > 0 ? out.scale / now.scale : 1;
    // Keeps the picture point under fx in place: fx 0.25, offset 0 and k 2 give 0.25 − 0.5 =
    // −0.25.
    out.offX = std::clamp(fx - (fx - now.offX) * k, -1.5, 1.5);
    out.offY = std::clamp(fy - (fy - now.offY) * k, -1.5, 1.5);
    return out;
}

QRectF canvasEditButtonRect(const QRectF& box, double W, double H)
{
    const double left = (box.x() + box.width() / 2) * W - 14;
    const double top = (box.y() + box.height() / 2) * H - 14;
    return QRectF(tolerantClamp(left, 0.0, W - 28), tolerantClamp(top, 0.0, H - 28), 28, 28);
}

std::optional<QRectF> canvasPlayButtonRect(const QRectF& box, double W, double H, bool video)
{
    if (!video || box.width() * W < 70 || box.height() * H < 50)
        return std::nullopt;
    // 22 is half the 28 px edit button plus the 8 px gap, and 15 is half this button's own 30 px.
    const double left = (box.x() + box.width() / 2) * W + 22;
    const double top = (box.y() + box.height() / 2) * H - 15;
    return QRectF(tolerantClamp(left, 0.0, W - 30), tolerantClamp(top, 0.0, H - 30), 30, 30);
}

CanvasOverlayView canvasOverlayWheel(const CanvasOverlayView& now, double step, double px, double py, double w, double h)
{
    CanvasOverlayView out = now;
    const double dx = now.scale * w;
    // Here aspect is height over width, the reverse of the ratio the fit functions above take.
    const double dy = now.aspect * now.scale * w;
    const double fx = dx > 0 ? (px - now.cx * w) / dx : 0;
    const double fy = dy > 0 ? (py - now.cy * h) / dy : 0;
    const double zoom = std::clamp(now.zoom * step, 1.0, 4.0);
    const double k = now.zoom > 0 ? zoom / now.zoom : 1;
    // The spare picture on each side, in overlay sizes: 0 at zoom 1, so the pan returns to the
    // centre, and 1 at zoom 3.
    const double limit = (zoom - 1) / 2;
    out.panX = std::clamp(fx - (fx - now.panX) * k, -limit, limit);
    out.panY = std::clamp(fy - (fy - now.panY) * k, -limit, limit);
    out.zoom = zoom;
    return out;
}

double canvasLogoWheel(double scale, double step)
{
    return std::clamp(scale * step, 0.05, 0.5);
}

CanvasPictureZoom canvasPinch(const CanvasPictureZoom& now, double startZoom, double factor, QPointF focalDelta,
                              double boxW, double boxH)
{
    CanvasPictureZoom out = now;
    if (boxW <= 0 || boxH <= 0)
        return out;
    // The scale is worked out from startZoom, so repeated calls don't compound it, while the
    // offsets add to those in `now`. A factor of exactly 1 leaves the scale alone, so a plain drag
    // only moves the picture.
    if (factor != 1)
        out.scale = std::clamp(startZoom * factor, 0.2, 5.0);
    out.offX = std::clamp(now.offX + focalDelta.x() / boxW, -1.5, 1.5);
    out.offY = std::clamp(now.offY + focalDelta.y() / boxH, -1.5, 1.5);
    return out;
}

std::optional<double> canvasBoxWheelZoom(double zoom, double dy)
{
    if (dy == 0)
        return std::nullopt;
    return std::clamp(dy < 0 ? zoom * 1.06 : zoom / 1.06, 0.2, 5.0);
}

bool canvasDropAccepted(const QString& text, bool fromThisProgram, bool editLocked)
{
    if (!fromThisProgram || editLocked)
        return false;
    // Both prefixes are four characters long, so a bare "gfx:" or "src:" is refused. The word
    // after the prefix is not checked here.
    return (text.startsWith(QLatin1String("gfx:")) || text.startsWith(QLatin1String("src:"))) && text.size() > 4;
}

bool canvasCleanPreview(const PreviewSurfaceSituation& s)
{
    if (s.hideControls)
        return true;
    // Tested before onAir, so the stage keeps its handles while on air.
    if (s.studioMode)
        return !s.stage;
    return s.onAir;
}

bool canvasOnAirEditChrome(const PreviewSurfaceSituation& s)
{
    return s.onAir && !s.hideControls && !s.editBoxes && !s.studioMode;
}

PreviewSurfaceLayers canvasSurfaceLayers(const PreviewSurfaceSituation& s)
{
    const bool clean = canvasCleanPreview(s);
    const bool on = s.previewOn;
    // The shared condition of the editing layers. Those built on `on` alone, such as
    // sourceControls and chromaPick, can also appear over a clean preview.
    const bool handles = on && !clean;
    PreviewSurfaceLayers l;
    if (!s.fullScreen && !s.stage)
        l.border = s.onAir ? PreviewBorder::live : PreviewBorder::plain;
    l.aids = s.stage;
    l.boxes = handles;
    l.boxEditButtons = handles && !s.textPanel && !s.editBoxes;
    l.liveBadge = s.onAir && !s.recordMode && !s.fullScreen && !s.stage;
    l.status = on && !s.fullScreen && !s.stage && s.statusIsNews;
    l.logo = handles && s.logoShown && !(s.stage && s.logoOffOnStage);
    l.overlay = handles && s.overlayShown;
    l.stickers = handles && s.stickerPanel;
    l.sourceControls = on && !s.hideControls && !s.stage;
    // The stage gets ticker frames and the other surfaces a single handle, so the two are never on
    // together.
    l.scrollFrames = s.stage && handles && !s.lockScrollClock;
    l.scrollHandle = !s.stage && handles && !s.hideControls && s.scrollShown;
    l.clockHandle = handles && !s.hideControls && s.clockShown
                    && !(s.stage && (s.clockOffOnStage || s.lockScrollClock));
    l.textHandles = handles && (s.textPanel || !s.hideControls);
    l.textReadOnly = l.textHandles && !s.editBoxes;
    l.tableFrames = s.stage && s.studioMode;
    l.boxesOverTexts = handles && s.textPanel && (!s.stage || !s.studioMode);
    // Never together with `handles`: on air outside studio mode the preview is clean.
    l.onAirChrome = on && canvasOnAirEditChrome(s);
    l.bgToggle = handles && !s.pickingChroma && s.selectedHasBg;
    l.chromaPick = on && s.pickingChroma && !(s.studioMode && !s.stage);
    return l;
}
