/*
 * Connects the engine to a LiveMixDesk: most calls are passed straight on, while source keys are
 * first turned into the kind of sound the desk takes. The port itself owns the desk, the music
 * players it started, the extra microphones and a small locked inlet through which the microphone
 * callback reaches the desk. The stream sink is only stored when set and handed to the desk by
 * start, so it has to be set before that.
 */
#include "live/engine/live_mix_desk_port.h"

#include <algorithm>
#include <cmath>

#include "live/audio/live_mix_desk.h"
#include "live/audio/live_mix_sound.h"
#include "live/engine/live_cef_page_source.h"
#include "live/engine/live_standard_sources.h"
#include "live/guests/live_guest_source_win.h"
#include "live/sources/live_music_source_win.h"

namespace tarnwicklive {

namespace {

// Music plays at 0 .. 1 of its own level.
double portMusicGain(double gain) { return std::isfinite(gain) ? std::clamp(gain, 0.0, 1.0) : 1.0; }

// An engine source the desk pulls through its interface; the source is the sound's origin,
// so wrapping it again on the next scene sync is no change.
template<typename Source>
class PortSound final : public LiveMixSound {
public:
    // Shares ownership, so the source lives at least as long as its wrapper.
    explicit PortSound(std::shared_ptr<Source> source) : source_(std::move(source)) {}
    void pullAudio(float* samples, int32_t frames) override { source_->pullAudio(samples, frames); }
    const void* origin() const override { return source_.get(); }

private:
    std::shared_ptr<Source> source_;
};

// A null source gives a null sound, which attachFound takes as nothing to pull.
template<typename Source>
std::shared_ptr<LiveMixSound> portSoundOf(const std::shared_ptr<Source>& source)
{
    return source ? std::make_shared<PortSound<Source>>(source) : nullptr;
}

} // namespace

LiveMixDeskPort::LiveMixDeskPort(Resolver resolver)
    : resolver_(std::move(resolver)), desk_(std::make_unique<LiveMixDesk>()), micInlet_(std::make_shared<MicInlet>())
{
    micInlet_->desk = desk_.get();
}

// The inlet is emptied first and under its lock: a push in progress finishes, and later ones find
// no desk. Only then is the desk stopped and destroyed.
LiveMixDeskPort::~LiveMixDeskPort()
{
    {
        std::lock_guard lock(micInlet_->lock);
        micInlet_->desk = nullptr;
    }
    desk_->stop();
    music_.clear();
}

void LiveMixDeskPort::start() { desk_->start(sink_); }

void LiveMixDeskPort::stop()
{
    desk_->stop();
    music_.clear();
}

// Without explicit routing a source goes to the stream but not to the monitor.
void LiveMixDeskPort::attach(int32_t id, const std::string& sourceKey) { attachSource(id, sourceKey, true, false); }

void LiveMixDeskPort::attachSource(int32_t id, const std::string& sourceKey, bool stream, bool monitor)
{
    // The finder is asked only when the resolver is unset or returns an empty attacher. With
    // neither, a null source is attached so that the entry exists.
    const Attacher attacher = resolver_ ? resolver_(sourceKey) : Attacher{};
    if (attacher)
        attacher(*desk_, id, stream, monitor);
    else if (finder_)
        attachFound(finder_(sourceKey, id), id, stream, monitor);
    else
        desk_->attachSource(id, nullptr, stream, monitor);
}

// The kinds are tried in a fixed order and the first match wins: guest, capture card, hosted page,
// standard network stream, then anything that can only be pulled.
void LiveMixDeskPort::attachFound(const Sound& sound, int32_t id, bool stream, bool monitor)
{
    if (sound.guest) {
        desk_->attachGuest(id, sound.guest, sound.guest->guestId(), stream, monitor);
        return;
    }
    if (sound.card) {
        desk_->attachCaptureCard(id, sound.card, stream, monitor);
        return;
    }
    // The page host's pages and the network streams go on the desk as what they are.
    if (const auto page = std::dynamic_pointer_cast<LiveCefPageSource>(sound.page)) {
        // A network stream still held by this window is cleared before the page takes its place.
        if (desk_->windowView(id).network)
            desk_->attachNetworkStream(id, nullptr, stream, monitor);
        // The pointer addresses the inner page but shares ownership of the whole source, so the
        // source cannot go while the desk holds the page.
        desk_->attachWebPage(id, std::shared_ptr<LiveCefSourceWin>(page, &page->page()), stream, monitor);
        return;
    }
    // When this yields null, a network source can still be pulled through the wrapper below.
    if (auto network = standardNetworkStream(sound.network)) {
        desk_->attachNetworkStream(id, std::move(network), stream, monitor);
        return;
    }
    std::shared_ptr<LiveMixSound> pull;
    if (sound.clip)
        pull = portSoundOf(sound.clip);
    else if (sound.page)
        pull = portSoundOf(sound.page);
    else if (sound.network)
        pull = portSoundOf(sound.network);
    // Each kind the window still holds is cleared through its own attach call. The view is copied
    // beforehand, so clearing one does not affect the checks that follow.
    if (!pull) {
        // The key's source is gone (or not opened yet): the entry keeps its routing only.
        const LiveMixDesk::WindowView view = desk_->windowView(id);
        if (view.card)
            desk_->attachCaptureCard(id, nullptr, stream, monitor);
        if (view.guest)
            desk_->attachGuest(id, nullptr, std::string(), stream, monitor);
        if (view.page)
            desk_->attachWebPage(id, nullptr, stream, monitor);
        if (view.network)
            desk_->attachNetworkStream(id, nullptr, stream, monitor);
    }
    // Also reached with a null sound, which still passes the routing on.
    desk_->attachSound(id, std::move(pull), stream, monitor);
}

void LiveMixDeskPort::detach(int32_t id)
{
    desk_->detachWindow(id);
    music_.erase(id);
}

void LiveMixDeskPort::setGain(int32_t id, double gain)
{
    // Only music the port plays itself has an entry here. Its gain is limited to 0 .. 1, so 1.5 is
    // stored as 1.0, while the desk receives 1.5.
    auto it = music_.find(id);
    if (it != music_.end())
        it->second->gain.store(portMusicGain(gain));
    desk_->setWindowGain(id, static_cast<float>(gain));
}

void LiveMixDeskPort::attachMusic(int32_t id, const std::string& path, double gain, bool loop, bool monitor)
{
    // Looking up a new id creates an empty entry, which is filled in place through this reference.
    // A player whose path is unchanged is kept, so calling again does not restart the music.
    std::shared_ptr<LiveMusicSourceWin>& music = music_[id];
    if (!music || music->path() != path) {
        music = std::make_shared<LiveMusicSourceWin>(std::to_string(id), path, portMusicGain(gain), loop);
        music->start();
    }
    // For a kept player this is how a changed gain or loop setting arrives.
    music->gain.store(portMusicGain(gain));
    music->loop.store(loop);
    desk_->attachBackgroundAudio(id, music, monitor);
}

void LiveMixDeskPort::attachBackgroundAudio(int32_t id, const std::shared_ptr<LiveMusicSourceWin>& source,
                                            const std::string& path, double gain, bool loop, bool monitor)
{
    if (!source) {
        attachMusic(id, path, gain, loop, monitor);
        return;
    }
    // The engine's own source (already started, its gain and loop kept by the engine).
    desk_->attachBackgroundAudio(id, source, monitor);
    // The port's own player for this id is dropped only after the desk has been given the engine's
    // source.
    music_.erase(id);
}

void LiveMixDeskPort::keepOnly(const std::vector<int32_t>& ids)
{
    desk_->setWindowSources(ids);
    // erase returns the next entry, so the loop header does not advance. With ids 1 and 3, music
    // for 1, 2 and 3 loses only 2.
    for (auto it = music_.begin(); it != music_.end();)
        it = std::find(ids.begin(), ids.end(), it->first) == ids.end() ? music_.erase(it) : std::next(it);
}

void LiveMixDeskPort::setDelayMs(int32_t milliseconds) { desk_->setDelayMs(milliseconds); }

void LiveMixDeskPort::setStreamSink(std::function<void(const float*, int32_t)> sink) { sink_ = std::move(sink); }

void LiveMixDeskPort::setBlockHandlers(LiveDeskBlockHandler program, LiveDeskBlockHandler host)
{
    setStreamSink(std::move(program));
    desk_->setBlockCallback(std::move(host));
}

void LiveMixDeskPort::setWindowStream(int32_t id, bool on) { desk_->setWindowStream(id, on); }

void LiveMixDeskPort::setWindowMonitor(int32_t id, bool on) { desk_->setWindowMonitor(id, on); }

void LiveMixDeskPort::setWindowDelayMs(int32_t id, int32_t milliseconds) { desk_->setWindowDelayMs(id, milliseconds); }

void LiveMixDeskPort::setMicCapture(LiveMicPort* mic)
{
    // A null microphone changes nothing; a sink set earlier on another one stays.
    if (!mic)
        return;
    // The callback holds the inlet rather than the port, so it may outlive the port. The lock is
    // kept during the push so that the desk cannot be destroyed midway.
    mic->setSampleSink([inlet = micInlet_](const float* samples, int frames, int rate, int channels) {
        std::lock_guard lock(inlet->lock);
        if (inlet->desk)
            inlet->desk->pushMicAudio(samples, frames, rate, channels);
    });
}

void LiveMixDeskPort::markMicStarted() { desk_->markMicStarted(); }

bool LiveMixDeskPort::micDead() const { return desk_->micDead(); }

std::shared_ptr<LiveExtraMicPort> LiveMixDeskPort::setExtraMicCapture(int32_t slot, std::shared_ptr<LiveExtraMicPort> mic)
{
    // Slots are 0 to 2. For any other, the caller gets its own microphone back, as nothing took
    // it.
    if (slot < 0 || slot > 2)
        return mic;
    std::shared_ptr<LiveExtraMicPort> previous;
    {
        // The lock covers only the swap; the desk is called without it.
        std::lock_guard lock(extraLock_);
        previous = std::exchange(extraMics_[size_t(slot)], mic);
    }
    // The desk's previous capture is the previous port's: its owner stops it.
    desk_->setExtraMicCapture(slot, mic ? mic->deskCapture() : nullptr);
    return previous;
}

void LiveMixDeskPort::setExtraMicRouting(int32_t slot, bool stream, bool monitor)
{
    desk_->setExtraMicRouting(slot, stream, monitor);
}

void LiveMixDeskPort::pullDeviceAudio(float* samples, int32_t frames) { desk_->pullDeviceAudio(samples, frames); }

std::string LiveMixDeskPort::diagnostics() const { return desk_->diagnostics(); }

void LiveMixDeskPort::setCallsBus(bool present, bool stream, bool monitor, float gain)
{
    desk_->setCallsBus(present, stream, monitor, gain);
}

void LiveMixDeskPort::setPeerListen(const std::string& id, bool on) { desk_->setPeerListen(id, on); }

void LiveMixDeskPort::setPeerMuted(const std::string& id, bool muted) { desk_->setPeerMuted(id, muted); }

void LiveMixDeskPort::setGuestGain(const std::string& id, float gain) { desk_->setGuestGain(id, gain); }

// This setter and those down to setMicGain write directly to fields of the desk, without a lock of
// the port.
void LiveMixDeskPort::setMonitorOn(bool on) { desk_->monitorMaster.store(on); }

void LiveMixDeskPort::setMicToMonitor(bool on) { desk_->micToMonitor.store(on); }

void LiveMixDeskPort::setHostMicToGuests(bool on) { desk_->micToGuests.store(on); }

void LiveMixDeskPort::setKeepInStep(bool on) { desk_->micTimingCorrection.store(on); }

void LiveMixDeskPort::setMicGain(double gain) { desk_->micGain.store(gain); }

void LiveMixDeskPort::setPeers(const std::vector<std::shared_ptr<LiveGuestSourceWin>>& peers)
{
    // The desk takes peers by their base type, so the list is rebuilt; the new pointers share
    // ownership of the same guests.
    desk_->setPeers(std::vector<std::shared_ptr<LiveMixPeer>>(peers.begin(), peers.end()));
}

// Takes effect from the next attach; sources already on the desk are not looked up again.
void LiveMixDeskPort::setSoundFinder(SoundFinder finder) { finder_ = std::move(finder); }

} // namespace tarnwicklive
