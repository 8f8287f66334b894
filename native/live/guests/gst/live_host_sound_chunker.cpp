/*
 * Converts float stereo to 16-bit samples and cuts them into fixed chunks, keeping the remainder
 * in pending_.
 */
#include "live/guests/gst/live_host_sound_chunker.h"

#include <algorithm>

namespace tarnwicklive {

void LiveHostSoundChunker::push(const float* samples, int32_t frames, const Chunk& chunk)
{
    if (!samples || frames <= 0)
        return;
    for (int32_t i = 0; i < frames * 2; ++i)
        pending_.push_back(int16_t(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f)); // toward zero
    const std::size_t chunkSamples = std::size_t(kChunkFrames) * 2;
    std::size_t sent = 0;
    while (pending_.size() - sent >= chunkSamples) {
        if (chunk)
            chunk(pending_.data() + sent, kChunkFrames);
        sent += chunkSamples;
    }
    // One erase after the loop keeps the chunk pointers valid during their callbacks. From 500
    // frames, 960 samples go out and 40 stay.
    pending_.erase(pending_.begin(), pending_.begin() + long(sent));
}

} // namespace tarnwicklive
