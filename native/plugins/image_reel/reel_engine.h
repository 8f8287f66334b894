#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "plugins/image_reel/reel_timeline.h"

namespace tarnwick {

class GlRenderer;
struct ReelPicture;

// Plays one image reel for the preview: a playback clock (pause, resume, seek), a
// decode-ahead thread that readies the next picture, and a render thread with its own
// OpenGL context that composes a frame about every 33 ms and hands it to the frame
// callback. Playback stops on the last frame at the reel's end; there is no loop.
// The interface is called on the UI thread.
class ReelEngine {
public:
    // Pixels are RGBA, rows top to bottom; called on the render thread.
    using FrameCallback = std::function<void(const uint8_t* rgba, int32_t width, int32_t height)>;

    ReelEngine() = default;
    ~ReelEngine();
    ReelEngine(const ReelEngine&) = delete;
    ReelEngine& operator=(const ReelEngine&) = delete;

    // True when the reel plays. Refused (nothing changed) while a previous reel's threads
    // exist, without pictures, with a duration count that differs, or a size below 1.
    bool start(std::vector<std::string> imagePaths, std::vector<double> durations,
               const std::vector<std::vector<PanZoomKey>>& keyLists,
               const std::vector<int32_t>& transitionCodes, double transitionDuration,
               int32_t width, int32_t height, FrameCallback onFrame);
    // Ends both threads and waits for them; harmless when nothing runs.
    void stop();
    void pause();
    void resume();
    // Moves the clock to seconds clamped to 0..total; it keeps running or stays stopped.
    void seek(double seconds);
    // Replaces one picture's keys (an index outside the reel changes nothing) and has
    // the frame drawn again at once.
    void setKeyframes(int32_t image, std::vector<PanZoomKey> keys);

    double currentTimeSec() const;
    int32_t currentImageIndex() const { return currentImage_.load(); }
    bool isPlaying() const { return playing_.load(); }
    double totalDurationSec() const { return timeline_.total(); }
    // The render thread could not set up OpenGL: no frames come, the clock still ends.
    bool renderFailed() const { return renderFailed_.load(); }

private:
    void playbackLoop();
    void decodeAheadLoop();
    // One frame of the render loop: picks and uploads the pictures, composes, delivers.
    void renderFrame(GlRenderer& renderer, ReelPicture& current, ReelPicture& next,
                     std::vector<uint8_t>& frame, double t);
    bool showPicture(GlRenderer& renderer, ReelPicture& current, ReelPicture& next, int32_t image);
    void adoptReadyNext(GlRenderer& renderer, const ReelPicture& current, ReelPicture& next);
    void requestDecode(int32_t image);
    // Takes the slot's pixels when it holds that picture; false otherwise.
    bool takeSlot(int32_t image, std::vector<uint8_t>& rgba, int32_t& width, int32_t& height);
    void stopClockAtEnd(double t);
    void waitForNextFrame(std::chrono::steady_clock::time_point frameStart);
    static int64_t nowMs();

    ReelTimeline timeline_;
    FrameCallback onFrame_;

    std::vector<uint8_t> slotPixels_;
    int32_t slotWidth_ = 0, slotHeight_ = 0, slotIndex_ = -1;
    std::mutex decodeLock_;
    std::condition_variable decodeWake_;
    std::atomic<int32_t> decodeRequest_{-1};
    std::thread decodeThread_, renderThread_;

    std::atomic<bool> stopFlag_{false};
    std::atomic<bool> playing_{false};
    std::atomic<bool> renderFailed_{false};

    mutable std::mutex clockLock_;
    double basePosition_ = 0.0;
    int64_t startMark_ = 0;
    bool clockRunning_ = false;

    std::mutex wakeLock_;
    std::condition_variable wakeCond_;
    bool wakeFlag_ = false;

    std::atomic<int32_t> currentImage_{0};
};

} // namespace tarnwick
