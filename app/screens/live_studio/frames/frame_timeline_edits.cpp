/*
 * Holds the view and selection state of the frame timeline and applies its gestures to the scene's
 * texts and boxes. A text drag runs groupStart, groupMove and groupEnd; the rectangle runs
 * marqueeStep with start set, further steps, then marqueeEnd. Both share the picked set, which
 * startHere also uses. Drags convert pixels through zoom, so they have no effect until it is above
 * 0. Box reordering is static and depends only on the scene.
 */
#include "app/screens/live_studio/frames/frame_timeline_edits.h"

#include "app/models/live/live_scene.h"

#include <QObject>

#include <algorithm>
#include <cmath>

namespace {

bool timelineTextMovable(const LiveText& t) { return !t.locked && !t.pinned; }

bool timelineStickerBox(const SceneRect& r) { return r.kind == QLatin1String("sticker"); }

} // namespace

// A 10 s clip in an 800 px lane gives 0.8 × 800 / 10 = 64 px per second. The negated test also
// sends a NaN length to the minimum.
double FrameTimelineEdits::fitZoom(double laneWidth, double length)
{
    if (!(length > 0))
        return kMinZoom;
    return std::clamp(kFitShare * laneWidth / length, kMinZoom, kMaxZoom);
}

void FrameTimelineEdits::zoomBy(double factor)
{
    zoom = std::clamp(zoom * factor, kMinZoom, kMaxZoom);
    fitBeforeClip = false;
}

FrameTimelineEdits::WheelStep FrameTimelineEdits::wheel(double d, bool ctrlOrAlt, bool shift, double yFromTop,
                                                         double zoom, bool hasClip)
{
    if (!hasClip || !std::isfinite(d))
        return {};
    if (ctrlOrAlt)
        return {d >= 0 ? 0.89 : 1.12, std::nullopt};
    // At 100 px per second a delta of 50 seeks 50 / 100 × 0.4 = 0.2 s; the zoom test avoids
    // dividing by 0 before the first fit.
    if ((shift || yFromTop < kSeekRows) && zoom > 0)
        return {std::nullopt, d / zoom * 0.4};
    return {};
}

double FrameTimelineEdits::wheelDelta(QPoint angleDelta, QPoint pixelDelta)
{
    if (!pixelDelta.isNull())
        return -(pixelDelta.y() != 0 ? pixelDelta.y() : pixelDelta.x());
    const int notch = angleDelta.y() != 0 ? angleDelta.y() : angleDelta.x();
    return -notch / 120.0 * kWheelNotchPx;
}

void FrameTimelineEdits::tapText(const LiveScene& scene, int index, bool ctrl)
{
    if (index < 0 || index >= int(scene.texts.size()))
        return;
    if (!ctrl) {
        picked = {index};
        text = index;
        return;
    }
    // Ctrl toggles the text; taking it out of the set leaves the current text unchanged.
    if (picked.erase(index) == 0) {
        picked.insert(index);
        text = index;
    }
}

void FrameTimelineEdits::marqueeStep(const LiveScene& scene, QPointF at, const Axis& axis, bool start, bool ctrl)
{
    if (start) {
        marqueeFrom = at;
        if (!ctrl)
            picked.clear();
    }
    if (!marqueeFrom)
        return;
    const QRectF r = QRectF(*marqueeFrom, at).normalized();
    marquee = r;
    // With headX 200, head 3 s and zoom 50, a text starting at 5 s has its left edge at 104 + 200
    // + 2 × 50 = 404. Hits are only added, so a rectangle that shrinks again keeps what it
    // touched.
    for (int i = 0; i < int(scene.texts.size()); ++i) {
        const double top = kTopRows + kLaneH * i - axis.scrollY;
        const double startSec = std::clamp(scene.texts[std::size_t(i)].inTimeMs / 1000.0, 0.0, axis.length);
        const double left = kLabelW + axis.headX + (startSec - axis.head) * zoom;
        const double right = kLabelW + axis.headX + (axis.length - axis.head) * zoom;
        if (r.right() > left && r.left() < right && r.bottom() > top && r.top() < top + kLaneH)
            picked.insert(i);
    }
}

void FrameTimelineEdits::marqueeEnd()
{
    marquee.reset();
    marqueeFrom.reset();
}

void FrameTimelineEdits::groupStart(const LiveScene& scene, int index)
{
    // Dragging an unpicked text makes it the whole selection. Locked and pinned texts can be
    // picked but get no recorded start, so the drag leaves them in place.
    if (!picked.count(index))
        picked = {index};
    text = index;
    groupDx_ = 0;
    groupFrom_.clear();
    for (int i : picked)
        if (i >= 0 && i < int(scene.texts.size()) && timelineTextMovable(scene.texts[std::size_t(i)]))
            groupFrom_[i] = scene.texts[std::size_t(i)].inTimeMs;
}

bool FrameTimelineEdits::groupMove(LiveScene& scene, int index, double dx, double head, double length)
{
    if (groupFrom_.empty() || !(zoom > 0))
        return false;
    // The total distance is applied to the recorded starts, so rounding does not build up and a
    // drag can leave the snap again. At 100 px per second the snap reaches 60 ms: a start of 1000
    // dragged 30 px with the head at 1.35 s lands on 1350, and the others move 350 too.
    groupDx_ += dx;
    double delta = groupDx_ / zoom * 1000;
    if (const auto it = groupFrom_.find(index); it != groupFrom_.end())
        if (std::abs(delta + it->second - head * 1000) <= kSnapPx / zoom * 1000)
            delta = head * 1000 - it->second;
    bool changed = false;
    for (const auto& [i, from] : groupFrom_) {
        if (i >= int(scene.texts.size()))
            continue;
        // Each start is clamped on its own, so texts pushed against either end lose their spacing.
        const int now = int(std::lround(std::clamp(from + delta, 0.0, length * 1000)));
        changed = changed || scene.texts[std::size_t(i)].inTimeMs != now;
        scene.texts[std::size_t(i)].inTimeMs = now;
    }
    return changed;
}

void FrameTimelineEdits::groupEnd()
{
    groupFrom_.clear();
    groupDx_ = 0;
}

std::optional<QString> FrameTimelineEdits::startHere(LiveScene& scene, double head, std::optional<int> index)
{
    const std::optional<int> i = index ? index : text;
    if (!i || *i < 0 || *i >= int(scene.texts.size()))
        return std::nullopt;
    // The refusals return before any write, so a refused call moves none of the picked texts.
    const LiveText& chosen = scene.texts[std::size_t(*i)];
    if (chosen.locked)
        return QObject::tr("This text belongs to the frame design.");
    if (chosen.pinned)
        return QObject::tr("This text is locked. Unlock it first.");
    const int ms = int(std::lround(head * 1000));
    scene.texts[std::size_t(*i)].inTimeMs = ms;
    for (int other : picked)
        if (other >= 0 && other < int(scene.texts.size()) && timelineTextMovable(scene.texts[std::size_t(other)]))
            scene.texts[std::size_t(other)].inTimeMs = ms;
    text = *i;
    return std::nullopt;
}

bool FrameTimelineEdits::sourceCanMove(const LiveScene& scene, int index, int dir, bool portrait)
{
    if (!scene.customRects || index < 0 || index >= int(scene.customRects->size()))
        return false;
    const std::vector<int> order = scene.drawOrder(portrait);
    const auto at = std::find(order.begin(), order.end(), index);
    if (at == order.end())
        return false;
    const long q = (at - order.begin()) + dir;
    if (q < 0 || q >= long(order.size()))
        return false;
    const std::vector<SceneRect>& rects = *scene.customRects;
    return timelineStickerBox(rects[std::size_t(order[std::size_t(q)])]) == timelineStickerBox(rects[std::size_t(index)]);
}

bool FrameTimelineEdits::sourceMove(LiveScene& scene, int index, int dir, bool portrait)
{
    if (!sourceCanMove(scene, index, dir, portrait))
        return false;
    std::vector<int> order = scene.drawOrder(portrait);
    const auto p = std::size_t(std::find(order.begin(), order.end(), index) - order.begin());
    std::swap(order[p], order[std::size_t(long(p) + dir)]);
    // Rewriting every z removes ties and gaps: with order 2, 0, 1, moving box 0 up gives 2, 1, 0,
    // so box 2 gets 0, box 1 gets 1 and box 0 gets 2.
    for (std::size_t pos = 0; pos < order.size(); ++pos)
        (*scene.customRects)[std::size_t(order[pos])].z = int(pos);
    return true;
}
