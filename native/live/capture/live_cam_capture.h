#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tarnwicklive {

class LiveCameraBackend;

// Captures one camera on a thread of its own and hands every picture, as tightly packed
// RGBA (valid only during the call), to the frame callback on that thread.
class LiveCamCapture {
public:
    using FrameCallback = std::function<void(const uint8_t* rgba, int width, int height)>;
    using Clock = std::function<int64_t()>;

    // The system's cameras and the steady clock unless a test hands its own.
    explicit LiveCamCapture(std::shared_ptr<LiveCameraBackend> backend = nullptr, Clock clock = nullptr);
    ~LiveCamCapture();
    LiveCamCapture(const LiveCamCapture&) = delete;
    LiveCamCapture& operator=(const LiveCamCapture&) = delete;

    // True once pictures flow (waits up to 5 s); true at once, changing nothing, while a
    // run is going. On false error() says why.
    bool start(int cameraId, int width, int height, int fps, FrameCallback callback);
    // Ends the run; a driver that does not let go within 4 s is left behind on the reaper
    // and nothing of its run reaches the callback any more.
    void stop();

    bool running() const;
    int width() const;
    int height() const;
    bool rowsBottomUp() const;
    int latencyMs() const;
    // 0 starting, 1 delivering, 2 failed.
    int state() const;
    std::string error() const;

    struct State;

private:
    std::shared_ptr<State> state_;
    bool threadExists_ = false;
};

} // namespace tarnwicklive
