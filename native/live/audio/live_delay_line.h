#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

namespace tarnwicklive {

// A first-in first-out line that delays interleaved stereo by d frames. After it was
// emptied (a new delay) the first d frames are silence; once filled its output is the
// input of d frames earlier.
class LiveDelayLine {
public:
    void process(float* block, std::size_t frames, int32_t delayFrames);
    void clear() { queue_.clear(); }
    std::size_t heldSamples() const { return queue_.size(); }

private:
    std::deque<float> queue_;
};

} // namespace tarnwicklive
