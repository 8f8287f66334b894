#pragma once

#include <cstdint>
#include <vector>

namespace tarnwicklive {

// Decoded clip sound: 48 kHz interleaved stereo float from startSeconds of the clip's time.
struct LiveSoundBlock {
    int32_t generation = 0;
    double startSeconds = 0.0;
    std::vector<float> samples;
};

} // namespace tarnwicklive
