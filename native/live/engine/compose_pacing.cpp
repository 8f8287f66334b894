/*
 * Computes the compose loop's frame timing from absolute slot times, so that delays do not add up.
 */
#include "live/engine/compose_pacing.h"

#include <algorithm>

namespace tarnwicklive {

int64_t composeFramePeriodUs(int32_t fps)
{
    return static_cast<int64_t>(1000.0 / double(std::max(fps, 1)) * 1000.0);
}

int64_t composeFillCap(int32_t fps)
{
    return 2 * int64_t(std::max(fps, 1));
}

ComposePace paceAfterFrame(int64_t frameIndex, int64_t startNs, int64_t periodUs, int64_t nowNs)
{
    ComposePace pace;
    const int64_t periodNs = std::max<int64_t>(periodUs, 1) * 1000;
    pace.frameIndex = frameIndex + 1;
    const int64_t target = startNs + periodNs * pace.frameIndex;
    if (nowNs < target) {
        pace.wait = true;
        pace.wakeNs = target;
        return pace;
    }
    // With a 40 ms period, slot 0 ending at 90 ms continues with slot 3 at once, without waiting
    // for its start at 120 ms.
    pace.frameIndex += (nowNs - target) / periodNs + 1;
    return pace;
}

} // namespace tarnwicklive
