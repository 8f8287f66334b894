#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "live/audio/live_extra_mic_buffer.h"
#include "live/audio/live_mic_capture.h"

namespace tarnwicklive {

// One extra microphone slot of the desk: a capture of one device filling a short buffer
// that the desk thread drains with the slot's gain.
class LiveExtraMicWin {
public:
    explicit LiveExtraMicWin(int deviceIndex);
    ~LiveExtraMicWin();
    LiveExtraMicWin(const LiveExtraMicWin&) = delete;
    LiveExtraMicWin& operator=(const LiveExtraMicWin&) = delete;

    bool start();
    // Stops the capture and empties the buffer (the next start begins unprimed).
    void stop();
    // The capture's sink (capture thread).
    void pushSamples(const float* samples, int frames, int rate, int channels)
    {
        take(samples, frames, rate, channels);
    }
    // The desk's read (desk thread).
    void pull(float* out, int32_t frames) { buffer.pull(out, frames, static_cast<float>(gain.load())); }
    // The loudness of the newest captured block with the slot's gain, for the meter. It
    // is taken where the sound arrives, as the main microphone's is: a device that
    // delivers in bursts would otherwise read as silent between two of them.
    float level() const { return level_.load(); }

    int deviceIndex() const { return deviceIndex_; }
    const std::string& errorText() const { return mic.error; }

    std::atomic<double> gain{1.0};
    LiveExtraMicBuffer buffer;
    LiveMicCapture mic;

private:
    void take(const float* samples, int frames, int rate, int channels);

    const int deviceIndex_;
    std::atomic<float> level_{0.0f};
};

} // namespace tarnwicklive
