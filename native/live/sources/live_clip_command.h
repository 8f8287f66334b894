#pragma once

#include <cstdint>

namespace tarnwicklive {

// A control request for the clip source's decode thread, applied in arrival order.
struct LiveClipCommand {
    enum Kind : int32_t { Seek = 0, SelectClip = 1, Restart = 2 };
    int32_t kind = Seek;
    double value = 0.0; // seek fraction
    int32_t index = 0;  // clip index
};

} // namespace tarnwicklive
