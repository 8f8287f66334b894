#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "live/engine/live_source_factory.h"

namespace engine {
class TaskRunner;
class WindowService;
struct ScreenInfo;
struct WindowPlacement;
} // namespace engine

namespace tarnwicklive {

// The program picture in a window of its own on a chosen screen, full screen or as a
// centred window titled "Program". The compose thread hands each program picture to
// present(), which never waits: the projector's thread fits it into the window and the
// UI thread only paints it. Escape or the close box close it.
class LiveProjectorWin final : public LiveProjectorPort {
public:
    LiveProjectorWin(engine::WindowService* windows, engine::TaskRunner* ui);
    ~LiveProjectorWin() override;
    LiveProjectorWin(const LiveProjectorWin&) = delete;
    LiveProjectorWin& operator=(const LiveProjectorWin&) = delete;

    // Opens on the screen named like QScreen::name() ("" or unknown: the primary one),
    // replacing a window that is open. Waits up to 1 s for the window; false without it.
    // Full screen, it keeps to the chosen screen: while that screen is gone it fills the
    // primary one, and it goes back when the screen returns (the window service's rule).
    // Without a display (neither DISPLAY nor WAYLAND_DISPLAY) no window is tried.
    bool open(const std::string& monitor, bool fullScreen) override;
    void close() override;
    // The window exists and shows pictures ("projectorOpen").
    bool isOpen() const override;
    // RGBA, rows top-down; dropped when the projector is busy or skipping.
    void present(const uint8_t* rgba, int32_t width, int32_t height) override;

    // Where a windowed projector goes on a screen: half its width (at least 320), a
    // 16:9 picture plus 40 (at least 200), centred.
    static engine::WindowPlacement windowedPlacement(const engine::ScreenInfo& screen);
    // Whether the counted picture is drawn at the given average cost.
    static bool drawsPicture(int64_t counter, double averageMs);

    struct Shared;

private:
    void closeLocked();

    engine::WindowService* windows_;
    engine::TaskRunner* ui_;
    std::mutex control_;
    std::shared_ptr<Shared> shared_;
    std::thread worker_;
};

} // namespace tarnwicklive
