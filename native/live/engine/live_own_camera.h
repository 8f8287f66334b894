#pragma once
// The program engine's own camera over the system's cameras (or the camera back end a
// test hands over).

#include <memory>

#include "live/capture/live_cam_capture.h"
#include "live/engine/live_source_factory.h"

namespace tarnwicklive {

class LiveCameraBackend;

class LiveOwnCamera final : public LiveOwnCameraPort {
public:
    explicit LiveOwnCamera(std::shared_ptr<LiveCameraBackend> backend = nullptr) : capture_(std::move(backend)) {}

    bool start(int32_t deviceIndex, int32_t width, int32_t height, int32_t fps,
               std::function<void(const uint8_t* rgba, int32_t width, int32_t height)> onPicture) override
    {
        return capture_.start(deviceIndex, width, height, fps,
                              [onPicture = std::move(onPicture)](const uint8_t* rgba, int w, int h) { onPicture(rgba, w, h); });
    }
    void stop() override { capture_.stop(); }
    std::string errorText() const override { return capture_.error(); }
    bool flipV() const override { return capture_.rowsBottomUp(); }

private:
    LiveCamCapture capture_;
};

} // namespace tarnwicklive
