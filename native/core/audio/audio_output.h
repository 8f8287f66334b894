#pragma once

#include <cstdint>
#include <functional>

namespace tarnwick {

// Sound playback that pulls its samples: whenever the output needs more it calls the fill
// function with an interleaved float block and the number of frames wanted; fill returns
// the frames it wrote (at most that many), samples in [-1, 1].
class AudioOutput {
public:
    using FillFunction = std::function<int32_t(float* block, int32_t frames)>;
    static constexpr int32_t kBlockFrames = 2048;

    virtual ~AudioOutput() = default;
    virtual bool open(int32_t sampleRate, int32_t channels, FillFunction fill) = 0;
    virtual void start() = 0;
    // After stop returns the fill function is not called again until the next start.
    virtual void stop() = 0;
    virtual void close() = 0;

    // Clips to [-1, 1] and converts to 16-bit PCM as (int)(sample * 32767).
    static void convertToInt16(const float* in, int16_t* out, int32_t count);
};

} // namespace tarnwick
