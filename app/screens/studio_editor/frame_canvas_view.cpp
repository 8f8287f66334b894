/*
 * Keeps the canvas zoom and pan within their limits while wheel steps and gestures change them.
 * The wheel works from the current values; a gesture works from those saved by beginGesture, which
 * must run before updateGesture. Both pass the new pan through clampPan with the new zoom.
 */
#include "app/screens/studio_editor/frame_canvas_view.h"

#include <algorithm>
#include <cmath>

// The canvas spans pan to pan + zoom × size on each axis. For a view 400 wide at zoom 2 the pan
// may run from -700 to 300, leaving 100 px covered at either extreme.
QPointF FrameCanvasView::clampPan(QPointF pan, QSizeF view, double zoom)
{
    const double w = view.width(), h = view.height();
    return {std::clamp(pan.x(), 0.25 * w - zoom * w, 0.75 * w), std::clamp(pan.y(), 0.25 * h - zoom * h, 0.75 * h)};
}

bool FrameCanvasView::zoomAt(QPointF point, QSizeF view, double factor)
{
    const double next = std::clamp(zoom * factor, kMinZoom, kMaxZoom);
    if (next == zoom)
        return false;
    // Keeps the canvas point under the pointer in place unless the clamp moves it. From zoom 1 and
    // pan 0, doubling at x = 100 gives pan -100, and -100 + 2 × 100 is 100 again. The old zoom is
    // needed here, so it is replaced only afterwards.
    pan = clampPan(point - (point - pan) / zoom * next, view, next);
    zoom = next;
    return true;
}

bool FrameCanvasView::wheel(double verticalDelta, QPointF point, QSizeF view)
{
    return zoomAt(point, view, verticalDelta < 0 ? kWheelStep : 1.0 / kWheelStep);
}

void FrameCanvasView::beginGesture(QPointF focal)
{
    zoomAtStart = zoom;
    panAtStart = pan;
    focalAtStart = focal;
}

// Scale and focal are measured against the start of the gesture, not the last update, so rounding
// and clamping don't add up. With scale 1 the pan simply follows the focal point.
bool FrameCanvasView::updateGesture(QPointF focal, double scale, QSizeF view)
{
    const double next = std::clamp(zoomAtStart * scale, kMinZoom, kMaxZoom);
    const QPointF canvasPoint = (focalAtStart - panAtStart) / zoomAtStart;
    const QPointF nextPan = clampPan(focal - canvasPoint * next, view, next);
    if (next == zoom && nextPan == pan)
        return false;
    zoom = next;
    pan = nextPan;
    return true;
}

bool FrameCanvasView::reset()
{
    if (!moved())
        return false;
    zoom = 1.0;
    pan = {};
    return true;
}

QString FrameCanvasView::pillText() const
{
    // A pan alone also counts as moved, so the text can read "100%  Fit".
    return moved() ? QStringLiteral("%1%  Fit").arg(std::lround(zoom * 100)) : QStringLiteral("Fit");
}
