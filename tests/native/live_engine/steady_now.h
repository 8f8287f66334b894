#pragma once
// The steady clock in nanoseconds, as the engine's pacing reads it: tests that move the
// engine's clock on add their shift to this.

#include <chrono>
#include <cstdint>

namespace livetest {

inline int64_t steadyNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace livetest
