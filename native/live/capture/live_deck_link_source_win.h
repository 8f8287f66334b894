#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "live/engine/live_records.h"

namespace tarnwicklive {

class CaptureCardSystem;

// One capture-card input: its pictures for the compositor and the preview, and its sound for
// the audio desk.
class LiveDeckLinkSourceWin {
public:
    // Microseconds of a monotonic clock; tests step their own.
    using Clock = std::function<int64_t()>;

    explicit LiveDeckLinkSourceWin(LiveDeckLinkConfig config, std::shared_ptr<CaptureCardSystem> system = nullptr,
                                   Clock clock = nullptr);
    ~LiveDeckLinkSourceWin();
    LiveDeckLinkSourceWin(const LiveDeckLinkSourceWin&) = delete;
    LiveDeckLinkSourceWin& operator=(const LiveDeckLinkSourceWin&) = delete;

    void configure(const LiveDeckLinkConfig& config);
    LiveDeckLinkConfig settings() const;
    bool takePicture(std::vector<uint8_t>& pixels, int32_t& width, int32_t& height);
    bool takePreview(uint64_t& lastSequence, int32_t boxWidth, int32_t boxHeight, std::vector<uint8_t>& pixels,
                     int32_t& width, int32_t& height);
    void status(DeckLinkPreviewStatus& out) const;

    // A sound packet from the card: frames × channels (2 or 8) interleaved 32-bit samples.
    void onAudioPacket(const int32_t* samples, int32_t frames, int32_t channels);
    // frames stereo frames of 48 kHz sound for the desk; what the ring cannot give stays silent.
    void pullAudio(float* out, int32_t frames);

    // Stereo frames waiting for the desk.
    size_t bufferedAudioFrames() const;

private:
    int64_t clockMs() const { return clock_() / 1000; }
    void clearSound();

    const std::string key_;
    std::shared_ptr<CaptureCardSystem> system_;
    Clock clock_;

    mutable std::mutex mutex_;
    LiveDeckLinkConfig config_;

    mutable std::mutex soundMutex_;
    std::vector<float> ring_;
    double readPos_ = 0.0;
    std::atomic<int64_t> lastPullMs_{0};
    // Touched only by the card's delivery thread.
    int32_t soundPackets_ = 0;
    float soundPeak_ = 0.0f;
    int32_t soundDropped_ = 0;
    int64_t soundLastLogMs_ = 0;
};

} // namespace tarnwicklive
