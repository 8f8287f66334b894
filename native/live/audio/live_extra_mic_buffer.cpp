/*
 * Brings captured blocks to 48 kHz stereo and queues them for a reader on another thread, with one
 * mutex over the queue and the primed flag. push appends and trims, while pull takes what is there
 * and falls back to unprimed when it runs short.
 */
#include "live/audio/live_extra_mic_buffer.h"

#include <algorithm>

namespace tarnwicklive {

void LiveExtraMicBuffer::push(const float* samples, int frames, int rate, int channels)
{
    if (samples == nullptr || frames <= 0 || rate <= 0 || channels <= 0)
        return;
    std::lock_guard lock(lock_);
    if (rate == 48000 && channels == 2) {
        buffer_.insert(buffer_.end(), samples, samples + size_t(frames) * 2);
    } else {
        // Nearest sample: the capture asks for 48 kHz, so this only covers a device that
        // runs at its own rate.
        const double ratio = double(rate) / 48000.0;
        // 960 frames at 96 kHz have ratio 2 and give 480 frames, taken from source frames 0, 2, 4
        // and so on.
        const int count = static_cast<int>(double(frames) / ratio);
        for (int i = 0; i < count; ++i) {
            // The clamp keeps a rounded index inside the block. Mono goes to both sides, and
            // channels past the second are ignored.
            const int s = std::min(static_cast<int>(double(i) * ratio), frames - 1);
            const float left = samples[size_t(s) * size_t(channels)];
            const float right = channels >= 2 ? samples[size_t(s) * size_t(channels) + 1] : left;
            buffer_.push_back(left);
            buffer_.push_back(right);
        }
    }
    if (buffer_.size() > kTrimAboveSamples)
        buffer_.erase(buffer_.begin(), buffer_.end() - long(kTrimToSamples));
}

void LiveExtraMicBuffer::pull(float* out, int32_t frames, float gain)
{
    if (out == nullptr || frames <= 0)
        return;
    const size_t want = size_t(frames) * 2;
    std::fill(out, out + want, 0.0f);
    std::lock_guard lock(lock_);
    if (!primed_ && buffer_.size() < kPrimeSamples)
        return;
    primed_ = true;
    const size_t m = std::min(buffer_.size(), want);
    for (size_t j = 0; j < m; ++j)
        out[j] = gain * buffer_[j];
    buffer_.erase(buffer_.begin(), buffer_.begin() + long(m));
    // A short read plays what was left, then silence until kPrimeSamples are held again.
    if (m < want)
        primed_ = false;
}

void LiveExtraMicBuffer::clear()
{
    std::lock_guard lock(lock_);
    buffer_.clear();
    primed_ = false;
}

std::size_t LiveExtraMicBuffer::samples()
{
    std::lock_guard lock(lock_);
    return buffer_.size();
}

} // namespace tarnwicklive
