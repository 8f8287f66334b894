/*
 * Builds a one-shot and a periodic timer on LivePollClock's repeating ticker. The timer and its
 * running callback share one State, which the callback reaches through a weak pointer, so a late
 * tick after stop finds nothing to do. Starting either kind stops the previous one first.
 */
#include "app/services/vc_timer.h"

#include "app/services/live/live_poll_clock.h"

#include <QCoreApplication>
#include <QTimer>

struct VcTimer::State {
    bool armed = true;
    bool repeat = false;
    std::function<void()> fire;
    std::unique_ptr<LivePollClock::Ticker> ticker;
};

namespace {

// The ticker may be the one running this very callback: let it go on the next turn.
void releaseVcTicker(std::unique_ptr<LivePollClock::Ticker> ticker)
{
    if (!ticker)
        return;
    // Moved into a shared pointer so the lambda that keeps it alive can be copied.
    std::shared_ptr<LivePollClock::Ticker> held(std::move(ticker));
    QTimer::singleShot(0, QCoreApplication::instance(), [held] {});
}

} // namespace

VcTimer::~VcTimer() { stop(); }

void VcTimer::once(int ms, std::function<void()> fire)
{
    stop();
    auto state = std::make_shared<State>();
    state->fire = std::move(fire);
    // Weak because the state owns the ticker and the ticker holds this callback; a strong pointer
    // would form a cycle that frees neither.
    std::weak_ptr<State> weak = state;
    state->ticker = LivePollClock::every(ms, [weak] {
        auto s = weak.lock();
        if (!s || !s->armed)
            return;
        // The ticker repeats, so the first tick disarms the state. The callback is moved out
        // before it runs, which lets it restart or destroy this timer.
        s->armed = false;
        auto fire = std::move(s->fire);
        releaseVcTicker(std::move(s->ticker));
        if (fire)
            fire();
    });
    state_ = std::move(state);
}

void VcTimer::every(int ms, std::function<void()> tick)
{
    stop();
    auto state = std::make_shared<State>();
    state->repeat = true;
    state->fire = std::move(tick);
    std::weak_ptr<State> weak = state;
    state->ticker = LivePollClock::every(ms, [weak] {
        auto s = weak.lock();
        if (!s || !s->armed)
            return;
        // Copied because stop empties the stored function, which would otherwise be destroyed
        // while running.
        auto tick = s->fire; // the tick may stop this timer
        tick();
    });
    state_ = std::move(state);
}

void VcTimer::stop()
{
    if (!state_)
        return;
    state_->armed = false;
    state_->fire = {};
    // Null after a one-shot has fired, which releaseVcTicker accepts.
    releaseVcTicker(std::move(state_->ticker));
    state_.reset();
}

bool VcTimer::active() const { return state_ && state_->armed; }
