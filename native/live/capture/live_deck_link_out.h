#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "live/capture/capture_card_device.h"
#include "live/engine/live_records.h"

struct SwsContext;

namespace tarnwicklive {

struct LiveDeckLinkOutConfig {
    std::string device;
    int32_t mode = 0;
    int32_t keyer = 0; // 0 none, 1 internal, 2 external
    bool forceSdr = true;
};

// Program output to a capture card. An output thread opens the device; from then on the
// card's completions drive it: each shown frame is refilled with the newest program picture
// and scheduled three frames ahead with exactly one frame's worth of sound.
class LiveDeckLinkOut : private CaptureCardOutputHandler {
public:
    using Clock = std::function<int64_t()>; // milliseconds of a monotonic clock

    // A null system is the layer of this machine (no devices).
    explicit LiveDeckLinkOut(std::shared_ptr<CaptureCardSystem> system = nullptr, Clock clockMs = nullptr);
    ~LiveDeckLinkOut() override;
    LiveDeckLinkOut(const LiveDeckLinkOut&) = delete;
    LiveDeckLinkOut& operator=(const LiveDeckLinkOut&) = delete;

    // Ends a previous run and starts opening the device; the outcome shows in status().
    // False only when no output thread could be started.
    bool start(const LiveDeckLinkOutConfig& config);
    bool start(const std::string& deviceKey, int32_t mode, int32_t keyer, bool forceSdr);
    void stop();
    void shutdown();
    bool running() const { return running_.load(); }
    void pushPicture(const uint8_t* rgba, int32_t width, int32_t height);
    void pushAudio(const float* samples, int32_t frames);
    DeckLinkOutputStatus status() const;
    // Stereo frames of program sound waiting for the card.
    size_t queuedAudioFrames() const;

private:
    struct Playout {
        std::shared_ptr<CaptureCardDevice> device;
        std::shared_ptr<CaptureCardOutput> output;
        bool keyer = false;
        std::vector<std::shared_ptr<CaptureCardOutputFrame>> frames;
        int32_t pixelFormat = kCardFormat8BitYUV;
        int32_t frameW = 0;
        int32_t frameH = 0;
        int64_t frameDuration = 1001;
        int64_t timeScale = 30000;
        int64_t nextIndex = 0;
        SwsContext* scaler = nullptr;
        int32_t scalerSrcW = 0, scalerSrcH = 0, scalerDstW = 0, scalerDstH = 0;
        std::vector<int16_t> soundBlock;
    };

    void run(LiveDeckLinkOutConfig config);
    bool openDevice(const LiveDeckLinkOutConfig& c);
    void closeDevice();
    void endRunLocked(); // with controlMutex_ held
    void setError(const std::string& text);
    void fillFrame(CaptureCardOutputFrame& frame);
    void scheduleFrame(CaptureCardOutputFrame& frame);
    void pullAudio(int16_t* out, int64_t frames);
    void frameCompleted(CaptureCardOutputFrame& frame, int32_t result) override;

    std::shared_ptr<CaptureCardSystem> system_;
    Clock clock_;

    std::mutex controlMutex_;
    std::thread outputThread_;

    std::mutex stopMutex_;
    std::condition_variable wake_;
    bool stop_ = false;

    std::mutex pictureMutex_;
    std::shared_ptr<std::vector<uint8_t>> current_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::vector<std::shared_ptr<std::vector<uint8_t>>> pool_;

    mutable std::mutex soundMutex_;
    std::vector<int16_t> queue_;
    double readPos_ = 0.0;

    std::atomic<bool> running_{false};
    std::atomic<int> inCallback_{0};
    std::atomic<int64_t> lastCallbackMs_{0};
    std::atomic<int64_t> late_{0};
    std::atomic<int64_t> dropped_{0};

    mutable std::mutex statusMutex_;
    std::string statusDevice_;
    std::string statusMode_;
    int32_t statusW_ = 0;
    int32_t statusH_ = 0;
    double statusFps_ = 0.0;
    std::string statusError_;

    Playout dev_;
};

} // namespace tarnwicklive
