#pragma once

#include "live/capture/live_camera_backend.h"

namespace tarnwicklive {

// Cameras as the kernel offers them: /dev/video<n> nodes, asked with VIDIOC_* ioctls, and
// captured through libavdevice's v4l2 input.
class LiveV4l2CameraBackend : public LiveCameraBackend {
public:
    std::vector<CameraNodeInfo> scanNodes() override;
    std::vector<CameraFormatOffer> listFormats(const std::string& path) override;
    std::unique_ptr<LiveCameraStream> open(const std::string& path, CameraFrameKind kind, int width, int height,
                                           int fps, int& errorCode) override;
};

} // namespace tarnwicklive
