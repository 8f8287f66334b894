#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "live/engine/live_source_factory.h"

namespace tarnwicklive {
class LiveCameraBackend;
}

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
    void seek(double fraction) override
    {
        lastSeek = fraction;
        ++seeks;
    }
    void selectClip(int32_t index) override { selected = index; }
    int32_t clipIndex() const override { return selected.load() < 0 ? 0 : selected.load(); }
    int32_t clipCount() const override { return 2; }
    bool paused() const override { return paused_.load(); }
    void setSoundDelay(double seconds) override { soundDelay = seconds; }
    bool running() const { return running_.load(); }
    std::atomic<int32_t> selected{-1};
    std::atomic<double> soundDelay{0.0};

    std::atomic<int> seeks{0};
    std::atomic<double> lastSeek{-1.0};
    // Silent: opens but never gives a picture; endsAtOnce: reports its end before any picture.
    std::atomic<bool> silent{false};
    std::atomic<bool> endsAtOnce{false};

    std::atomic<int> opens{0};
    std::atomic<bool> paused_{false};
    // Playlist position and length the clip reports; refusesOpen: open fails.
    std::atomic<int64_t> position{0};
    std::atomic<int64_t> duration{0};
    std::atomic<bool> refusesOpen{false};
    int64_t positionMs() const override { return position.load(); }
    int64_t durationMs() const override { return duration.load(); }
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
    void setInteractive(bool open) override { interactive = open; }
    bool interactiveOpen() const override { return interactive.load(); }
    std::string title() const override { return titleText; }
    std::string titleText = "page\ttitle"; // set before the page is handed out
    std::atomic<bool> interactive{false};
    std::atomic<bool> started{false};
    std::atomic<bool> paused{false};
    std::atomic<bool> silent{false};
    std::string url;
    int32_t width = 0, height = 0;

    // --- the desk's page controls, noted in call order ("play 1", "seek 12.5", "volume 0.5",
    // "reload", "muted 1")
    void setMuted(bool on) override { control("muted " + std::string(on ? "1" : "0")); }
    void reload() override { control("reload"); }
    void playerPlay(bool play) override { control("play " + std::string(play ? "1" : "0")); }
    void playerSeek(double seconds) override { control("seek " + std::to_string(seconds)); }
    void playerVolume(double volume) override { control("volume " + std::to_string(volume)); }
    std::vector<std::string> controls() const
    {
        std::lock_guard lock(controlLock_);
        return controls_;
    }

private:
    void control(std::string line)
    {
        std::lock_guard lock(controlLock_);
        controls_.push_back(std::move(line));
    }
    mutable std::mutex controlLock_;
    std::vector<std::string> controls_;
};

struct DeskLog {
    std::mutex mutex;
    std::vector<std::string> lines;
};

// A desk that records every call as a line ("attach 3 cam:1", "gain 3 0.5", ...). With
// `sounds` set its thread hands a 960-frame block of a 440 Hz tone every 20 ms to the
// block handlers while started.
class RecordingDesk final : public tarnwicklive::LiveDeskPort {
public:
    explicit RecordingDesk(std::shared_ptr<DeskLog> log, bool sounds = false, int stopDelayMs = 0)
        : log_(std::move(log)), sounds_(sounds), stopDelayMs_(stopDelayMs)
    {
    }
    ~RecordingDesk() override;
    void start() override;
    void stop() override;
    void attach(int32_t id, const std::string& key) override { note("attach " + std::to_string(id) + " " + key); }
    void attachSource(int32_t id, const std::string& key, bool stream, bool monitor) override
    {
        note("attach " + std::to_string(id) + " " + key + " stream=" + (stream ? "1" : "0") +
             " monitor=" + (monitor ? "1" : "0"));
    }
    void detach(int32_t id) override { note("detach " + std::to_string(id)); }
    void setWindowStream(int32_t id, bool on) override { note("stream " + std::to_string(id) + (on ? " on" : " off")); }
    void setWindowMonitor(int32_t id, bool on) override
    {
        note("monitor " + std::to_string(id) + (on ? " on" : " off"));
    }
    void setGain(int32_t id, double gain) override;
    void attachMusic(int32_t id, const std::string& path, double gain, bool loop, bool monitor) override;
    void keepOnly(const std::vector<int32_t>& ids) override;
    // "wdelay 3 120"
    void setWindowDelayMs(int32_t id, int32_t ms) override;

    void setBlockHandlers(tarnwicklive::LiveDeskBlockHandler program, tarnwicklive::LiveDeskBlockHandler host) override;
    void setMicCapture(tarnwicklive::LiveMicPort* mic) override { note(mic ? "mic set" : "mic none"); }
    void markMicStarted() override { note("mic started"); }
    bool micDead() const override { return dead.load(); }
    std::shared_ptr<tarnwicklive::LiveExtraMicPort> setExtraMicCapture(
        int32_t slot, std::shared_ptr<tarnwicklive::LiveExtraMicPort> mic) override;
    void setExtraMicRouting(int32_t slot, bool stream, bool monitor) override;
    std::string diagnostics() const override { return "mic=0.250000|micdead=0"; }
    void setCallsBus(bool present, bool stream, bool monitor, float gain) override;
    void setPeerListen(const std::string& slot, bool on) override { note("listen " + slot + (on ? " 1" : " 0")); }
    void setPeerMuted(const std::string& slot, bool on) override { note("peerMuted " + slot + (on ? " 1" : " 0")); }
    void setGuestGain(const std::string& id, float gain) override;
    void setMonitorOn(bool on) override { note(std::string("monitorOn ") + (on ? "1" : "0")); }
    void setMicToMonitor(bool on) override { note(std::string("micToMonitor ") + (on ? "1" : "0")); }
    void setHostMicToGuests(bool on) override { note(std::string("hostMicToGuests ") + (on ? "1" : "0")); }
    void setKeepInStep(bool on) override { note(std::string("keepInStep ") + (on ? "1" : "0")); }
    void setMicGain(double gain) override { note("micGain " + std::to_string(gain)); }

    std::atomic<bool> dead{false};

private:
    void note(const std::string& line);
    std::shared_ptr<DeskLog> log_;
    bool sounds_ = false;
    int stopDelayMs_ = 0;
    std::mutex handlerLock_;
    tarnwicklive::LiveDeskBlockHandler program_, host_; // handlerLock_
    std::shared_ptr<tarnwicklive::LiveExtraMicPort> extra_[3];
    std::thread thread_;
    std::atomic<bool> running_{false};
};

// The device fakes the factory makes note what they did in its device log ("mic start 3",
// "extra start 5", "camera start 1", "monitor start", ...); a device id in the factory's
// failing set does not open.
// What the synthetic cameras report, set by a test: cameras asked for whose device did
// not open, and timing figures by camera id (absent: -1, unknown).
struct CameraFigures {
    std::mutex mutex;
    std::vector<int32_t> unopened;
    std::map<int32_t, int32_t> ageMs;
    std::map<int32_t, int32_t> captureDelayMs;
    std::map<int32_t, int64_t> sinceLastMs;
    // Cameras that stay open but bring no new picture.
    std::set<int32_t> frozen;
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

    // --- state and reconnects as the desk's network controls read them
    void reconnect() override { ++reconnects; }
    std::string stateName() const override { return "live"; }
    std::string statusText() const override { return "1280x720 h264"; }
    int32_t reconnectCount() const override { return reconnects.load(); }
    std::atomic<int> reconnects{0};
    // Live, yet no new picture comes.
    std::atomic<bool> frozen{false};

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
    // --- opening again on a screen
    bool open(const std::string&, bool) override
    {
        open_ = true;
        return true;
    }

private:
    std::shared_ptr<DeskLog> log_;
    std::atomic<bool> open_{true};
};

// Hands out the fakes above and keeps what it made for the test to inspect.
class FakeSourceFactory final : public tarnwicklive::LiveSourceFactory {
public:
    std::shared_ptr<tarnwicklive::LiveClipSource> makeClipSource() override;
    std::shared_ptr<tarnwicklive::LiveClipSource> makeClipSourceFor(const void* owner, bool onAir) override;
    std::shared_ptr<tarnwicklive::LiveClipSource> takeShownClip(const void* owner, bool onAir,
                                                                const std::vector<std::string>& paths,
                                                                bool loop) override;
    std::shared_ptr<tarnwicklive::LivePageSource> makePageSource() override;
    std::unique_ptr<tarnwicklive::LiveDeskPort> makeDesk() override;
    std::unique_ptr<tarnwicklive::LiveCameraPool> makeCameraPool() override;
    std::unique_ptr<tarnwicklive::LiveProjectorPort> makeProjector() override;
    // The own camera: over ownCameras when set, else a fake that fails on failingDevices.
    std::shared_ptr<tarnwicklive::LiveCameraBackend> ownCameras;
    std::unique_ptr<tarnwicklive::LiveMicPort> makeMicCapture() override;
    std::shared_ptr<tarnwicklive::LiveExtraMicPort> makeExtraMic(int32_t device) override;
    std::unique_ptr<tarnwicklive::LiveMonitorPort> makeMonitorOutput() override;
    std::unique_ptr<tarnwicklive::LiveOwnCameraPort> makeOwnCamera() override;
    std::vector<tarnwicklive::DeviceListEntry> listMicrophones() override { return microphones; }
    std::vector<tarnwicklive::DeviceListEntry> listCameras() override { return cameras; }
    std::shared_ptr<tarnwicklive::LiveNetworkSource> makeNetworkSource(const std::string& url) override;
    std::shared_ptr<tarnwicklive::LiveNetworkSource> makeNetworkSourceFor(const std::string& url, bool onAir) override;
    std::shared_ptr<tarnwicklive::LiveScreenSource> makeScreenSource(
        const tarnwicklive::LiveScreenSettings& settings) override;

    // Lines of every desk this factory made, in call order.
    std::vector<std::string> deskLog() const;
    // Lines of the device fakes, in call order.
    std::vector<std::string> deviceLog() const;
    // The desk made last (null before any).
    RecordingDesk* lastDesk = nullptr;
    // Desks made from now on sound (see RecordingDesk), and take this long to stop.
    bool deskSounds = false;
    int deskStopDelayMs = 0;
    std::vector<tarnwicklive::DeviceListEntry> microphones{{-1, "Automatic"}, {0, "Desk mic"}, {1, "Line\nin|2"}};
    std::vector<tarnwicklive::DeviceListEntry> cameras{{0, "Front cam"}, {1, "Back cam"}};
    std::set<int32_t> failingDevices;
    std::shared_ptr<DeskLog> devices = std::make_shared<DeskLog>();

    std::mutex mutex;
    std::vector<std::shared_ptr<FakeClipSource>> clips;
    std::vector<std::shared_ptr<FakePageSource>> pages;
    uint32_t clipColor = 0xFF00FF00u;
    bool clipsSilent = false;
    bool clipsEndAtOnce = false;
    bool clipsRefuseOpen = false;
    bool pagesSilent = false;
    std::string pageTitle = "page\ttitle";
    // Delivery order: the projector writes "projector WxH" lines here; tests add theirs.
    std::shared_ptr<DeskLog> deliveries = std::make_shared<DeskLog>();
    std::shared_ptr<DeskLog> cameraRequests = std::make_shared<DeskLog>();
    std::shared_ptr<CameraFigures> cameraFigures = std::make_shared<CameraFigures>();
    std::vector<std::shared_ptr<FakeNetworkSource>> networks;
    std::vector<std::shared_ptr<FakeScreenSource>> screens;
    uint32_t networkColor = 0xFF0000FFu;
    uint32_t screenColor = 0xFFFF0000u;

    // --- the real desk and real clips
    // Desks made from now on are the real audio desk behind the engine's desk port (not
    // noted in lastDesk), and clips the real clip playlists over files made at test time.
    bool realDesk = false;
    bool realClips = false;
    // Network windows read their streams with the real network source (not noted in
    // networks).
    bool realNetworks = false;
    // The cameras of the scenes' camera windows: the real camera pool over this back end
    // when set (the device's edge is the test's), else the synthetic cameras.
    std::shared_ptr<tarnwicklive::LiveCameraBackend> poolCameras;

private:
    std::shared_ptr<DeskLog> deskLog_ = std::make_shared<DeskLog>();
};

// Solid RGBA picture of a colour 0xAARRGGBB.
std::vector<uint8_t> solidRgba(int32_t width, int32_t height, uint32_t argb);

} // namespace livetest
