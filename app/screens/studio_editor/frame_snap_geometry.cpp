/*
 * Turns one drag step into a new frame rectangle in canvas fractions. dragMove and dragEdge first
 * apply the pointer step to get the raw rectangle, then ask nearestSnap, per axis, for a line from
 * snapTargets close enough to pull it, and note a guide for each axis that snapped. The raw
 * rectangle is what the next step must start from: fed with the snapped result instead, small
 * steps would be pulled back to the same line and the item would stick there.
 */
#include "app/screens/studio_editor/frame_snap_geometry.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

FrameGuide frameSnapGuide(bool vertical, double position)
{
    return {vertical, position, FrameSnapGeometry::isMiddle(position)};
}

// value + step held within lo .. hi; when the limits are crossed the value stays.
double frameSnapLimited(double value, double step, double lo, double hi)
{
    // A box 0.05 wide at 0.01 has lo 0 and hi 0.06 - 0.08 = -0.02 for its start edge, so that edge
    // stays at 0.01.
    if (lo > hi)
        return value;
    return std::min(std::max(value + step, lo), hi);
}

// One axis of a resize: start and size after moving the start edge (side < 0) or the end
// edge (side > 0) by the step.
std::pair<double, double> frameSnapAxis(double start, double size, double step, int side)
{
    if (side < 0) {
        const double end = start + size;
        // The end edge is the fixed one here, so the size follows from the moved start: start 0.2,
        // size 0.3 and step 0.4 stop at 0.5 - 0.08 = 0.42, leaving size 0.08.
        const double moved = frameSnapLimited(start, step, 0.0, end - FrameSnapGeometry::kMinSize);
        return {moved, end - moved};
    }
    if (side > 0)
        return {start, frameSnapLimited(size, step, FrameSnapGeometry::kMinSize, 1.0 - start)};
    return {start, size};
}

} // namespace

FrameSnapGeometry::Targets FrameSnapGeometry::snapTargets(const std::vector<QRectF>& texts,
                                                          const std::vector<QRectF>& boxes, std::optional<int> skipBox,
                                                          std::optional<int> skipText)
{
    Targets t{{0.0, 0.5, 1.0}, {0.0, 0.5, 1.0}};
    const auto add = [&t](const QRectF& r) {
        t.xs.insert(t.xs.end(), {r.x(), r.x() + r.width() / 2, r.x() + r.width()});
        t.ys.insert(t.ys.end(), {r.y(), r.y() + r.height() / 2, r.y() + r.height()});
    };
    // skipText and skipBox each index their own list, so the same number may mean a text in one
    // and a box in the other.
    for (int i = 0; i < int(texts.size()); ++i)
        if (!skipText || *skipText != i)
            add(texts[size_t(i)]);
    for (int i = 0; i < int(boxes.size()); ++i)
        if (!skipBox || *skipBox != i)
            add(boxes[size_t(i)]);
    return t;
}

std::optional<FrameSnapGeometry::Snap> FrameSnapGeometry::nearestSnap(const std::vector<double>& candidates,
                                                                      const std::vector<double>& targets,
                                                                      double distance)
{
    std::optional<Snap> best;
    for (const double target : targets)
        for (const double candidate : candidates) {
            const double delta = target - candidate;
            if (std::abs(delta) > distance)
                continue;
            // The strict comparison keeps the earlier pair on a tie. With lists from snapTargets
            // the canvas lines come first, so they win over an item's edge at the same distance.
            if (!best || std::abs(delta) < std::abs(best->delta))
                best = Snap{delta, target};
        }
    return best;
}

bool FrameSnapGeometry::isMiddle(double position)
{
    // The tolerance absorbs rounding: 0.5004 still counts as the centre, 0.501 does not.
    return std::abs(position - 0.5) < 0.0005;
}

QRectF FrameSnapGeometry::resizeRect(const QRectF& r, double dx, double dy, int sx, int sy)
{
    const auto [left, width] = frameSnapAxis(r.x(), r.width(), dx, sx);
    const auto [top, height] = frameSnapAxis(r.y(), r.height(), dy, sy);
    return {left, top, width, height};
}

double FrameSnapGeometry::snapDistance(double canvasPx, double zoom)
{
    // On an 800 px canvas at zoom 2 the reach is 10 / 1600 = 0.00625, so it feels the same on
    // screen at each zoom. The lower bound avoids a division by zero.
    return kSnapScreenPx / std::max(1e-9, canvasPx * zoom);
}

FrameSnapGeometry::Step FrameSnapGeometry::dragMove(const QRectF& dragRect, const Targets& targets, QSizeF canvas,
                                                    double zoom, double dx, double dy)
{
    Step s;
    const double w = dragRect.width(), h = dragRect.height();
    // Raw may run past the canvas, so an overshoot is remembered and the pointer has to come back
    // by as much before the item leaves the border.
    s.raw = QRectF(std::clamp(dragRect.x() + dx, kRawLow, kRawHigh), std::clamp(dragRect.y() + dy, kRawLow, kRawHigh), w, h);
    double left = s.raw.x(), top = s.raw.y();
    // With left 0.26 and width 0.5 on an 800 px canvas at zoom 1, the centre at 0.51 lies within
    // 0.0125 of 0.5, so delta is -0.01 and left becomes 0.25.
    if (const auto snap = nearestSnap({left, left + w / 2, left + w}, targets.xs, snapDistance(canvas.width(), zoom))) {
        left += snap->delta;
        s.guides.push_back(frameSnapGuide(true, snap->target));
    }
    if (const auto snap = nearestSnap({top, top + h / 2, top + h}, targets.ys, snapDistance(canvas.height(), zoom))) {
        top += snap->delta;
        s.guides.push_back(frameSnapGuide(false, snap->target));
    }
    // An item wider than the canvas would make 1 - w negative; holding it at 0 keeps the bounds of
    // the clamp below in order and pins such an item to the left border.
    const double maxLeft = std::clamp(1.0 - w, 0.0, 1.0);
    const double maxTop = std::clamp(1.0 - h, 0.0, 1.0);
    s.result = QRectF(std::clamp(left, 0.0, maxLeft), std::clamp(top, 0.0, maxTop), w, h);
    return s;
}

FrameSnapGeometry::Step FrameSnapGeometry::dragEdge(const QRectF& dragRect, const Targets& targets, int sx, int sy,
                                                    QSizeF canvas, double zoom, double dx, double dy)
{
    Step s;
    s.raw = resizeRect(dragRect, dx, dy, sx, sy);
    s.result = s.raw;
    if (sx != 0) {
        const double edge = sx < 0 ? s.raw.x() : s.raw.x() + s.raw.width();
        if (const auto snap = nearestSnap({edge}, targets.xs, snapDistance(canvas.width(), zoom))) {
            // Going through resizeRect again holds the snapped edge to the same border and minimum
            // size as the raw one.
            s.result = resizeRect(s.raw, snap->delta, 0, sx, 0);
            s.guides.push_back(frameSnapGuide(true, snap->target));
        }
    }
    if (sy != 0) {
        const double edge = sy < 0 ? s.raw.y() : s.raw.y() + s.raw.height();
        if (const auto snap = nearestSnap({edge}, targets.ys, snapDistance(canvas.height(), zoom))) {
            // Starts from result, not raw, so that a snap already made on the x axis is kept when
            // a corner is dragged.
            s.result = resizeRect(s.result, 0, snap->delta, 0, sy);
            s.guides.push_back(frameSnapGuide(false, snap->target));
        }
    }
    return s;
}

QString FrameSnapGeometry::guideKey(const std::vector<FrameGuide>& guides)
{
    QString key;
    // Positions that agree to four decimals, such as 0.33331 and 0.33333, give the same key.
    for (const FrameGuide& g : guides)
        key += (g.vertical ? QStringLiteral("true") : QStringLiteral("false")) + QString::number(g.position, 'f', 4);
    return key;
}
