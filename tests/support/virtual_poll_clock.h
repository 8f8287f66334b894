#pragma once
// A poll clock for the live engine clients that jumps forward on every wait, so poll
// loops with deadlines of many minutes end at once.

#include <qcoro/qcorotask.h>

#include <cstdint>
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
                                }});
    }
    ~VirtualPollClock() { LivePollClock::install({}); }
    VirtualPollClock(const VirtualPollClock&) = delete;
    VirtualPollClock& operator=(const VirtualPollClock&) = delete;

    // Milliseconds waited since the clock was installed.
    std::int64_t elapsed() const { return nowMs - kStart; }

    static constexpr std::int64_t kStart = 1'700'000'000'000;
    std::int64_t nowMs = kStart;
    std::vector<int> waits;
};

} // namespace testsupport
