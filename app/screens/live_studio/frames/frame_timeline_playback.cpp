/*
 * Maps the frame clip's own time to the timeline's, in which the kept parts lie end to end, and
 * drives the preview engine from it. User moves go out through seek(), which pauses the clip and
 * sends the engine a fraction of the source length. Answers come back through tick(), runTick()
 * and takeStatus(), which update the shared DeskState and may jump over a gap. Signals tell the
 * panel when to redraw the head or rebuild. start() must be called for any polling to happen.
 */
#include "app/screens/live_studio/frames/frame_timeline_playback.h"

#include "app/screens/live_studio/frames/frame_time_map.h"
#include "app/screens/live_studio/base/live_studio_state.h"

#include <qcoro/qcorotask.h>

#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// The inner coroutine takes the task as a parameter, so its frame owns it until it ends. A capture
// would not do, because the lambda object is gone after this statement.
template <typename T>
void fireTimelineTask(QCoro::Task<T>&& task)
{
    // The engine calls answer on the event loop; nobody waits for them here.
    [](QCoro::Task<T> running) -> QCoro::Task<void> { co_await running; }(std::move(task));
}

FrameTimelinePlayback::Engine previewEngineCalls()
{
    return {
        [] { return LivePreviewSession::instance().frameStatus(); },
        [](double fraction) { fireTimelineTask(LivePreviewSession::instance().seekFrame(fraction)); },
        [](bool paused) { fireTimelineTask(LivePreviewSession::instance().setFramePaused(paused)); },
    };
}

// std::clamp lets NaN through, so values are made finite before they are clamped.
double finiteOrZero(double v) { return std::isfinite(v) ? v : 0.0; }

} // namespace

FrameTimelinePlayback::FrameTimelinePlayback(DeskState& desk, QObject* parent)
    : QObject(parent)
    , engine(previewEngineCalls())
    , desk_(desk)
{
}

FrameTimelinePlayback::~FrameTimelinePlayback() = default;

// The mapping depends on tlSourceSec, so the source length must be up to date before any of the
// conversions below are used.
std::vector<StudioSegment> FrameTimelinePlayback::kept() const
{
    return FrameTimeMap::kept(frameData ? frameData() : std::nullopt, desk_.tlSourceSec);
}

double FrameTimelinePlayback::keptTotal() const { return FrameTimeMap::total(kept()); }
double FrameTimelinePlayback::toSrc(double timelineSec) const { return FrameTimeMap::toSrc(kept(), timelineSec); }
double FrameTimelinePlayback::toOut(double clipSec) const { return FrameTimeMap::toOut(kept(), clipSec); }
double FrameTimelinePlayback::head() const { return desk_.tlHead; }
double FrameTimelinePlayback::length() const { return desk_.tlLength; }
bool FrameTimelinePlayback::paused() const { return desk_.tlPaused; }

bool FrameTimelinePlayback::live() const { return studioLive && studioLive(); }

void FrameTimelinePlayback::setHead(double at)
{
    if (at == desk_.tlHead)
        return;
    desk_.tlHead = at;
    emit headChanged();
}

// The state changes before the signal and the engine call, so a rebuild already reads the new
// value through paused().
void FrameTimelinePlayback::setPaused(bool paused)
{
    desk_.tlPaused = paused;
    emit rebuild();
    if (engine.setPaused)
        engine.setPaused(paused);
}

void FrameTimelinePlayback::sendSeek(double fraction)
{
    if (engine.seek)
        engine.seek(fraction);
}

// With parts 2-4 and 6-8 of a 10 s clip, timeline second 3 is source second 7, and the engine gets
// 0.7. The head moves at once even when the engine call is delayed.
void FrameTimelinePlayback::seek(double timelineSec, bool now)
{
    if (!(desk_.tlLength > 0))
        return;
    const double t = std::clamp(finiteOrZero(timelineSec), 0.0, desk_.tlLength);
    setHead(t);
    if (!desk_.tlPaused)
        setPaused(true);
    desk_.tlHoldUntilMs = LivePollClock::now() + kHoldMs;
    // Taken by immediate seeks as well, so a delayed seek still waiting finds its ticket outdated
    // and sends nothing.
    const std::uint64_t ticket = ++seekTicket_;
    const double base = desk_.tlSourceSec > 0 ? desk_.tlSourceSec : desk_.tlLength;
    const double fraction = std::clamp(finiteOrZero(toSrc(t) / base), 0.0, 1.0);
    if (now) {
        sendSeek(fraction);
        return;
    }
    [](FrameTimelinePlayback* self, std::weak_ptr<int> alive, std::uint64_t ticket, double fraction) -> QCoro::Task<void> {
        co_await LivePollClock::wait(kSeekDebounceMs);
        // The alive check must come first: once the object is gone, self may not be read.
        if (alive.expired() || ticket != self->seekTicket_)
            co_return;
        self->sendSeek(fraction);
    }(this, alive_, ticket, fraction);
}

void FrameTimelinePlayback::scrubStart(double timelineSec)
{
    desk_.tlScrubbing = true;
    seek(timelineSec, false);
}

void FrameTimelinePlayback::scrubUpdate(double timelineSec) { seek(timelineSec, false); }

// The flag is cleared before the seek, and the hold that seek() sets then keeps poll answers off
// the head until the engine has had time to land.
void FrameTimelinePlayback::scrubEnd()
{
    desk_.tlScrubbing = false;
    seek(desk_.tlHead, true);
}

void FrameTimelinePlayback::play() { setPaused(!desk_.tlPaused); }

// The old ticker goes first, so two polls never run side by side.
void FrameTimelinePlayback::start()
{
    poll_.reset();
    if (clearPart)
        clearPart();
    poll_ = LivePollClock::every(kPollMs, [this] { tick(); });
}

void FrameTimelinePlayback::stop() { poll_.reset(); }

void FrameTimelinePlayback::tick()
{
    if (!live()) {
        // Dropped after this turn: the ticker is the one calling.
        std::shared_ptr<LivePollClock::Ticker> ending(std::move(poll_));
        // The empty lambda matters for its capture alone: it owns the ticker until the event loop
        // runs it. poll_ is already null, so polling() answers false at once.
        QTimer::singleShot(0, this, [ending] {});
        return;
    }
    // A slow engine must not have two answers apply (and two gap seeks go) for one place.
    // A question the engine never answers gives way after a while, and its answer, should
    // it still come, is dropped.
    if (!engine.status || (tickInFlight_ && LivePollClock::now() - tickAskedMs_ < kStaleTickMs))
        return;
    runTick();
}

QCoro::Task<void> FrameTimelinePlayback::runTick()
{
    const std::uint64_t mine = ++tickSeq_;
    tickInFlight_ = true;
    tickAskedMs_ = LivePollClock::now();
    std::weak_ptr<int> alive = alive_;
    auto asking = engine.status();
    const std::optional<LivePreviewSession::FrameStatus> status = co_await asking;
    // A newer question may have taken over during the wait. Its number then differs, and
    // tickInFlight_ is left alone because it belongs to that newer one.
    if (alive.expired() || mine != tickSeq_)
        co_return;
    tickInFlight_ = false;
    if (status && live())
        takeStatus(*status);
}

// The order counts: the source length is stored first, since keptTotal() and toOut() both read it
// through kept().
void FrameTimelinePlayback::takeStatus(const LivePreviewSession::FrameStatus& status)
{
    const double pos = std::max(0, status.positionMs) / 1000.0;
    desk_.tlSourceSec = std::max(0, status.durationMs) / 1000.0;
    const double total = desk_.tlSourceSec > 0 ? keptTotal() : 0.0;
    const bool holding = desk_.tlScrubbing || (desk_.tlHoldUntilMs && *desk_.tlHoldUntilMs > LivePollClock::now());
    if (!holding)
        setHead(toOut(pos));
    if (std::abs(total - desk_.tlLength) > kLengthSlack) {
        desk_.tlLength = total;
        emit rebuild();
    }
    // The desk's pause wins over the engine: if the engine reports that it is running, the pause
    // is sent again.
    if (desk_.tlPaused && !status.paused && engine.setPaused)
        engine.setPaused(true);
    if (!desk_.tlPaused && !holding && desk_.tlSourceSec > 0 && frameData && frameData())
        skipGap(pos);
}

// With parts 2-4 and 6-8 of a 10 s clip, position 4.5 seeks to 0.6. Position 8.5 has no later
// part, so play wraps to the first one at 0.2. The caller has made sure that the clip length is
// above zero.
void FrameTimelinePlayback::skipGap(double pos)
{
    const std::vector<StudioSegment> parts = kept();
    if (parts.empty())
        return;
    const double clip = desk_.tlSourceSec;
    // One part that covers nearly the whole clip leaves no gap. For a 10 s clip, 0-9.96 passes, so
    // its last moments cause no seek.
    if (parts.size() == 1 && parts.front().s <= 0.01 && parts.front().e >= clip - 0.05)
        return;
    for (const StudioSegment& part : parts)
        if (part.s - kPartLead <= pos && pos < part.e)
            return;
    const StudioSegment* next = &parts.front();
    for (const StudioSegment& part : parts)
        if (part.s > pos) {
            next = &part;
            break;
        }
    sendSeek(std::clamp(next->s / clip, 0.0, 1.0));
}
