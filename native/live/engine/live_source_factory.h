#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "live/engine/live_records.h"

namespace tarnwicklive {

// One picture of a source: RGBA (rows top-down), or 4:2:0 planes (Y with U and V, or Y
// with one interleaved UV plane when nv12) that `keep` holds alive while the picture is
// used; plus the turn the clip was recorded with.
struct LiveSourcePicture {
    std::vector<uint8_t> rgba;
    int32_t width = 0;
    int32_t height = 0;
    bool yuv = false;
    bool nv12 = false;
    const uint8_t* planeY = nullptr;
    const uint8_t* planeU = nullptr; // the UV plane when nv12
    const uint8_t* planeV = nullptr;
    int32_t strideY = 0;
    int32_t strideUV = 0;
    std::shared_ptr<const void> keep;
    int32_t rotation = 0;

    // Planes need Y and the second plane, RGBA its pixels.
    bool present() const
    {
        if (yuv)
            return planeY && planeU && (nv12 || planeV) && width > 0 && height > 0;
        return width > 0 && height > 0 && rgba.size() >= size_t(width) * size_t(height) * 4;
    }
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
    // Paused: the first picture shows and no sound plays.
    virtual void setPaused(bool) {}
    // Back to `seconds` into the playlist.
    virtual void seek(double) {}
    virtual void setLoop(bool) {}
};

// A web page of a window.
class LivePageSource {
public:
    virtual ~LivePageSource() = default;
    virtual bool start(const std::string& url, int32_t width, int32_t height, int32_t fps) = 0;
    virtual void stop() = 0;
    virtual bool currentPicture(LiveSourcePicture& out) = 0;
    // A parked page is paused: it keeps its page but renders and sounds nothing.
    virtual void setPaused(bool) {}
    virtual void setMuted(bool) {}
    // Raw: the page as it is, without the engine's page adjustments.
    virtual void setRaw(bool) {}
    virtual void resize(int32_t, int32_t) {}
    // Why the page did not start (empty when it did).
    virtual std::string errorText() const { return {}; }
};

// The audio desk as the engine drives it: sources attach by id with a gain.
class LiveDeskPort {
public:
    virtual ~LiveDeskPort() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual void attach(int32_t id, const std::string& sourceKey) = 0;
    // A clip's sound, with whether it goes to the stream and to the monitor.
    virtual void attachSource(int32_t id, const std::string& sourceKey, bool stream, bool monitor)
    {
        (void)stream;
        (void)monitor;
        attach(id, sourceKey);
    }
    virtual void detach(int32_t id) = 0;
    virtual void setGain(int32_t id, double gain) = 0;
    // A background music file under its own id (gain already 0..1).
    virtual void attachMusic(int32_t id, const std::string& path, double gain, bool loop, bool monitor)
    {
        (void)gain;
        (void)loop;
        (void)monitor;
        attach(id, "music:" + path);
    }
    // Every id not in the list leaves the desk.
    virtual void keepOnly(const std::vector<int32_t>&) {}
    // Holds the whole desk's sound back to line up with the slowest pictures.
    virtual void setDelayMs(int32_t) {}
    // Where every 20 ms block of the stream mix goes (the desk thread calls it); set before start.
    virtual void setStreamSink(std::function<void(const float* samples, int32_t frames)>) {}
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

// What a window offers a screen of a 3D studio: its texture (rows top-down unless flipped)
// with the flips to apply and the window's key.
struct LiveStudioScreenPicture {
    uint32_t texture = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool flipV = false;
    bool flipH = false;
    LiveChromaKey chroma;
};
using LiveStudioScreenMap = std::map<std::string, LiveStudioScreenPicture>;

// The 3D studio of a studio window, rendered on the compose thread into targets of its own.
class LiveStudioSource {
public:
    virtual ~LiveStudioSource() = default;
    // Applied only when it differs from the last text.
    virtual void setConfig(const std::string& studioJson) = 0;
    // The studio's screens that show a window: (screen name, window id).
    virtual std::vector<std::pair<std::string, int32_t>> screenWindows() const = 0;
    // Renders one picture and returns its texture (rows top-down); 0 when none.
    virtual uint32_t render(int32_t width, int32_t height, int64_t timeMs, const LiveStudioScreenMap& screens) = 0;
    virtual int32_t outputWidth() const = 0;
    virtual int32_t outputHeight() const = 0;
    // Deletes the studio's GL objects (compose thread).
    virtual void releaseGl() = 0;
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
    // The 3D renderer is not built here: the standard studio renders nothing.
    virtual std::shared_ptr<LiveStudioSource> makeStudioSource();

    // The process-wide default: parts not available here open nothing and give no picture.
    static std::shared_ptr<LiveSourceFactory> standard();
};

} // namespace tarnwicklive
