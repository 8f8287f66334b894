#pragma once

#include <chrono>
#include <cstdint>

namespace tarnwicklive {

// Milliseconds of the monotonic clock: time-outs, watchdogs and arrival stamps of the live
// engine. The wall clock may jump (NTP, the user); this one never does.
inline int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace tarnwicklive
