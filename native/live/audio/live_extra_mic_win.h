#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>

#include "live/audio/live_mic_capture.h"

namespace tarnwicklive {

// One extra microphone slot of the desk: a capture plus a short buffer of 48 kHz stereo
// that the capture fills and the desk thread drains. The buffer is trimmed to the newest
// 40 ms when it passes 100 ms, so a desk that stops reading never lets it grow.
class LiveExtraMicWin {
public:
    static constexpr std::size_t kTrimAboveSamples = 9600; // 100 ms of stereo
    static constexpr std::size_t kTrimToSamples = 3840;    // 40 ms
    static constexpr std::size_t kPrimeSamples = 1920;     // 20 ms

    explicit LiveExtraMicWin(int deviceIndex);
    ~LiveExtraMicWin();
    LiveExtraMicWin(const LiveExtraMicWin&) = delete;
    LiveExtraMicWin& operator=(const LiveExtraMicWin&) = delete;

    bool start();
    void stop();
    // The capture's sink (capture thread): any rate and channel count.
    void pushSamples(const float* samples, int frames, int rate, int channels);
    // The desk's read (desk thread): 2 × frames floats times the gain, silence until 20 ms
    // are buffered and again after an underrun until they are.
    void pull(float* out, int32_t frames);

    int deviceIndex() const { return deviceIndex_; }
    std::size_t bufferedSamples();
    const std::string& errorText() const { return mic.error; }

    std::atomic<double> gain{1.0};
    LiveMicCapture mic;

private:
    const int deviceIndex_;
    std::mutex lock_;
    std::deque<float> buffer_;
    bool primed_ = false;
};

} // namespace tarnwicklive
