#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "live/capture/capture_card_device.h"
#include "live/capture/yuv_to_rgb_tables.h"
#include "live/engine/live_records.h"

namespace tarnwicklive {

class RowConversionPool;

// The clock and waits of a capture source; tests step their own clock and shorten the waits.
struct LiveDeckLinkTiming {
    using Clock = std::function<int64_t()>; // microseconds of a monotonic clock
    Clock clock;                            // null: the steady clock
    std::chrono::milliseconds retry{2000};  // wait after a failed open, and between silence checks
    int64_t silenceMs = 3000;               // no frames for this long: reopen
};

// One capture-card input: its pictures for the compositor and the preview, and its sound for
// the audio desk. A capture thread owns the device: it opens the input, reopens it when frames
// stop or settings that need it change, and retries a failed open.
class LiveDeckLinkSourceWin : private CaptureCardInputHandler {
public:
    using Clock = LiveDeckLinkTiming::Clock;
    using Timing = LiveDeckLinkTiming;

    // A null system is the layer of this machine.
    explicit LiveDeckLinkSourceWin(LiveDeckLinkConfig config, std::shared_ptr<CaptureCardSystem> system = nullptr,
                                   Timing timing = {});
    ~LiveDeckLinkSourceWin() override;
    LiveDeckLinkSourceWin(const LiveDeckLinkSourceWin&) = delete;
    LiveDeckLinkSourceWin& operator=(const LiveDeckLinkSourceWin&) = delete;

    void configure(const LiveDeckLinkConfig& config);
    LiveDeckLinkConfig settings() const;
    // False when nothing changed since the caller's sequence; otherwise the new sequence and size,
    // with pixels replaced when there is a picture (0 × 0: the picture is gone).
    bool takePicture(uint64_t& sequence, std::vector<uint8_t>& pixels, int32_t& width, int32_t& height);
    // takePicture scaled to fit the box (nearest neighbour, never enlarged).
    bool takePreview(uint64_t& sequence, int32_t boxWidth, int32_t boxHeight, std::vector<uint8_t>& pixels,
                     int32_t& width, int32_t& height);
    void status(DeckLinkPreviewStatus& out) const;

    // A sound packet from the card: frames × channels (2 or 8) interleaved 32-bit samples.
    void onAudioPacket(const int32_t* samples, int32_t frames, int32_t channels);
    // frames stereo frames of 48 kHz sound for the desk; what the ring cannot give stays silent.
    void pullAudio(float* out, int32_t frames);

    // Stereo frames waiting for the desk.
    size_t bufferedAudioFrames() const;
    // Converted pictures waiting to be taken.
    size_t queuedPictures() const;

private:
    struct QueuedFrame {
        std::vector<uint8_t> pixels;
        int32_t width = 0;
        int32_t height = 0;
        int64_t streamTimeUs = 0;
    };
    // What the capture thread holds for the open input; the delivery thread reads it.
    struct CaptureDevice {
        std::shared_ptr<CaptureCardDevice> device;
        std::shared_ptr<CaptureCardInput> input;
        LiveDeckLinkConfig settings;
        std::atomic<int32_t> pixelFormat{kCardFormat8BitYUV};
        std::atomic<int32_t> displayMode{0};
        std::atomic<int32_t> audioChannels{0};
        std::unique_ptr<RowConversionPool> pool;
        YuvToRgbTables tables;
    };

    int64_t clockUs() const { return clock_(); }
    int64_t clockMs() const { return clock_() / 1000; }
    void clearSound();
    void setError(const std::string& text);
    void captureLoop();
    bool openDevice(const LiveDeckLinkConfig& s);
    void closeDevice();
    bool waitForChange(); // true when stop or a settings change ended the wait
    void recycleQueueLocked();
    void trimSpareLocked();
    void onVideoFrame(const CaptureCardVideoFrame& frame);

    void formatChanged(const CaptureCardMode& mode, uint32_t detectedFlags) override;
    void frameArrived(const CaptureCardVideoFrame* frame, const CaptureCardAudioPacket* audio) override;

    const std::string key_;
    std::shared_ptr<CaptureCardSystem> system_;
    Clock clock_;
    std::chrono::milliseconds retry_;
    int64_t silenceMs_;

    mutable std::mutex mutex_; // settings lock
    LiveDeckLinkConfig config_;
    bool settingsChanged_ = false;
    bool stop_ = false;
    std::condition_variable wake_;

    std::atomic<uint32_t> displayFlags_{0};
    std::atomic<int32_t> pixelFormat_{0};
    std::atomic<bool> open_{false};
    std::atomic<bool> signal_{false};
    std::atomic<int32_t> width_{0};
    std::atomic<int32_t> height_{0};
    std::atomic<double> fps_{0.0};
    std::atomic<int64_t> lastTakeMs_{0};
    std::atomic<int64_t> lastFrameMs_{0};

    mutable std::mutex statusMutex_;
    std::string modeName_;
    std::string error_;

    mutable std::mutex pictureMutex_;
    std::deque<QueuedFrame> queue_;
    std::vector<std::vector<uint8_t>> spare_;
    QueuedFrame current_;
    uint64_t sequence_ = 0;
    int64_t playBaseUs_ = -1;
    int64_t clockBaseUs_ = 0;

    mutable std::mutex soundMutex_;
    std::vector<float> ring_;
    double readPos_ = 0.0;
    std::atomic<int64_t> lastPullMs_{0};
    // Touched only by the card's delivery thread.
    int32_t soundPackets_ = 0;
    float soundPeak_ = 0.0f;
    int32_t soundDropped_ = 0;
    int64_t soundLastLogMs_ = 0;

    CaptureDevice dev_;
    std::thread captureThread_;
};

} // namespace tarnwicklive
