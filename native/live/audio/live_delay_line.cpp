/*
 * Delays a stereo block in place by queueing it and handing back the oldest samples once enough
 * are held.
 */
#include "live/audio/live_delay_line.h"

#include <algorithm>

namespace tarnwicklive {

void LiveDelayLine::process(float* block, std::size_t frames, int32_t delayFrames)
{
    if (delayFrames <= 0) {
        queue_.clear();
        return;
    }
    const std::size_t count = 2 * frames;
    queue_.insert(queue_.end(), block, block + count);
    // Blocks of 480 frames delayed by 960 give keep = 1920 + 960 = 2880 samples: two blocks come
    // out silent, the third returns the first. A shortened delay drops the oldest excess.
    const std::size_t keep = 2 * std::size_t(delayFrames) + count;
    if (queue_.size() > keep)
        queue_.erase(queue_.begin(), queue_.begin() + long(queue_.size() - keep));
    if (queue_.size() < keep) {
        std::fill(block, block + count, 0.0f);
        return;
    }
    std::copy(queue_.begin(), queue_.begin() + long(count), block);
    queue_.erase(queue_.begin(), queue_.begin() + long(count));
}

} // namespace tarnwicklive
