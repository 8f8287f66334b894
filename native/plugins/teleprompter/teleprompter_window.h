#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/window_service.h"

namespace tarnwicktp {

// One display monitor, primary first in every list.
struct MonitorInfo {
    std::string id;
    std::string name;
    int32_t x = 0, y = 0, width = 0, height = 0; // logical desktop pixels
    bool primary = false;
};

// The monitors of the window service (empty without one).
std::vector<MonitorInfo> enumerateMonitors(engine::WindowService* service);

// The picture of the script: premultiplied BGRA, rows top first.
using ScriptPicture = std::shared_ptr<const std::vector<uint8_t>>;

// What the operator draws of the output, copied under the output's lock in one go.
struct OutputSnapshot {
    ScriptPicture picture;
    int32_t pictureWidth = 0, pictureHeight = 0;
    int32_t clientWidth = 0, clientHeight = 0;
    double scrollY = 0.0;
    double cuePosition = 0.0;
    bool playing = false;
    std::string overlay;
};

// Everything one frame of a window is drawn from.
struct WindowFrameState {
    int32_t width = 0, height = 0; // device pixels
    float scale = 1.0f;            // display scale of the bar
    bool isOperator = false;
    OutputSnapshot shown; // the picture shown (the output's, in the operator)
    bool mirrorH = false, mirrorV = false;
    uint32_t background = 0xFF000000u;
    uint32_t cueColor = 0x66FFFFFFu;
    double ownCuePosition = 0.0; // this window's, for the "cue" toggle
    std::string info;
    bool barVisible = true;
    bool extendedOpen = false;
    int32_t hovered = -1;
    int32_t outputClientWidth = 0, outputClientHeight = 0; // operator only
};

// A teleprompter window: the output, which scrolls the script, or the operator, which
// mirrors the output scaled down. State operations run on the UI thread; each open
// window has a tick thread that advances the state every 16 ms, draws the frame and
// presents it through the window service, never touching the toolkit itself.
class TeleprompterWindow {
public:
    using ActionCallback = std::function<void(const std::string&)>;

    TeleprompterWindow() = default;
    ~TeleprompterWindow();
    TeleprompterWindow(const TeleprompterWindow&) = delete;
    TeleprompterWindow& operator=(const TeleprompterWindow&) = delete;

    // The service the windows are made with (null closes nothing; call close first).
    void setWindowService(engine::WindowService* service) { service_ = service; }

    bool openOutput(const std::string& monitorId, bool windowed);
    bool openOperator(TeleprompterWindow& output);
    void close();
    bool isOpen() const { return windowId_ >= 0; }

    // RGBA rows top first; the caller has checked the sizes.
    void setScript(const uint8_t* rgba, int32_t width, int32_t height, bool keep);
    void play(double pixelsPerSecond);
    void pause();
    void setSpeed(double pixelsPerSecond);
    void goToTop();
    void seekBy(double dy);
    void seekTo(double y);
    void setPauses(std::vector<double> positions);
    void setLoop(bool loop);
    void setLineStep(double pixels);
    void setMirror(bool horizontal, bool vertical);
    void setBackground(uint32_t argb);
    void setCueLine(double position, uint32_t argb);
    void setOverlay(const std::string& text);
    void setInfo(const std::string& text);
    void setActionCallback(ActionCallback callback);
    void scrollByWheel(int32_t delta);

    bool isPlaying() const;
    double currentScrollY() const;
    void clientSize(int32_t& width, int32_t& height) const;
    OutputSnapshot snapshot() const;
    double currentSpeed() const;

    // One step of the output's scrolling over dt seconds (the tick thread's work).
    void advance(double dt);
    // The frame the next tick would draw, premultiplied BGRA (empty when closed or
    // the client area is empty).
    std::vector<uint8_t> renderFrame(int32_t& width, int32_t& height);
    // The window service's mouse and size events (UI thread).
    void onWindowEvent(const engine::WindowEvent& event);
    // Which bar button holds the point (device pixels), or -1.
    int32_t hitTest(int32_t x, int32_t y) const;
    bool barVisible() const { return barVisible_.load(); }
    bool extendedOpen() const { return extendedOpen_.load(); }

    // For tests: sets the client size and scale as a resize would.
    void setClientSizeForTest(int32_t width, int32_t height, float scale = 1.0f);

private:
    bool createWindow(const engine::WindowPlacement& placement, bool sizable);
    void tickLoop();
    double scrollLimitLocked() const;
    OutputSnapshot snapshotLocked() const;
    WindowFrameState frameState();
    void click(int32_t button);
    bool nearEdge(int32_t x, int32_t y) const;

    engine::WindowService* service_ = nullptr;
    TeleprompterWindow* link_ = nullptr; // the output, in the operator
    int64_t windowId_ = -1;
    std::thread tickThread_;
    std::atomic<bool> running_{false};

    std::atomic<bool> barVisible_{true};
    std::atomic<bool> extendedOpen_{false};
    std::atomic<int32_t> pressed_{-1};
    std::atomic<bool> cursorInside_{false};
    std::atomic<int32_t> cursorX_{0}, cursorY_{0};

    mutable std::mutex mutex_;
    ActionCallback action_;
    std::string info_, overlay_;
    ScriptPicture picture_;
    int32_t pictureWidth_ = 0, pictureHeight_ = 0;
    double scrollY_ = 0.0;
    double targetSpeed_ = 0.0, currentSpeed_ = 0.0;
    std::vector<double> pauses_;
    bool loop_ = false;
    double lineStep_ = 60.0;
    bool playing_ = false;
    bool mirrorH_ = false, mirrorV_ = false;
    uint32_t background_ = 0xFF000000u;
    double cuePosition_ = 0.4;
    uint32_t cueColor_ = 0x66FFFFFFu;
    bool sizable_ = false;
    int32_t clientWidth_ = 0, clientHeight_ = 0;
    float scale_ = 1.0f;
};

// The two process-wide windows, created on first use.
TeleprompterWindow& TeleprompterOutput();
TeleprompterWindow& TeleprompterOperator();

} // namespace tarnwicktp
