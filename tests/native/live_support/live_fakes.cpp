#include "live_fakes.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/gl/gl_functions.h"
#include "fake_camera_backend.h"
#include "live/engine/live_own_camera.h"
#include "live/engine/live_mix_desk_port.h"
#include "live/audio/live_extra_mic_win.h"
#include "live/engine/live_standard_cameras.h"
#include "live/engine/live_standard_sources.h"

namespace livetest {

// Turns one ARGB number into RGBA bytes: 0xFF3060C0 becomes 30 60 C0 FF for each pixel. A 64 by 36
// picture takes 9216 bytes. Sizes must not be negative, as they are converted to size_t.
std::vector<uint8_t> solidRgba(int32_t width, int32_t height, uint32_t argb)
{
    std::vector<uint8_t> px(size_t(width) * size_t(height) * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = uint8_t(argb >> 16);
        px[i + 1] = uint8_t(argb >> 8);
        px[i + 2] = uint8_t(argb);
        px[i + 3] = uint8_t(argb >> 24);
    }
    return px;
}

bool FakeClipSource::open(const std::vector<std::string>& paths, bool)
{
    // Counts attempts, so refused opens and empty path lists are included.
    ++opens;
    if (paths.empty() || refusesOpen)
        return false;
    // A clip that ends at once still opens successfully; it just gives no picture afterwards.
    ended_ = endsAtOnce.load();
    running_ = true;
    return true;
}

bool FakeClipSource::currentPicture(tarnwicklive::LiveSourcePicture& out)
{
    if (!running_ || ended_ || silent)
        return false;
    out.rgba = solidRgba(width_, height_, argb_);
    out.width = width_;
    out.height = height_;
    // Counts pictures handed out, not requests for one.
    ++pictures;
    return true;
}

// Keeps the requested size, which currentPicture() then uses for its white picture. The last
// argument is ignored.
bool FakePageSource::start(const std::string& u, int32_t w, int32_t h, int32_t)
{
    url = u;
    width = w;
    height = h;
    started = true;
    return true;
}

bool FakePageSource::currentPicture(tarnwicklive::LiveSourcePicture& out)
{
    if (!started || silent)
        return false;
    out.rgba = solidRgba(width, height, 0xFFFFFFFFu);
    out.width = width;
    out.height = height;
    return true;
}

RecordingDesk::~RecordingDesk()
{
    running_ = false;
    // Destroying a thread that is still joinable would end the program, so a desk dropped without
    // stop() is joined here.
    if (thread_.joinable())
        thread_.join();
}

void RecordingDesk::start()
{
    note("start");
    // Without sounds no thread starts and running_ stays false. The exchange makes a second
    // start() on a running desk a logged no-op, where assigning over a live thread_ would
    // terminate.
    if (!sounds_ || running_.exchange(true))
        return;
    thread_ = std::thread([this] {
        // 960 stereo frames at 48000 a second last 20 ms, which matches the step of next below.
        // The tone is 440 Hz at a peak of 0.2, and sample runs on across blocks so that the wave
        // has no jump at their edges.
        std::vector<float> block(960 * 2);
        int64_t sample = 0;
        auto next = std::chrono::steady_clock::now();
        while (running_.load()) {
            for (int i = 0; i < 960; ++i, ++sample)
                block[2 * i] = block[2 * i + 1] = 0.2f * float(std::sin(double(sample) * 2.0 * M_PI * 440.0 / 48000.0));
            {
                // Held during both calls, so a handler must not call setBlockHandlers(). Both
                // handlers get the same buffer, program first.
                std::lock_guard lock(handlerLock_);
                if (program_)
                    program_(block.data(), 960);
                if (host_)
                    host_(block.data(), 960);
            }
            // Stepping the deadline instead of sleeping 20 ms from now keeps the time spent in the
            // handlers from adding up as drift.
            next += std::chrono::milliseconds(20);
            std::this_thread::sleep_until(next);
        }
    });
}

void RecordingDesk::stop()
{
    note("stop");
    running_ = false;
    // Waits for the block in progress, so no handler runs after this. The caller must not hold a
    // lock that a handler needs, and a handler can't call stop() itself.
    if (thread_.joinable())
        thread_.join();
    // Holds the caller up after the sound has ended, to act as a desk that is slow to close.
    if (stopDelayMs_ > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(stopDelayMs_));
}

void RecordingDesk::setBlockHandlers(tarnwicklive::LiveDeskBlockHandler program,
                                     tarnwicklive::LiveDeskBlockHandler host)
{
    // Once this returns, the previous handlers are neither running nor called again.
    std::lock_guard lock(handlerLock_);
    program_ = std::move(program);
    host_ = std::move(host);
}

std::shared_ptr<tarnwicklive::LiveExtraMicPort> RecordingDesk::setExtraMicCapture(
    int32_t slot, std::shared_ptr<tarnwicklive::LiveExtraMicPort> mic)
{
    // Logged before the swap, since mic holds the slot's previous occupant afterwards. Calls with
    // a slot outside 0 to 2 are logged as well, but change nothing.
    note("extraMic " + std::to_string(slot) + (mic ? " set" : " none"));
    if (slot < 0 || slot > 2)
        return nullptr;
    std::swap(extra_[slot], mic);
    return mic;
}

void RecordingDesk::setExtraMicRouting(int32_t slot, bool stream, bool monitor)
{
    note("extraRouting " + std::to_string(slot) + (stream ? " 1" : " 0") + (monitor ? " 1" : " 0"));
}

void RecordingDesk::setCallsBus(bool present, bool stream, bool monitor, float gain)
{
    // The three flags are written without spaces: present, not on stream, on monitor, gain 0.5
    // gives "calls 101 0.500000". std::to_string prints six decimals, which tests comparing whole
    // lines must match.
    note(std::string("calls ") + (present ? "1" : "0") + (stream ? "1" : "0") + (monitor ? "1" : "0") + " " +
         std::to_string(gain));
}

void RecordingDesk::setGuestGain(const std::string& id, float gain)
{
    // The quotes keep an empty id visible in the line.
    note("guestGain '" + id + "' " + std::to_string(gain));
}

void RecordingDesk::setGain(int32_t id, double gain)
{
    note("gain " + std::to_string(id) + " " + std::to_string(gain));
}

void RecordingDesk::attachMusic(int32_t id, const std::string& path, double gain, bool loop, bool monitor)
{
    note("music " + std::to_string(id) + " " + path + " gain " + std::to_string(gain) + " loop=" + (loop ? "1" : "0") +
         " monitor=" + (monitor ? "1" : "0"));
}

void RecordingDesk::keepOnly(const std::vector<int32_t>& ids)
{
    // An empty list gives the bare word "keep"; ids 2 and 5 give "keep 2 5".
    std::string line = "keep";
    for (int32_t id : ids)
        line += " " + std::to_string(id);
    note(line);
}

void RecordingDesk::setWindowDelayMs(int32_t id, int32_t ms)
{
    note("wdelay " + std::to_string(id) + " " + std::to_string(ms));
}

// Desk methods may be called from several threads, so lines are appended under the log's own
// mutex, the same one deskLog() takes to copy them.
void RecordingDesk::note(const std::string& line)
{
    std::lock_guard lock(log_->mutex);
    log_->lines.push_back(line);
}

void FakeCameraPool::want(const std::vector<int32_t>& ids)
{
    std::lock_guard lock(mutex_);
    // Replaces the list instead of adding to it, so a camera left out counts as closed from now
    // on.
    wanted_ = ids;
    if (log_) {
        std::string line = "want";
        for (int32_t id : ids)
            line += " " + std::to_string(id);
        // Taken while mutex_ is held, so the log shows the requests in the order they took effect.
        // Code that needs both locks must keep this order.
        std::lock_guard logLock(log_->mutex);
        log_->lines.push_back(line);
    }
}

bool FakeCameraPool::takePicture(int32_t cameraId, tarnwicklive::LiveSourcePicture& out)
{
    if (figures_) {
        // Let go before mutex_ is taken, so these two locks are not nested. A frozen camera gives
        // no picture though isOpen() may still report it open.
        std::lock_guard frozen(figures_->mutex);
        if (figures_->frozen.count(cameraId))
            return false;
    }
    std::lock_guard lock(mutex_);
    for (int32_t id : wanted_) {
        if (id == cameraId) {
            // The grey tells cameras apart: id 3 gives 30, and id 26 gives 260, which wraps to 4.
            // Ids 128 apart share a grey.
            const uint32_t grey = uint32_t(cameraId * 10) & 0xFFu;
            out.rgba = solidRgba(64, 36, 0xFF000000u | grey << 16 | grey << 8 | grey);
            out.width = 64;
            out.height = 36;
            return true;
        }
    }
    return false;
}

void FakeCameraPool::stopAll()
{
    std::lock_guard lock(mutex_);
    wanted_.clear();
}

// A camera is open when it is wanted and not listed as unopened; without figures, being wanted is
// enough.
bool FakeCameraPool::isOpen(int32_t cameraId) const
{
    {
        std::lock_guard lock(mutex_);
        if (std::find(wanted_.begin(), wanted_.end(), cameraId) == wanted_.end())
            return false;
    }
    if (!figures_)
        return true;
    std::lock_guard lock(figures_->mutex);
    return std::find(figures_->unopened.begin(), figures_->unopened.end(), cameraId) == figures_->unopened.end();
}

namespace {

// Looks up one camera in the table that the member pointer selects, so the three figure methods
// share the locking and the fallback. -1 stands for no figure, both without a figures object and
// without an entry for the camera.
template<typename Value>
Value fakeFigure(const std::shared_ptr<CameraFigures>& figures, const std::map<int32_t, Value> CameraFigures::*table,
                 int32_t cameraId)
{
    if (!figures)
        return -1;
    std::lock_guard lock(figures->mutex);
    const auto& map = (*figures).*table;
    auto it = map.find(cameraId);
    return it == map.end() ? Value(-1) : it->second;
}

} // namespace

int32_t FakeCameraPool::pictureAgeMs(int32_t cameraId) const
{
    return fakeFigure(figures_, &CameraFigures::ageMs, cameraId);
}

int32_t FakeCameraPool::captureDelayMs(int32_t cameraId) const
{
    return fakeFigure(figures_, &CameraFigures::captureDelayMs, cameraId);
}

int64_t FakeCameraPool::msSinceLastPicture(int32_t cameraId) const
{
    return fakeFigure(figures_, &CameraFigures::sinceLastMs, cameraId);
}

bool FakeNetworkSource::currentPicture(tarnwicklive::LiveSourcePicture& out)
{
    // Running means more starts than stops: 2 starts and 1 stop give pictures, 2 and 2 don't.
    if (starts.load() <= stops.load() || frozen.load())
        return false;
    // Kept in a member because rgbaView is a bare pointer into it; the view holds until the next
    // call or the end of this source.
    pixels_ = solidRgba(48, 27, argb_);
    out.yuv = false;
    out.rgbaView = pixels_.data();
    out.width = 48;
    out.height = 27;
    return true;
}

// Needs a current GL context. A texture of 0 gets a new name, which the caller keeps and passes in
// again; the picture is uploaded anew on each successful call.
bool FakeScreenSource::currentTexture(uint32_t& texture, int32_t& width, int32_t& height)
{
    if (closed.load() || glReleases.load() > 0)
        return false;
    const std::vector<uint8_t> px = solidRgba(40, 30, argb_);
    if (!texture)
        glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 40, 30, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    // Just level 0 is filled, and the default minifying filter expects mipmaps, so without this
    // the texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    width = 40;
    height = 30;
    return true;
}

std::shared_ptr<tarnwicklive::LiveClipSource> FakeSourceFactory::makeClipSourceFor(const void* owner, bool onAir)
{
    {
        // Released before makeClipSource() runs, which locks the same non-recursive mutex. A fake
        // clip ignores owner and onAir.
        std::lock_guard lock(mutex);
        if (realClips)
            return tarnwicklive::makeStandardClipSource(owner, onAir);
    }
    return makeClipSource();
}

std::shared_ptr<tarnwicklive::LiveClipSource> FakeSourceFactory::takeShownClip(const void* owner, bool onAir,
                                                                               const std::vector<std::string>& paths,
                                                                               bool loop)
{
    {
        std::lock_guard lock(mutex);
        // Fake clips aren't handed over between owners; null leaves the caller to make a new one.
        if (!realClips)
            return nullptr;
    }
    return tarnwicklive::takeStandardShownClip(owner, onAir, paths, loop);
}

std::shared_ptr<tarnwicklive::LiveClipSource> FakeSourceFactory::makeClipSource()
{
    std::lock_guard lock(mutex);
    if (realClips)
        return tarnwicklive::makeStandardClipSource();
    auto clip = std::make_shared<FakeClipSource>(64, 36, clipColor);
    // Set before the clip is listed or returned, and copied, so later changes to the factory's
    // switches affect new clips only.
    clip->silent = clipsSilent;
    clip->endsAtOnce = clipsEndAtOnce;
    clip->refusesOpen = clipsRefuseOpen;
    clips.push_back(clip);
    return clip;
}

std::shared_ptr<tarnwicklive::LivePageSource> FakeSourceFactory::makePageSource()
{
    std::lock_guard lock(mutex);
    auto page = std::make_shared<FakePageSource>();
    page->silent = pagesSilent;
    page->titleText = pageTitle;
    pages.push_back(page);
    return page;
}

std::unique_ptr<tarnwicklive::LiveDeskPort> FakeSourceFactory::makeDesk()
{
    if (realDesk)
        return std::make_unique<tarnwicklive::LiveMixDeskPort>();
    auto desk = std::make_unique<RecordingDesk>(deskLog_, deskSounds, deskStopDelayMs);
    // A plain pointer for the test; the returned unique_ptr owns the desk, so lastDesk dangles
    // once the caller drops it. A real desk leaves it unchanged.
    lastDesk = desk.get();
    return desk;
}

namespace {

void noteDevice(const std::shared_ptr<DeskLog>& log, const std::string& line)
{
    std::lock_guard lock(log->mutex);
    log->lines.push_back(line);
}

// Succeeds unless its id is in the failing set, which is copied when the microphone is made.
class FakeMic final : public tarnwicklive::LiveMicPort {
public:
    FakeMic(std::shared_ptr<DeskLog> log, std::set<int32_t> failing) : log_(std::move(log)), failing_(std::move(failing)) {}
    bool start(int32_t id) override
    {
        noteDevice(log_, "mic start " + std::to_string(id));
        samples_ = !failing_.count(id);
        return samples_.load();
    }
    void stop() override
    {
        // Logs just when samples were flowing, so a repeated stop, or one after a failed start,
        // leaves no line.
        if (samples_.exchange(false))
            noteDevice(log_, "mic stop");
    }
    void setMuted(bool muted) override { noteDevice(log_, std::string("mic muted ") + (muted ? "1" : "0")); }
    bool hasSamples() const override { return samples_.load(); }

private:
    std::shared_ptr<DeskLog> log_;
    std::set<int32_t> failing_;
    std::atomic<bool> samples_{false};
};

// Unlike FakeMic it is tied to one device and logs each stop(), even without a start.
class FakeExtraMic final : public tarnwicklive::LiveExtraMicPort {
public:
    FakeExtraMic(std::shared_ptr<DeskLog> log, int32_t device, bool fails)
        : log_(std::move(log)), device_(device), fails_(fails), capture_(std::make_shared<tarnwicklive::LiveExtraMicWin>(device))
    {
    }
    bool start() override
    {
        // The gain is read here, so setGain() must come first to show up; otherwise the line ends
        // in "gain 1.000000".
        noteDevice(log_, "extra start " + std::to_string(device_) + " gain " + std::to_string(gain_));
        return !fails_;
    }
    void stop() override { noteDevice(log_, "extra stop " + std::to_string(device_)); }
    void setGain(double gain) override { gain_ = gain; }
    std::string errorText() const override { return fails_ ? "device " + std::to_string(device_) + " is gone" : ""; }
    // A capture nobody starts: the desk reads its (empty) buffer.
    std::shared_ptr<tarnwicklive::LiveExtraMicWin> deskCapture() override { return capture_; }

private:
    std::shared_ptr<DeskLog> log_;
    int32_t device_;
    bool fails_;
    double gain_ = 1.0;
    std::shared_ptr<tarnwicklive::LiveExtraMicWin> capture_;
};

// Ignores the sound callback it is given, so nothing is ever pulled through the monitor.
class FakeMonitor final : public tarnwicklive::LiveMonitorPort {
public:
    explicit FakeMonitor(std::shared_ptr<DeskLog> log) : log_(std::move(log)) {}
    bool start(std::function<void(float*, int32_t)>) override
    {
        noteDevice(log_, "monitor start");
        running_ = true;
        return true;
    }
    void stop() override
    {
        noteDevice(log_, "monitor stop");
        running_ = false;
    }
    bool running() const override { return running_.load(); }

private:
    std::shared_ptr<DeskLog> log_;
    std::atomic<bool> running_{false};
};

// Delivers a single grey 16 by 9 picture for a working index, and an error text for a failing one.
class FakeOwnCamera final : public tarnwicklive::LiveOwnCameraPort {
public:
    FakeOwnCamera(std::shared_ptr<DeskLog> log, std::set<int32_t> failing) : log_(std::move(log)), failing_(std::move(failing)) {}
    bool start(int32_t index, int32_t, int32_t, int32_t,
               std::function<void(const uint8_t*, int32_t, int32_t)> onPicture) override
    {
        noteDevice(log_, "camera start " + std::to_string(index));
        if (failing_.count(index)) {
            error_ = "camera " + std::to_string(index) + " is busy";
            return false;
        }
        const std::vector<uint8_t> picture = solidRgba(16, 9, 0xFF808080u);
        // Runs inside start(), before it returns, so the caller must not hold a lock that
        // onPicture takes. The pixels are freed when start() ends; a receiver that keeps them has
        // to copy.
        onPicture(picture.data(), 16, 9);
        return true;
    }
    void stop() override { noteDevice(log_, "camera stop"); }
    std::string errorText() const override { return error_; }
    bool flipV() const override { return true; }

private:
    std::shared_ptr<DeskLog> log_;
    std::set<int32_t> failing_;
    std::string error_;
};

} // namespace

std::unique_ptr<tarnwicklive::LiveMicPort> FakeSourceFactory::makeMicCapture()
{
    std::lock_guard lock(mutex);
    // The lock covers the copying of failingDevices, which a test may be changing.
    return std::make_unique<FakeMic>(devices, failingDevices);
}

std::shared_ptr<tarnwicklive::LiveExtraMicPort> FakeSourceFactory::makeExtraMic(int32_t device)
{
    std::lock_guard lock(mutex);
    return std::make_shared<FakeExtraMic>(devices, device, failingDevices.count(device) > 0);
}

std::unique_ptr<tarnwicklive::LiveMonitorPort> FakeSourceFactory::makeMonitorOutput()
{
    return std::make_unique<FakeMonitor>(devices);
}

std::unique_ptr<tarnwicklive::LiveOwnCameraPort> FakeSourceFactory::makeOwnCamera()
{
    // With a back end given, the real camera code runs on top of it and nothing reaches the device
    // log from here.
    if (ownCameras)
        return std::make_unique<tarnwicklive::LiveOwnCamera>(ownCameras);
    std::lock_guard lock(mutex);
    return std::make_unique<FakeOwnCamera>(devices, failingDevices);
}

std::vector<std::string> FakeSourceFactory::deviceLog() const
{
    std::lock_guard lock(devices->mutex);
    return devices->lines;
}

std::unique_ptr<tarnwicklive::LiveCameraPool> FakeSourceFactory::makeCameraPool()
{
    if (poolCameras)
        return tarnwicklive::makeStandardCameraPool(poolCameras);
    // Both objects are shared with the test, which can freeze a camera or change its figures while
    // the pool is in use.
    return std::make_unique<FakeCameraPool>(cameraRequests, cameraFigures);
}

std::shared_ptr<tarnwicklive::LiveNetworkSource> FakeSourceFactory::makeNetworkSource(const std::string& url)
{
    if (realNetworks)
        return tarnwicklive::makeStandardNetworkSource(url);
    std::lock_guard lock(mutex);
    auto network = std::make_shared<FakeNetworkSource>(url, networkColor);
    networks.push_back(network);
    return network;
}

std::shared_ptr<tarnwicklive::LiveNetworkSource> FakeSourceFactory::makeNetworkSourceFor(const std::string& url,
                                                                                         bool onAir)
{
    // onAir matters to the real source alone; the fake one is the same either way.
    return realNetworks ? tarnwicklive::makeStandardNetworkSource(url, onAir) : makeNetworkSource(url);
}

std::shared_ptr<tarnwicklive::LiveScreenSource> FakeSourceFactory::makeScreenSource(
    const tarnwicklive::LiveScreenSettings& settings)
{
    std::lock_guard lock(mutex);
    auto screen = std::make_shared<FakeScreenSource>(settings, screenColor);
    screens.push_back(screen);
    return screen;
}

// Logs the size of a delivered picture, such as "projector 1280x720", and skips null ones, so the
// lines count real deliveries. The pixels aren't looked at.
void FakeProjector::present(const uint8_t* rgba, int32_t width, int32_t height)
{
    if (!rgba)
        return;
    std::lock_guard lock(log_->mutex);
    log_->lines.push_back("projector " + std::to_string(width) + "x" + std::to_string(height));
}

std::unique_ptr<tarnwicklive::LiveProjectorPort> FakeSourceFactory::makeProjector()
{
    return std::make_unique<FakeProjector>(deliveries);
}


// Returns a copy taken under the lock, so the test can go through it while a desk goes on writing.
// The log belongs to the factory too and outlives the desks.
std::vector<std::string> FakeSourceFactory::deskLog() const
{
    std::lock_guard lock(deskLog_->mutex);
    return deskLog_->lines;
}

} // namespace livetest
