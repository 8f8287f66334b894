/*
 * Finds the see-through places of the scene's frame and puts source boxes on them. autoPlace()
 * asks for the places, retrying after a wait, filters the answer through usablePlaces(), and lets
 * placeBoxes() change the scene before report() tells the operator. Places are fractions of the
 * whole picture while boxes are fractions of the area inside the scene's padding, so
 * boxCanvasRect() and fitBoxToSlot() convert between the two. Anything may change during a wait,
 * so the screen, the run number and the draft are checked again afterwards.
 */
#include "app/screens/live_studio/frames/frame_placement.h"

#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/base/studio_canvas.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/services/live/live_poll_clock.h"
#include "app/services/live/live_preview_session.h"
#include "app/utils/tolerant_clamp.h"

#include <qcoro/qcorotask.h>

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace {

double placementInnerSide(double padA, double padB) { return tolerantClamp(1 - padA - padB, 0.05, 1.0); }

// An index past the end of the windows list counts as empty, so a box without a window entry can
// be reused.
bool placementBoxEmpty(const LiveScene& scene, int index)
{
    return index >= static_cast<int>(scene.windows.size()) || !scene.windows[static_cast<std::size_t>(index)];
}

} // namespace

FramePlacement::FramePlacement(StudioCanvas& layout)
    : places([] { return LivePreviewSession::instance().frameSlots(); })
    , layout_(layout)
{
}

// With 0.1 padding left and right the inner width is 0.8, so a box at x 0.5 with w 0.25 runs from
// 0.5 to 0.7 of the picture.
FramePlacement::Edges FramePlacement::boxCanvasRect(const LiveScene& scene, const SceneRect& box)
{
    const double iw = placementInnerSide(scene.padL, scene.padR);
    const double ih = placementInnerSide(scene.padT, scene.padB);
    const double left = scene.padL + box.x * iw;
    const double top = scene.padT + box.y * ih;
    return {left, top, left + box.w * iw, top + box.h * ih};
}

bool FramePlacement::covers(const Edges& box, const Edges& place)
{
    const double w = std::min(box.right, place.right) - std::max(box.left, place.left);
    const double h = std::min(box.bottom, place.bottom) - std::max(box.top, place.top);
    // Written as a negated test so that a NaN side also counts as no overlap.
    if (!(w > 0) || !(h > 0))
        return false;
    return w * h > place.width() * place.height() / 2;
}

// The inverse of boxCanvasRect(), and it must use the same inner sides. Nothing is clamped: with
// 0.1 padding on both sides, a place starting at 0.05 gives x = -0.0625, which still maps back to
// 0.05.
void FramePlacement::fitBoxToSlot(LiveScene& scene, int index, const Edges& place)
{
    if (!scene.customRects || index < 0 || index >= static_cast<int>(scene.customRects->size()))
        return;
    const double iw = placementInnerSide(scene.padL, scene.padR);
    const double ih = placementInnerSide(scene.padT, scene.padB);
    SceneRect& box = (*scene.customRects)[static_cast<std::size_t>(index)];
    box.x = (place.left - scene.padL) / iw;
    box.y = (place.top - scene.padT) / ih;
    box.w = place.width() / iw;
    box.h = place.height() / ih;
}

std::vector<FramePlacement::Edges> FramePlacement::usablePlaces(const std::vector<QRectF>& rects)
{
    std::vector<Edges> out;
    for (const QRectF& r : rects) {
        const bool finite = std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width())
                            && std::isfinite(r.height());
        if (finite && r.width() > 0 && r.height() > 0)
            out.push_back({r.x(), r.y(), r.x() + r.width(), r.y() + r.height()});
    }
    return out;
}

int FramePlacement::placeBoxes(LiveScene& scene, const std::vector<Edges>& places)
{
    // A copy, so both lists below are judged on the boxes as they were before this run moves or
    // adds one.
    const std::vector<SceneRect> boxes = scene.customRects.value_or(std::vector<SceneRect>{});
    auto coveredByAny = [&](const Edges& place) {
        return std::any_of(boxes.begin(), boxes.end(),
                           [&](const SceneRect& b) { return covers(boxCanvasRect(scene, b), place); });
    };
    std::vector<Edges> free;
    for (const Edges& place : places)
        if (!coveredByAny(place))
            free.push_back(place);

    std::vector<int> reusable;
    for (int i = 0; i < static_cast<int>(boxes.size()); ++i) {
        const Edges rect = boxCanvasRect(scene, boxes[static_cast<std::size_t>(i)]);
        const bool onAPlace = std::any_of(places.begin(), places.end(), [&](const Edges& p) { return covers(rect, p); });
        if (placementBoxEmpty(scene, i) && !boxes[static_cast<std::size_t>(i)].pinned && !onAPlace)
            reusable.push_back(i);
    }

    std::size_t nextReuse = 0;
    for (const Edges& place : free) {
        // With three free places and one reusable box, the first place takes that box and the
        // other two get new ones.
        const int index = nextReuse < reusable.size() ? reusable[nextReuse++] : scene.addBox();
        fitBoxToSlot(scene, index, place);
    }
    return static_cast<int>(free.size());
}

bool FramePlacement::replaced(std::uint64_t run) const { return run != run_; }

void FramePlacement::setRunning(bool on)
{
    running_ = on;
    layout_.rebuild();
}

QCoro::Task<void> FramePlacement::autoPlace(bool afterAdd)
{
    LiveScene* scene = layout_.draft();
    // A scene with no frame, or with a frameSrcPath set, is left alone. Returning before the run
    // number goes up means such a call does not replace a run in progress.
    if (!scene || !scene->framePath || scene->framePath->isEmpty()
        || (scene->frameSrcPath && !scene->frameSrcPath->isEmpty()))
        co_return;
    const QString framePath = *scene->framePath;
    const PcEditTicket ticket = layout_.editTicket();
    QPointer<LiveStudio> screen(&layout_.screen());
    const std::uint64_t run = ++run_;
    setRunning(true);

    std::vector<Edges> found;
    const int tries = afterAdd ? kTriesAfterAdd : kTries;
    for (int i = 0; i < tries && found.empty(); ++i) {
        // After an add each of the 8 tries waits 400 ms first, 3.2 s in all; a button press asks
        // at once and waits only before its second try.
        if (afterAdd || i > 0) {
            co_await LivePollClock::wait(kWaitMs);
            // The screen is tested first because replaced() reads a member. A replaced run leaves
            // running_ set, since the newer run is the one to clear it.
            if (!screen || replaced(run))
                co_return;
        }
        auto asking = places();
        const std::vector<QRectF> answer = co_await asking;
        if (!screen || replaced(run))
            co_return;
        found = usablePlaces(answer);
    }
    setRunning(false);

    // The pointer taken before the waits may be stale, so the draft is fetched again by its
    // ticket, and its frame must still be the one that was measured.
    scene = layout_.stillSameDraft(ticket);
    if (!scene || scene->framePath.value_or(QString()) != framePath)
        co_return;
    if (found.empty()) {
        report(0, false, afterAdd);
        co_return;
    }
    const int placed = placeBoxes(*scene, found);
    if (placed > 0) {
        layout_.rebuild();
        layout_.layoutChanged();
    }
    report(placed, true, afterAdd);
}

// Only the two "nothing to do" messages are held back after an add; boxes that were placed are
// announced either way.
void FramePlacement::report(int placed, bool anyPlace, bool afterAdd)
{
    LiveStudio& screen = layout_.screen();
    if (!anyPlace) {
        if (!afterAdd)
            screen.toast(QObject::tr("No empty places found in the frame. Turn on \"Remove a colour (key)\" and try again."));
        return;
    }
    if (placed == 0) {
        if (!afterAdd)
            screen.toast(QObject::tr("Every empty place already has a source box."));
        return;
    }
    screen.toast(placed == 1 ? QObject::tr("1 source box placed. Click it to add a source.")
                             : QObject::tr("%1 source boxes placed. Click a box to add a source.").arg(placed));
}
