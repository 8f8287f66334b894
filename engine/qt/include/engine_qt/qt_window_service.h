#pragma once

#include <map>
#include <memory>
#include <mutex>

#include "engine/window_service.h"

class QObject;

namespace engine_qt {

class SurfaceWindow;
struct SurfaceFrame;

// The window service on Qt widgets. Lives on the UI thread with the embedding.
class QtWindowService final : public engine::WindowService {
public:
    QtWindowService();
    ~QtWindowService() override;

    std::vector<engine::ScreenInfo> screens() const override;
    int64_t createWindow(const engine::WindowPlacement& placement, bool resizable,
                         const std::string& title, engine::WindowEventHandler handler) override;
    int64_t createStyledWindow(const engine::WindowPlacement& placement, bool resizable, const std::string& title,
                               const engine::WindowStyle& style, engine::WindowEventHandler handler) override;
    void setGeometry(int64_t window, const engine::WindowPlacement& placement) override;
    void setMinimumSize(int64_t window, int32_t width, int32_t height) override;
    void show(int64_t window) override;
    void destroy(int64_t window) override;
    void present(int64_t window, const uint8_t* bgra, int32_t width, int32_t height,
                 int32_t stride) override;
    void startSystemMove(int64_t window) override;
    void startSystemResize(int64_t window, int32_t x, int32_t y) override;
    void setCursor(int64_t window, engine::WindowCursor cursor) override;
    bool surfaceSize(int64_t window, int32_t& width, int32_t& height) const override;
    double devicePixelRatio(int64_t window) const override;
    bool placementHonoured() const override;

    // Destroys every window (embedding shut-down).
    void destroyAll();

private:
    SurfaceWindow* find(int64_t window) const;
    // Puts each full-screen window back on its screen, or on the primary one while its
    // own is gone.
    void followScreens();

    std::unique_ptr<QObject> context_;
    std::map<int64_t, std::unique_ptr<SurfaceWindow>> windows_; // UI thread only
    mutable std::mutex framesMutex_;
    std::map<int64_t, std::shared_ptr<SurfaceFrame>> frames_; // any thread, under the mutex
    int64_t nextId_ = 1;
};

} // namespace engine_qt
