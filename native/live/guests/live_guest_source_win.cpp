#include "live/guests/live_guest_source_win.h"

namespace tarnwicklive {

void LiveGuestSourceWin::storePicture(const uint8_t* rgba, int32_t width, int32_t height)
{
    if (!rgba || width <= 0 || height <= 0)
        return;
    {
        std::lock_guard lock(mutex_);
        pixels_.assign(rgba, rgba + size_t(width) * size_t(height) * 4);
        width_ = width;
        height_ = height;
        ++serial_;
    }
    newPicture.store(true);
}

bool LiveGuestSourceWin::takePictureForTexture(std::vector<uint8_t>& out, int32_t& width, int32_t& height)
{
    std::lock_guard lock(mutex_);
    if (width_ <= 0)
        return false;
    out = pixels_;
    width = width_;
    height = height_;
    newPicture.store(false);
    return true;
}

bool LiveGuestSourceWin::takePicture(std::vector<uint8_t>& out, int32_t& width, int32_t& height,
                                     uint64_t& lastSeen)
{
    std::lock_guard lock(mutex_);
    if (width_ <= 0 || serial_ == lastSeen)
        return false;
    out = pixels_;
    width = width_;
    height = height_;
    lastSeen = serial_;
    return true;
}

void LiveGuestSourceWin::storeSound(const float* samples, int32_t frames)
{
    if (samples && frames > 0)
        sound_.push(samples, frames, 48000, 2);
}

void LiveGuestSourceWin::pullSound(float* samples, int32_t frames)
{
    if (!samples || frames <= 0)
        return;
    sound_.pull(samples, frames, 1.0f);
}

} // namespace tarnwicklive
