#pragma once
// A poll clock for the live engine clients that jumps forward on every wait, so poll
// loops with deadlines of many minutes end at once. Periodic tickers run only when the
// test moves the clock with `advance`.

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/services/live/live_poll_clock.h"

namespace testsupport {

inline QCoro::Task<void> virtualPollWaitDone() { co_return; }

class VirtualPollClock {
public:
    VirtualPollClock()
    {
        LivePollClock::install({[this] { return nowMs; },
                                [this](int ms) {
                                    nowMs += ms;
                                    waits.push_back(ms);
                                    return virtualPollWaitDone();
                                },
                                [this](int ms, std::function<void()> tick) -> std::unique_ptr<LivePollClock::Ticker> {
                                    auto state = std::make_shared<TickerState>(TickerState{ms, nowMs + ms, std::move(tick)});
                                    tickers_.push_back(state);
                                    return std::make_unique<TickerHandle>(state);
                                }});
    }
    ~VirtualPollClock() { LivePollClock::install({}); }
    VirtualPollClock(const VirtualPollClock&) = delete;
    VirtualPollClock& operator=(const VirtualPollClock&) = delete;

    // Milliseconds waited since the clock was installed.
    std::int64_t elapsed() const { return nowMs - kStart; }

    // Moves the clock forward by `ms`, running every tick that falls due on the way, in
    // time order.
    void advance(std::int64_t ms)
    {
        const std::int64_t end = nowMs + ms;
        for (;;) {
            std::shared_ptr<TickerState> next;
            for (const auto& t : tickers_)
                if (t->running && t->due <= end && (!next || t->due < next->due))
                    next = t;
            if (!next)
                break;
            nowMs = std::max(nowMs, next->due);
            next->due += next->periodMs;
            ++ticks;
            next->tick();
        }
        nowMs = end;
    }
    // Tickers that still run.
    int runningTickers() const
    {
        return int(std::count_if(tickers_.begin(), tickers_.end(), [](const auto& t) { return t->running; }));
    }

    static constexpr std::int64_t kStart = 1'700'000'000'000;
    std::int64_t nowMs = kStart;
    std::vector<int> waits;
    // Ticks run by `advance`.
    int ticks = 0;

private:
    struct TickerState {
        int periodMs;
        std::int64_t due;
        std::function<void()> tick;
        bool running = true;
    };
    class TickerHandle : public LivePollClock::Ticker {
    public:
        explicit TickerHandle(std::shared_ptr<TickerState> s) : state_(std::move(s)) {}
        ~TickerHandle() override { state_->running = false; }

    private:
        std::shared_ptr<TickerState> state_;
    };
    std::vector<std::shared_ptr<TickerState>> tickers_;
};

} // namespace testsupport
