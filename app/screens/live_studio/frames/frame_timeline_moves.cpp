/*
 * Turns key presses into play-head moves: a key becomes a step or a jump, both end in seek, and
 * seek clamps the place and hands it to the engine. The callbacks supply scene, parts and
 * playback, and most moves do nothing until the kept parts have a length. Each seek made here
 * takes a new ticket, which is how a later one cancels a deferred one.
 */
#include "app/screens/live_studio/frames/frame_timeline_moves.h"

#include <QKeyEvent>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cmath>

#include "app/models/live/live_scene.h"
#include "app/services/live/live_poll_clock.h"

namespace {

// Parameters are taken by value because the coroutine outlives the call. The alive check must come
// first: stillLast and send both use the FrameTimelineMoves object, which may be gone after the
// wait.
QCoro::Task<void> timelineDeferredSeek(std::weak_ptr<int> alive, std::function<bool()> stillLast,
                                       std::function<void()> send)
{
    co_await LivePollClock::wait(FrameTimelineMoves::kDeferMs);
    if (alive.expired() || !stillLast())
        co_return;
    send();
}

} // namespace

FrameTimelineMoves::FrameTimelineMoves() = default;
FrameTimelineMoves::~FrameTimelineMoves() = default;

double FrameTimelineMoves::length() const
{
    double total = 0;
    if (kept)
        for (const StudioSegment& part : kept())
            total += part.duration();
    return total;
}

// With parts of 2 s and 3 s and texts at 2000 and 9000 ms, the length is 5 and the result is 0, 2,
// 5: the late text clamps to the end and equal values are dropped.
std::vector<double> FrameTimelineMoves::marks(const std::vector<StudioSegment>& kept, const std::vector<int>& textInMs,
                                              double length)
{
    std::vector<double> out;
    const auto add = [&](double at) {
        at = std::clamp(std::isfinite(at) ? at : 0.0, 0.0, length);
        if (std::find(out.begin(), out.end(), at) == out.end())
            out.push_back(at);
    };
    add(0);
    add(length);
    double running = 0;
    for (const StudioSegment& part : kept) {
        running += part.duration();
        add(running);
    }
    for (int inMs : textInMs)
        add(inMs / 1000.0);
    std::sort(out.begin(), out.end());
    return out;
}

// Needs ascending marks. The margin keeps a head resting on a mark from finding that mark again:
// with marks 0, 2, 5 and the head at 2.005, back gives 0 and forward gives 5.
std::optional<double> FrameTimelineMoves::jumpTarget(const std::vector<double>& marks, double head, int direction)
{
    if (direction < 0) {
        std::optional<double> best;
        for (double m : marks)
            if (m < head - kJumpMargin)
                best = m;
        return best;
    }
    for (double m : marks)
        if (m > head + kJumpMargin)
            return m;
    return std::nullopt;
}

double FrameTimelineMoves::stepLength(bool seconds, double fps)
{
    if (seconds)
        return 1.0;
    return 1.0 / (fps > 1 && std::isfinite(fps) ? fps : kDefaultFps);
}

void FrameTimelineMoves::seek(double sec, bool now)
{
    if (seekTo) {
        seekTo(sec, now);
        return;
    }
    const double total = length();
    // Written as a negation so that a NaN length is refused too.
    if (!(total > 0))
        return;
    const double at = std::clamp(std::isfinite(sec) ? sec : 0.0, 0.0, total);
    // The head moves before the engine does, so quick steps add up from the new place while their
    // seeks wait.
    head_ = at;
    // Taken for immediate seeks as well, which makes a waiting step's ticket stale.
    const std::uint64_t ticket = ++seekTicket_;
    if (now) {
        if (engineSeek)
            engineSeek(at);
        return;
    }
    deferSeek(ticket, at);
}

void FrameTimelineMoves::deferSeek(std::uint64_t ticket, double at)
{
    timelineDeferredSeek(alive_, [this, ticket] { return ticket == seekTicket_; },
                         [this, at] {
                             if (engineSeek)
                                 engineSeek(at);
                         });
}

void FrameTimelineMoves::step(int direction, bool seconds)
{
    double fps = kDefaultFps;
    if (const LiveScene* scene = draft ? draft() : nullptr; scene && frameData)
        if (const std::optional<StudioData> data = frameData(*scene))
            fps = data->fgSourceFps;
    seek(head() + direction * stepLength(seconds, fps), false);
}

void FrameTimelineMoves::jump(int direction)
{
    const LiveScene* scene = draft ? draft() : nullptr;
    const double total = length();
    if (!scene || !(total > 0))
        return;
    std::vector<int> textIns;
    for (const LiveText& text : scene->texts)
        textIns.push_back(text.inTimeMs);
    const std::vector<StudioSegment> parts = kept ? kept() : std::vector<StudioSegment>();
    if (const std::optional<double> target = jumpTarget(marks(parts, textIns, total), head(), direction))
        seek(*target, true);
}

bool FrameTimelineMoves::key(QKeyEvent* event, bool timelineFocus, bool hasSelection)
{
    if (event->type() != QEvent::KeyPress || !(length() > 0))
        return false;
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const bool shift = mods & Qt::ShiftModifier;
    const bool arrowsHere = timelineFocus || !hasSelection;
    switch (event->key()) {
    // Shift turns a comma into "<" on many layouts, so both key codes are accepted and a
    // one-second step still arrives.
    case Qt::Key_Comma:
    case Qt::Key_Less:
        step(-1, shift);
        return true;
    case Qt::Key_Period:
    case Qt::Key_Greater:
        step(1, shift);
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (!arrowsHere)
            return false;
        step(event->key() == Qt::Key_Left ? -1 : 1, shift);
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (!arrowsHere)
            return false;
        jump(event->key() == Qt::Key_Up ? -1 : 1);
        return true;
    default:
        return false;
    }
}
