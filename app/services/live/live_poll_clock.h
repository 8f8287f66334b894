#pragma once
// The clock of the live engine clients' poll loops: the wall clock and a timer wait,
// replaceable as a whole so tests run deadlines of many minutes without waiting.

#include <qcoro/qcorofwd.h>

#include <cstdint>
#include <functional>
#include <memory>

class LivePollClock {
public:
    // A periodic tick that runs while this handle lives.
    class Ticker {
    public:
        virtual ~Ticker() = default;
    };

    struct Source {
        std::function<std::int64_t()> nowMs;
        std::function<QCoro::Task<void>(int ms)> wait;
        // Optional: without it the wall clock's timer ticks.
        std::function<std::unique_ptr<Ticker>(int ms, std::function<void()> tick)> every{};
    };

    // Milliseconds since the epoch on the installed clock.
    static std::int64_t now();
    // Milliseconds for measuring intervals: the installed clock's, else a clock that never
    // goes back (a wall clock set back would make an interval look unfinished for hours).
    static std::int64_t steadyNow();
    // Completes after `ms` milliseconds on the installed clock.
    static QCoro::Task<void> wait(int ms);

    // Calls `tick` every `ms` milliseconds on the installed clock, the first time one
    // period from now, until the handle is dropped.
    static std::unique_ptr<Ticker> every(int ms, std::function<void()> tick);

    // Installs a clock; an empty source puts the wall clock back.
    static void install(Source source);
};
