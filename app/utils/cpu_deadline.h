#pragma once
// A deadline on the CPU time of the thread that made it. A paint limited by wall time
// fails whenever the machine is busy (a second engine, an export, a build), although the
// work itself was within bounds; what a bound on painting means is the work spent on it.
// Ask it only on the thread that made it.

#include <ctime>

class CpuDeadline {
public:
    explicit CpuDeadline(int milliseconds) : end_(now() + milliseconds * 1'000'000LL) {}

    bool hasExpired() const { return now() >= end_; }

private:
    static long long now()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return t.tv_sec * 1'000'000'000LL + t.tv_nsec;
    }

    long long end_;
};
