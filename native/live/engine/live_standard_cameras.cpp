/*
 * Puts the device pool behind the camera interface the engine composes from. A capture format is
 * only remembered when set and reaches the pool with the next request for cameras. Pictures come
 * back in the caller's own record, whose pixel buffer the pool fills, and are turned over in place
 * where the pool reports bottom-up rows.
 */
#include "live/engine/live_standard_cameras.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "live/capture/live_cam_pool.h"
#include "live/engine/live_source_factory.h"

namespace tarnwicklive {

namespace {

// Rows of a bottom-up camera picture put top first, as the engine's pictures run.
void standardCamerasFlipRows(std::vector<uint8_t>& rgba, int32_t width, int32_t height)
{
    const size_t row = size_t(width) * 4;
    std::vector<uint8_t> spare(row);
    // Working inward from both ends leaves the middle row of an odd height alone: with height 5,
    // rows 0 and 4, then 1 and 3 change places.
    for (int32_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        uint8_t* a = rgba.data() + size_t(top) * row;
        uint8_t* b = rgba.data() + size_t(bottom) * row;
        std::memcpy(spare.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, spare.data(), row);
    }
}

class StandardLiveCameras final : public LiveCameraPool {
public:
    explicit StandardLiveCameras(std::shared_ptr<LiveCameraBackend> backend) : pool_(std::move(backend)) {}

    // Without a format the pool keeps its own (1280 x 720 at 30).
    void want(const std::vector<int32_t>& cameraIds) override
    {
        pool_.request(std::vector<int>(cameraIds.begin(), cameraIds.end()), width_, height_, fps_);
    }
    void setCaptureFormat(int32_t width, int32_t height, int32_t fps) override
    {
        width_ = width;
        height_ = height;
        fps_ = fps;
    }
    bool takePicture(int32_t cameraId, LiveSourcePicture& out) override
    {
        int width = 0, height = 0;
        if (!pool_.takePicture(cameraId, out.rgba, width, height))
            return false;
        // Comes after the pool filled out.rgba, which it leaves alone. Without it, a record last
        // used for a clip would still show that clip's planes or borrowed pixels.
        out.resetLent();
        out.width = width;
        out.height = height;
        if (pool_.rowsBottomUp(cameraId))
            standardCamerasFlipRows(out.rgba, width, height);
        return true;
    }
    void stopAll() override { pool_.stopAll(); }
    int32_t pictureAgeMs(int32_t cameraId) const override { return pool_.takeAgeMs(cameraId); }
    int32_t captureDelayMs(int32_t cameraId) const override { return pool_.latencyMs(cameraId); }
    // The names cross: the pool's pictureAgeMs is the time since the last picture, its takeAgeMs
    // the interface's pictureAgeMs.
    int64_t msSinceLastPicture(int32_t cameraId) const override { return pool_.pictureAgeMs(cameraId); }
    bool isOpen(int32_t cameraId) const override { return pool_.isOpen(cameraId); }

private:
    LiveCamPool pool_;
    int width_ = 0, height_ = 0, fps_ = 0; // compose thread
};

} // namespace

std::unique_ptr<LiveCameraPool> makeStandardCameraPool(std::shared_ptr<LiveCameraBackend> backend)
{
    return std::make_unique<StandardLiveCameras>(std::move(backend));
}

} // namespace tarnwicklive
