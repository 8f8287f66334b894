#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "live/engine/live_source_factory.h"

namespace livetest {

// A clip source of synthetic solid pictures (colour 0xAARRGGBB) that counts its opens and
// the pictures it handed out, and can be told to report the end of its playlist.
class FakeClipSource final : public tarnwicklive::LiveClipSource {
public:
    FakeClipSource(int32_t width, int32_t height, uint32_t argb) : width_(width), height_(height), argb_(argb) {}
    bool open(const std::vector<std::string>& paths, bool loop) override;
    void stop() override { running_ = false; }
    bool currentPicture(tarnwicklive::LiveSourcePicture& out) override;
    bool ended() const override { return ended_.load(); }
    void setPaused(bool paused) override { paused_ = paused; }
    void seek(double) override { ++seeks; }
    void setSoundDelay(double seconds) override { soundDelay = seconds; }
    bool running() const { return running_.load(); }
    std::atomic<double> soundDelay{0.0};

    std::atomic<int> seeks{0};
    // Silent: opens but never gives a picture; endsAtOnce: reports its end before any picture.
    std::atomic<bool> silent{false};
    std::atomic<bool> endsAtOnce{false};

    std::atomic<int> opens{0};
    std::atomic<bool> paused_{false};
    std::atomic<int> pictures{0};
    std::atomic<bool> ended_{false};

private:
    int32_t width_, height_;
    uint32_t argb_;
    std::atomic<bool> running_{false};
};

class FakePageSource final : public tarnwicklive::LivePageSource {
public:
    bool start(const std::string& url, int32_t width, int32_t height, int32_t fps) override;
    void stop() override { started = false; }
    bool currentPicture(tarnwicklive::LiveSourcePicture& out) override;
    void setPaused(bool on) override { paused = on; }
    std::atomic<bool> started{false};
    std::atomic<bool> paused{false};
    std::atomic<bool> silent{false};
    std::string url;
    int32_t width = 0, height = 0;
};

struct DeskLog {
    std::mutex mutex;
    std::vector<std::string> lines;
};

// A desk that records every call as a line ("attach 3 cam:1", "gain 3 0.5", ...).
class RecordingDesk final : public tarnwicklive::LiveDeskPort {
public:
    explicit RecordingDesk(std::shared_ptr<DeskLog> log) : log_(std::move(log)) {}
    void start() override { note("start"); }
    void stop() override { note("stop"); }
    void attach(int32_t id, const std::string& key) override { note("attach " + std::to_string(id) + " " + key); }
    void attachSource(int32_t id, const std::string& key, bool stream, bool monitor) override
    {
        note("attach " + std::to_string(id) + " " + key + " stream=" + (stream ? "1" : "0") +
             " monitor=" + (monitor ? "1" : "0"));
    }
    void detach(int32_t id) override { note("detach " + std::to_string(id)); }
    void setGain(int32_t id, double gain) override;
    void attachMusic(int32_t id, const std::string& path, double gain, bool loop, bool monitor) override;
    void keepOnly(const std::vector<int32_t>& ids) override;
    // "wdelay 3 120"
    void setWindowDelayMs(int32_t id, int32_t ms) override;

private:
    void note(const std::string& line);
    std::shared_ptr<DeskLog> log_;
};

// What the synthetic cameras report, set by a test: cameras asked for whose device did
// not open, and timing figures by camera id (absent: -1, unknown).
struct CameraFigures {
    std::mutex mutex;
    std::vector<int32_t> unopened;
    std::map<int32_t, int32_t> ageMs;
    std::map<int32_t, int32_t> captureDelayMs;
    std::map<int32_t, int64_t> sinceLastMs;
};

// Synthetic cameras: camera id n gives a solid picture of grey level n * 10.
class FakeCameraPool final : public tarnwicklive::LiveCameraPool {
public:
    FakeCameraPool() = default;
    // Each request is noted as "want 1 2" in `log`.
    explicit FakeCameraPool(std::shared_ptr<DeskLog> log, std::shared_ptr<CameraFigures> figures = nullptr)
        : log_(std::move(log)), figures_(std::move(figures))
    {
    }
    void want(const std::vector<int32_t>& ids) override;
    bool takePicture(int32_t cameraId, tarnwicklive::LiveSourcePicture& out) override;
    void stopAll() override;
    // Open: asked for and not listed as unopened.
    bool isOpen(int32_t cameraId) const override;
    int32_t pictureAgeMs(int32_t cameraId) const override;
    int32_t captureDelayMs(int32_t cameraId) const override;
    int64_t msSinceLastPicture(int32_t cameraId) const override;

private:
    mutable std::mutex mutex_;
    std::vector<int32_t> wanted_;
    std::shared_ptr<DeskLog> log_;
    std::shared_ptr<CameraFigures> figures_;
};

// A network stream of solid pictures (colour 0xAARRGGBB) that counts starts and stops.
class FakeNetworkSource final : public tarnwicklive::LiveNetworkSource {
public:
    FakeNetworkSource(std::string url, uint32_t argb) : url(std::move(url)), argb_(argb) {}
    void start() override { ++starts; }
    void stop() override { ++stops; }
    bool currentPicture(tarnwicklive::LiveSourcePicture& out) override;
    const std::string url;
    std::atomic<int> starts{0};
    std::atomic<int> stops{0};

private:
    uint32_t argb_;
    std::vector<uint8_t> pixels_;
};

// A screen capture that fills the window's texture with a solid colour (compose thread)
// until told it closed; counts its GL releases and stops.
class FakeScreenSource final : public tarnwicklive::LiveScreenSource {
public:
    FakeScreenSource(tarnwicklive::LiveScreenSettings settings, uint32_t argb)
        : settings(std::move(settings)), argb_(argb)
    {
    }
    bool currentTexture(uint32_t& texture, int32_t& width, int32_t& height) override;
    bool isClosed() const override { return closed.load(); }
    void releaseGl() override { ++glReleases; }
    void stopCapture() override { ++stops; }
    const tarnwicklive::LiveScreenSettings settings;
    std::atomic<bool> closed{false};
    std::atomic<int> glReleases{0};
    std::atomic<int> stops{0};

private:
    uint32_t argb_;
};

// An open projector that notes each picture it is shown in a shared order log.
class FakeProjector final : public tarnwicklive::LiveProjectorPort {
public:
    explicit FakeProjector(std::shared_ptr<DeskLog> log) : log_(std::move(log)) {}
    bool isOpen() const override { return open_.load(); }
    void present(const uint8_t* rgba, int32_t width, int32_t height) override;
    void close() override { open_ = false; }

private:
    std::shared_ptr<DeskLog> log_;
    std::atomic<bool> open_{true};
};

// Hands out the fakes above and keeps what it made for the test to inspect.
class FakeSourceFactory final : public tarnwicklive::LiveSourceFactory {
public:
    std::shared_ptr<tarnwicklive::LiveClipSource> makeClipSource() override;
    std::shared_ptr<tarnwicklive::LivePageSource> makePageSource() override;
    std::unique_ptr<tarnwicklive::LiveDeskPort> makeDesk() override;
    std::unique_ptr<tarnwicklive::LiveCameraPool> makeCameraPool() override;
    std::unique_ptr<tarnwicklive::LiveProjectorPort> makeProjector() override;
    std::shared_ptr<tarnwicklive::LiveNetworkSource> makeNetworkSource(const std::string& url) override;
    std::shared_ptr<tarnwicklive::LiveScreenSource> makeScreenSource(
        const tarnwicklive::LiveScreenSettings& settings) override;

    // Lines of every desk this factory made, in call order.
    std::vector<std::string> deskLog() const;

    std::mutex mutex;
    std::vector<std::shared_ptr<FakeClipSource>> clips;
    std::vector<std::shared_ptr<FakePageSource>> pages;
    uint32_t clipColor = 0xFF00FF00u;
    bool clipsSilent = false;
    bool clipsEndAtOnce = false;
    bool pagesSilent = false;
    // Delivery order: the projector writes "projector WxH" lines here; tests add theirs.
    std::shared_ptr<DeskLog> deliveries = std::make_shared<DeskLog>();
    std::shared_ptr<DeskLog> cameraRequests = std::make_shared<DeskLog>();
    std::shared_ptr<CameraFigures> cameraFigures = std::make_shared<CameraFigures>();
    std::vector<std::shared_ptr<FakeNetworkSource>> networks;
    std::vector<std::shared_ptr<FakeScreenSource>> screens;
    uint32_t networkColor = 0xFF0000FFu;
    uint32_t screenColor = 0xFFFF0000u;

private:
    std::shared_ptr<DeskLog> deskLog_ = std::make_shared<DeskLog>();
};

// Solid RGBA picture of a colour 0xAARRGGBB.
std::vector<uint8_t> solidRgba(int32_t width, int32_t height, uint32_t argb);

} // namespace livetest
