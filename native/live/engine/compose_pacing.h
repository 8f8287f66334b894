#pragma once

#include <cstdint>

namespace tarnwicklive {

// Frame period of the compose loop in whole microseconds; a rate of 0 or below runs at 1.
int64_t composeFramePeriodUs(int32_t fps);
// The most encoder slots one composed frame may fill.
int64_t composeFillCap(int32_t fps);

struct ComposePace {
    int64_t frameIndex = 0; // slot of the next frame
    bool wait = false;      // sleep until wakeNs before the next frame
    int64_t wakeNs = 0;
};

// After the frame of slot `frameIndex` ended at `nowNs`: slots start at
// startNs + n * period. A frame that ends on or after the next slot's start skips every
// slot it missed, so missed slots are never drawn late.
ComposePace paceAfterFrame(int64_t frameIndex, int64_t startNs, int64_t periodUs, int64_t nowNs);

} // namespace tarnwicklive
