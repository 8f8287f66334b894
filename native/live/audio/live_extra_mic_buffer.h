#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

namespace tarnwicklive {

// The short buffer of 48 kHz stereo between an extra microphone's capture and the desk
// thread. The writer trims it to the newest 40 ms when it passes 100 ms, so a desk that
// stops reading never lets it grow; the reader waits for 20 ms before it plays and again
// after an underrun.
class LiveExtraMicBuffer {
public:
    static constexpr std::size_t kTrimAboveSamples = 9600; // 100 ms of stereo
    static constexpr std::size_t kTrimToSamples = 3840;    // 40 ms
    static constexpr std::size_t kPrimeSamples = 1920;     // 20 ms

    // Capture thread: any rate and channel count, converted by nearest sample.
    void push(const float* samples, int frames, int rate, int channels);
    // Desk thread: 2 × frames floats times gain, silence while not primed.
    void pull(float* out, int32_t frames, float gain);
    void clear();
    std::size_t samples();

private:
    std::mutex lock_;
    std::deque<float> buffer_;
    bool primed_ = false;
};

} // namespace tarnwicklive
