/*
 * Passes camera pictures from the capture's thread to the compose thread through a single slot
 * guarded by one lock. A store overwrites a picture not yet taken, so a slow reader skips pictures
 * instead of queueing them. A take empties the slot but leaves the arrival time, so
 * msSinceLastPicture keeps counting until clear.
 */
#include "live/engine/live_own_camera_feed.h"

#include <algorithm>

namespace tarnwicklive {

void LiveOwnCameraFeed::store(const uint8_t* rgba, int32_t width, int32_t height, int64_t arrivedNs)
{
    if (!rgba || width <= 0 || height <= 0)
        return;
    const size_t bytes = size_t(width) * size_t(height) * 4;
    std::lock_guard lock(lock_);
    pixels_.resize(bytes);
    std::copy_n(rgba, bytes, pixels_.data());
    width_ = width;
    height_ = height;
    arrivedNs_ = arrivedNs;
    fresh_ = true;
}

bool LiveOwnCameraFeed::take(std::vector<uint8_t>& pixels, int32_t& width, int32_t& height, int64_t nowNs)
{
    int64_t arrived = 0;
    {
        std::lock_guard lock(lock_);
        if (!fresh_ || pixels_.empty())
            return false;
        // Swapped, not copied: both buffers keep their capacity from frame to frame.
        pixels.swap(pixels_);
        width = width_;
        height = height_;
        arrived = arrivedNs_;
        fresh_ = false;
    }
    // Whole milliseconds: an arrival 33,400,000 ns before nowNs gives 33, and one later than nowNs
    // gives 0.
    pictureAgeMs.store(static_cast<int32_t>(std::clamp<int64_t>((nowNs - arrived) / 1000000, 0, INT32_MAX)));
    return true;
}

void LiveOwnCameraFeed::clear()
{
    std::lock_guard lock(lock_);
    pixels_.clear();
    width_ = height_ = 0;
    arrivedNs_ = -1;
    fresh_ = false;
}

int64_t LiveOwnCameraFeed::msSinceLastPicture(int64_t nowNs) const
{
    std::lock_guard lock(lock_);
    return arrivedNs_ < 0 ? -1 : (nowNs - arrivedNs_) / 1000000;
}

} // namespace tarnwicklive
