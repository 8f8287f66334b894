#include "live/engine/live_mix_desk_port.h"

#include <algorithm>
#include <cmath>

#include "live/audio/live_mix_desk.h"
#include "live/sources/live_music_source_win.h"

namespace tarnwicklive {

namespace {

// Music plays at 0 .. 1 of its own level.
double portMusicGain(double gain) { return std::isfinite(gain) ? std::clamp(gain, 0.0, 1.0) : 1.0; }

} // namespace

LiveMixDeskPort::LiveMixDeskPort(Resolver resolver)
    : resolver_(std::move(resolver)), desk_(std::make_unique<LiveMixDesk>())
{
}

LiveMixDeskPort::~LiveMixDeskPort()
{
    desk_->stop();
    music_.clear();
}

void LiveMixDeskPort::start() { desk_->start(sink_); }

void LiveMixDeskPort::stop()
{
    desk_->stop();
    music_.clear();
}

void LiveMixDeskPort::attach(int32_t id, const std::string& sourceKey) { attachSource(id, sourceKey, true, false); }

void LiveMixDeskPort::attachSource(int32_t id, const std::string& sourceKey, bool stream, bool monitor)
{
    const Attacher attacher = resolver_ ? resolver_(sourceKey) : Attacher{};
    if (attacher)
        attacher(*desk_, id, stream, monitor);
    else
        desk_->attachSource(id, nullptr, stream, monitor);
}

void LiveMixDeskPort::detach(int32_t id)
{
    desk_->detachWindow(id);
    music_.erase(id);
}

void LiveMixDeskPort::setGain(int32_t id, double gain)
{
    auto it = music_.find(id);
    if (it != music_.end())
        it->second->gain.store(portMusicGain(gain));
    desk_->setWindowGain(id, static_cast<float>(gain));
}

void LiveMixDeskPort::attachMusic(int32_t id, const std::string& path, double gain, bool loop, bool monitor)
{
    std::shared_ptr<LiveMusicSourceWin>& music = music_[id];
    if (!music || music->path() != path) {
        music = std::make_shared<LiveMusicSourceWin>(std::to_string(id), path, portMusicGain(gain), loop);
        music->start();
    }
    music->gain.store(portMusicGain(gain));
    music->loop.store(loop);
    desk_->attachBackgroundAudio(id, music, monitor);
}

void LiveMixDeskPort::keepOnly(const std::vector<int32_t>& ids)
{
    desk_->setWindowSources(ids);
    for (auto it = music_.begin(); it != music_.end();)
        it = std::find(ids.begin(), ids.end(), it->first) == ids.end() ? music_.erase(it) : std::next(it);
}

void LiveMixDeskPort::setDelayMs(int32_t milliseconds) { desk_->setDelayMs(milliseconds); }

void LiveMixDeskPort::setStreamSink(std::function<void(const float*, int32_t)> sink) { sink_ = std::move(sink); }

void LiveMixDeskPort::setBlockHandlers(LiveDeskBlockHandler program, LiveDeskBlockHandler host)
{
    setStreamSink([program = std::move(program), host = std::move(host)](const float* samples, int32_t frames) {
        if (program)
            program(samples, frames);
        if (host)
            host(samples, frames);
    });
}

} // namespace tarnwicklive
