#pragma once
// The clock of the live engine clients' poll loops: the wall clock and a timer wait,
// replaceable as a whole so tests run deadlines of many minutes without waiting.

#include <qcoro/qcorofwd.h>

#include <cstdint>
#include <functional>

class LivePollClock {
public:
    struct Source {
        std::function<std::int64_t()> nowMs;
        std::function<QCoro::Task<void>(int ms)> wait;
    };

    // Milliseconds since the epoch on the installed clock.
    static std::int64_t now();
    // Completes after `ms` milliseconds on the installed clock.
    static QCoro::Task<void> wait(int ms);

    // Installs a clock; an empty source puts the wall clock back.
    static void install(Source source);
};
