#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tarnwicklive {

// One picture of a source: RGBA, rows top-down.
struct LiveSourcePicture {
    std::vector<uint8_t> rgba;
    int32_t width = 0;
    int32_t height = 0;
};

// A clip playlist of a window.
class LiveClipSource {
public:
    virtual ~LiveClipSource() = default;
    virtual bool open(const std::vector<std::string>& paths, bool loop) = 0;
    virtual void stop() = 0;
    // False when no new picture is due (the window keeps its last one).
    virtual bool currentPicture(LiveSourcePicture& out) = 0;
    virtual bool ended() const = 0;
};

// A web page of a window.
class LivePageSource {
public:
    virtual ~LivePageSource() = default;
    virtual bool start(const std::string& url, int32_t width, int32_t height, int32_t fps) = 0;
    virtual void stop() = 0;
    virtual bool currentPicture(LiveSourcePicture& out) = 0;
};

// The audio desk as the engine drives it: sources attach by id with a gain.
class LiveDeskPort {
public:
    virtual ~LiveDeskPort() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual void attach(int32_t id, const std::string& sourceKey) = 0;
    virtual void detach(int32_t id) = 0;
    virtual void setGain(int32_t id, double gain) = 0;
    // Holds the whole desk's sound back to line up with the slowest pictures.
    virtual void setDelayMs(int32_t) {}
};

// The cameras the scenes use, by camera id.
class LiveCameraPool {
public:
    virtual ~LiveCameraPool() = default;
    virtual void want(const std::vector<int32_t>& cameraIds) = 0;
    // False when the camera has no picture newer than the last one taken.
    virtual bool takePicture(int32_t cameraId, LiveSourcePicture& out) = 0;
    virtual void stopAll() = 0;
    // Timing figures in ms, -1 when unknown: how long the last picture taken had waited,
    // the device's capture delay, and the time since the camera's last picture.
    virtual int32_t pictureAgeMs(int32_t) const { return -1; }
    virtual int32_t captureDelayMs(int32_t) const { return -1; }
    virtual int64_t msSinceLastPicture(int32_t) const { return -1; }
};

// The projector window: it shows the delivered picture (RGBA, rows top-down).
class LiveProjectorPort {
public:
    virtual ~LiveProjectorPort() = default;
    virtual bool isOpen() const = 0;
    virtual void present(const uint8_t* rgba, int32_t width, int32_t height) = 0;
    virtual void close() = 0;
};

// Makes every source and device part of an engine. The default one gives the parts that
// are built on this system; tests install fakes.
class LiveSourceFactory {
public:
    virtual ~LiveSourceFactory() = default;
    virtual std::shared_ptr<LiveClipSource> makeClipSource() = 0;
    virtual std::shared_ptr<LivePageSource> makePageSource() = 0;
    virtual std::unique_ptr<LiveDeskPort> makeDesk() = 0;
    virtual std::unique_ptr<LiveCameraPool> makeCameraPool() = 0;
    virtual std::unique_ptr<LiveProjectorPort> makeProjector() = 0;

    // The process-wide default: parts not available here open nothing and give no picture.
    static std::shared_ptr<LiveSourceFactory> standard();
};

} // namespace tarnwicklive
