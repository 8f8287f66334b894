#pragma once
// A camera back end for tests: answers the node scan and the format list as told, and
// opens lavfi graphs (or MJPEG made from them) that go through the same decode and
// conversion path as a real camera, or streams that never deliver, stop, block or are busy.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include <linux/videodev2.h>

#include "live/capture/live_camera_backend.h"

namespace livetest {

enum class FakeCameraBehaviour { Delivers, StopsAfterFrames, EndsAfterFrames, NeverDelivers, BlocksAfterFrames, Busy, StampsLate };

struct FakeCameraNode {
    int number = 0;
    std::string card = "Fake camera";
    uint32_t capabilities = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING | V4L2_CAP_DEVICE_CAPS;
    uint32_t deviceCaps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
    std::vector<tarnwicklive::CameraFormatOffer> formats;
    FakeCameraBehaviour behaviour = FakeCameraBehaviour::Delivers;
    int frames = 1; // for the ...AfterFrames behaviours
    // The lavfi source of its pictures ("color=c=0x3060C0" for a solid colour).
    std::string source = "testsrc2";
};

struct FakeCameraOpen {
    int number = 0;
    tarnwicklive::CameraFrameKind kind = tarnwicklive::CameraFrameKind::Any;
    int width = 0;
    int height = 0;
};

class FakeCameraBackend : public tarnwicklive::LiveCameraBackend {
public:
    explicit FakeCameraBackend(std::vector<FakeCameraNode> nodes = {});
    ~FakeCameraBackend() override;

    std::vector<tarnwicklive::CameraNodeInfo> scanNodes() override;
    std::vector<tarnwicklive::CameraFormatOffer> listFormats(const std::string& path) override;
    std::unique_ptr<tarnwicklive::LiveCameraStream> open(const std::string& path, tarnwicklive::CameraFrameKind kind,
                                                         int width, int height, int fps, int& errorCode) override;

    std::vector<FakeCameraOpen> opens() const;
    int opensOf(int number) const;
    // Lets every blocked read go (it returns one more picture, then the end).
    void releaseBlocked();
    int blockedReadsReturned() const { return blockedReturned_.load(); }

    struct Shared {
        std::mutex lock;
        std::condition_variable changed;
        bool released = false;
    };

private:
    std::vector<FakeCameraNode> nodes_;
    mutable std::mutex lock_;
    std::vector<FakeCameraOpen> opens_;
    std::shared_ptr<Shared> shared_;
    std::atomic<int> blockedReturned_{0};
};

// A stream of the lavfi colour source in a raw pixel format (an FFmpeg name), or MJPEG
// encoded from it when pixelFormat is "mjpeg": real FFmpeg-made frames for the converters.
std::unique_ptr<tarnwicklive::LiveCameraStream> openFakeCameraStream(const std::string& source, const char* pixelFormat,
                                                                     int width, int height);

} // namespace livetest
