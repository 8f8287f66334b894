#include "live_fakes.h"

#include <algorithm>

#include "core/gl/gl_functions.h"

namespace livetest {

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
    ++opens;
    if (paths.empty())
        return false;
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
    ++pictures;
    return true;
}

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
    std::string line = "keep";
    for (int32_t id : ids)
        line += " " + std::to_string(id);
    note(line);
}

void RecordingDesk::setWindowDelayMs(int32_t id, int32_t ms)
{
    note("wdelay " + std::to_string(id) + " " + std::to_string(ms));
}

void RecordingDesk::note(const std::string& line)
{
    std::lock_guard lock(log_->mutex);
    log_->lines.push_back(line);
}

void FakeCameraPool::want(const std::vector<int32_t>& ids)
{
    std::lock_guard lock(mutex_);
    wanted_ = ids;
    if (log_) {
        std::string line = "want";
        for (int32_t id : ids)
            line += " " + std::to_string(id);
        std::lock_guard logLock(log_->mutex);
        log_->lines.push_back(line);
    }
}

bool FakeCameraPool::takePicture(int32_t cameraId, tarnwicklive::LiveSourcePicture& out)
{
    std::lock_guard lock(mutex_);
    for (int32_t id : wanted_) {
        if (id == cameraId) {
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
    if (starts.load() <= stops.load())
        return false;
    pixels_ = solidRgba(48, 27, argb_);
    out.yuv = false;
    out.rgbaView = pixels_.data();
    out.width = 48;
    out.height = 27;
    return true;
}

bool FakeScreenSource::currentTexture(uint32_t& texture, int32_t& width, int32_t& height)
{
    if (closed.load() || glReleases.load() > 0)
        return false;
    const std::vector<uint8_t> px = solidRgba(40, 30, argb_);
    if (!texture)
        glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 40, 30, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    width = 40;
    height = 30;
    return true;
}

std::shared_ptr<tarnwicklive::LiveClipSource> FakeSourceFactory::makeClipSource()
{
    std::lock_guard lock(mutex);
    auto clip = std::make_shared<FakeClipSource>(64, 36, clipColor);
    clip->silent = clipsSilent;
    clip->endsAtOnce = clipsEndAtOnce;
    clips.push_back(clip);
    return clip;
}

std::shared_ptr<tarnwicklive::LivePageSource> FakeSourceFactory::makePageSource()
{
    std::lock_guard lock(mutex);
    auto page = std::make_shared<FakePageSource>();
    page->silent = pagesSilent;
    pages.push_back(page);
    return page;
}

std::unique_ptr<tarnwicklive::LiveDeskPort> FakeSourceFactory::makeDesk()
{
    return std::make_unique<RecordingDesk>(deskLog_);
}

std::unique_ptr<tarnwicklive::LiveCameraPool> FakeSourceFactory::makeCameraPool()
{
    return std::make_unique<FakeCameraPool>(cameraRequests, cameraFigures);
}

std::shared_ptr<tarnwicklive::LiveNetworkSource> FakeSourceFactory::makeNetworkSource(const std::string& url)
{
    std::lock_guard lock(mutex);
    auto network = std::make_shared<FakeNetworkSource>(url, networkColor);
    networks.push_back(network);
    return network;
}

std::shared_ptr<tarnwicklive::LiveScreenSource> FakeSourceFactory::makeScreenSource(
    const tarnwicklive::LiveScreenSettings& settings)
{
    std::lock_guard lock(mutex);
    auto screen = std::make_shared<FakeScreenSource>(settings, screenColor);
    screens.push_back(screen);
    return screen;
}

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

std::vector<std::string> FakeSourceFactory::deskLog() const
{
    std::lock_guard lock(deskLog_->mutex);
    return deskLog_->lines;
}

} // namespace livetest
