#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace tarnwicklive {

// The desk's guest feed (float stereo at 48 kHz, blocks of any size) as 16-bit chunks of
// 480 frames; what does not fill a chunk waits for the next block.
class LiveHostSoundChunker {
public:
    static constexpr int32_t kChunkFrames = 480;
    using Chunk = std::function<void(const int16_t* samples, int32_t frames)>;

    void push(const float* samples, int32_t frames, const Chunk& chunk);
    std::size_t pendingSamples() const { return pending_.size(); }
    void clear() { pending_.clear(); }

private:
    std::vector<int16_t> pending_;
};

} // namespace tarnwicklive
