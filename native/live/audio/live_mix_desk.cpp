// The desk's model: window sources, routing, gains, extra microphones, peers, the call
// bus and the level report.
#include "live/audio/live_mix_desk.h"

#include <algorithm>
#include <cstdio>

#include "live/audio/live_extra_mic_win.h"
#include "live/audio/live_mix_level_report.h"
#include "live/audio/live_mix_peer.h"
#include "live/capture/live_deck_link_source_win.h"
#include "live/sources/live_clock.h"
#include "live/sources/live_media_source_win.h"
#include "live/sources/live_music_source_win.h"
#include "live/sources/live_network_source_win.h"

extern "C" {
#include <libswresample/swresample.h>
}

namespace tarnwicklive {

namespace {

const char* deskOnOff(bool on) { return on ? "ON" : "off"; }

// Moves a reference out of its slot into a list that outlives the lock. A shared_ptr<void> keeps
// the original deleter, so one list can hold media sources, pages, cards and sounds alike. An
// empty slot adds nothing.
template<typename T>
void deskTake(std::vector<std::shared_ptr<void>>& into, std::shared_ptr<T>& ref)
{
    if (ref)
        into.push_back(std::move(ref));
    ref.reset();
}

} // namespace

// Called once the lock's scope has closed. Music is told to stop before its reference goes. The
// references in refs are simply dropped, and a source is destroyed here only if the desk was its
// last owner.
void LiveMixDesk::Released::finish()
{
    for (auto& m : music)
        if (m)
            m->stop();
    music.clear();
    refs.clear();
}

// The monitor asks msNow() at each call, so an msClock set after construction still reaches it.
// The captured this stays valid because the desk can be neither copied nor moved.
LiveMixDesk::LiveMixDesk() : monitor_([this] { return msNow(); }) {}

LiveMixDesk::~LiveMixDesk()
{
    // stop() has to come first: the desk thread works with micCorrector_, which must not be freed
    // while a block is being resampled.
    stop();
    swr_free(&micCorrector_);
}

int64_t LiveMixDesk::msNow() const { return msClock ? msClock() : nowMs(); }

// Creates the entry when the window is unknown, with stream and monitor off and no delay, so
// attaching even an empty reference makes the window exist. The caller must hold windowsLock_.
LiveMixDesk::WindowEntry& LiveMixDesk::entryFor(int32_t window) { return windows_[window]; }

void LiveMixDesk::attachSource(int32_t window, std::shared_ptr<LiveMediaSourceWin> source, bool stream, bool monitor)
{
    Released after;
    {
        std::lock_guard lock(windowsLock_);
        WindowEntry& e = entryFor(window);
        // Compared before anything moves, since source is empty after the assignment below.
        // Attaching the same source again keeps it in place and updates the routing flags.
        const bool changed = e.source != source;
        // Only a real source pushes out the page, card and sound; an empty one leaves them in the
        // window. The guest, music and network slots stay as they are either way.
        if (source) {
            deskTake(after.refs, e.page);
            deskTake(after.refs, e.card);
            deskTake(after.refs, e.sound);
        }
        if (changed)
            deskTake(after.refs, e.source);
        e.source = std::move(source);
        e.stream = stream;
        e.monitor = monitor;
        if (changed)
            std::fprintf(stderr, "[LiveMix] window %d: source %s (stream=%d monitor=%d)\n", window,
                         e.source ? "attached" : "cleared", stream ? 1 : 0, monitor ? 1 : 0);
    }
    after.finish();
}

void LiveMixDesk::attachGuest(int32_t window, std::shared_ptr<LiveMixPeer> guest, const std::string& guestId,
                              bool stream, bool monitor)
{
    Released after;
    {
        std::lock_guard lock(windowsLock_);
        WindowEntry& e = entryFor(window);
        const bool changed = e.guest != guest;
        // Unlike the page, card and sound, the media source goes even when guest is empty, so
        // clearing the guest clears it too.
        deskTake(after.refs, e.source);
        if (guest) {
            deskTake(after.refs, e.page);
            deskTake(after.refs, e.card);
            deskTake(after.refs, e.sound);
        }
        e.guest = std::move(guest);
        e.guestId = guestId;
        e.stream = stream;
        e.monitor = monitor;
        if (changed)
            std::fprintf(stderr, "[LiveMix] window %d: guest %s on the desk (stream %s, monitor %s)\n", window,
                         guestId.c_str(), deskOnOff(stream), deskOnOff(monitor));
    }
    after.finish();
}

void LiveMixDesk::attachBackgroundAudio(int32_t window, std::shared_ptr<LiveMusicSourceWin> music, bool monitor)
{
    Released after;
    {
        std::lock_guard lock(windowsLock_);
        WindowEntry& e = entryFor(window);
        const bool changed = e.music != music;
        // The old music is queued for a stop only when another, or none, takes its place. Handing
        // in the music that is already attached must not stop it.
        if (changed && e.music)
            after.music.push_back(std::move(e.music));
        e.music = std::move(music);
        e.source.reset();
        e.guest.reset();
        if (e.music)
            deskTake(after.refs, e.sound);
        // There is no stream parameter: attaching puts the window on the stream, and
        // setWindowStream() can take it off afterwards.
        e.stream = true;
        e.monitor = monitor;
        if (changed)
            std::fprintf(stderr, "[LiveMix] window %d: background audio %s on the desk\n", window,
                         e.music ? e.music->path().c_str() : "cleared");
    }
    after.finish();
}

void LiveMixDesk::attachNetworkStream(int32_t window, std::shared_ptr<LiveNetworkSourceWin> network, bool stream,
                                      bool monitor)
{
    Released after;
    {
        std::lock_guard lock(windowsLock_);
        WindowEntry& e = entryFor(window);
        const bool changed = e.network != network;
        deskTake(after.refs, e.card);
        if (network)
            deskTake(after.refs, e.sound);
        e.source.reset();
        e.guest.reset();
        e.page.reset();
        e.music.reset(); // released without a stop, as before
        e.network = std::move(network);
        e.stream = stream;
        e.monitor = monitor;
        if (changed)
            std::fprintf(stderr, "[LiveMix] window %d: network stream %s on the desk (stream %s, monitor %s)\n", window,
                         e.network ? "attached" : "cleared", deskOnOff(stream), deskOnOff(monitor));
    }
    after.finish();
}

void LiveMixDesk::attachCaptureCard(int32_t window, std::shared_ptr<LiveDeckLinkSourceWin> card, bool stream,
                                    bool monitor)
{
    Released after;
    {
        std::lock_guard lock(windowsLock_);
        WindowEntry& e = entryFor(window);
        const bool changed = e.card != card;
        if (changed)
            deskTake(after.refs, e.card);
        deskTake(after.refs, e.source);
        deskTake(after.refs, e.page);
        deskTake(after.refs, e.network);
        deskTake(after.refs, e.sound);
        if (e.music)
            after.music.push_back(std::move(e.music));
        e.music.reset();
        e.guest.reset();
        e.card = std::move(card);
        e.stream = stream;
        e.monitor = monitor;
        if (changed)
            std::fprintf(stderr, "[LiveMix] window %d: capture card on the desk (stream %s, monitor %s)\n", window,
                         deskOnOff(stream), deskOnOff(monitor));
    }
    after.finish();
}

void LiveMixDesk::detachWindow(int32_t window)
{
    Released after;
    {
        std::lock_guard lock(windowsLock_);
        auto it = windows_.find(window);
        if (it == windows_.end())
            return;
        deskTake(after.refs, it->second.source);
        deskTake(after.refs, it->second.card);
        deskTake(after.refs, it->second.sound);
        // The gain stays in windowGains_ and is found again if the same number returns. Routing
        // and delay are part of the entry and go with it.
        windows_.erase(it);
    }
    after.finish();
}

// Drops the windows whose numbers are not in keep; an empty list drops them all. Numbers without
// an entry are ignored, not created: with windows 1, 2 and 3 and keep = {2, 5}, only window 2
// remains.
void LiveMixDesk::setWindowSources(const std::vector<int32_t>& keep)
{
    Released after;
    {
        std::lock_guard lock(windowsLock_);
        for (auto it = windows_.begin(); it != windows_.end();) {
            if (std::find(keep.begin(), keep.end(), it->first) != keep.end()) {
                ++it;
                continue;
            }
            WindowEntry& e = it->second;
            deskTake(after.refs, e.source);
            deskTake(after.refs, e.page);
            deskTake(after.refs, e.card);
            deskTake(after.refs, e.sound);
            if (e.music)
                after.music.push_back(std::move(e.music));
            it = windows_.erase(it);
        }
    }
    after.finish();
}

// Peers and windows are emptied one after the other, each under its own lock and never both at
// once, so no lock order has to be kept here. Gains, mutes and listens are stored by number or id
// outside the emptied containers and survive.
void LiveMixDesk::clearSources()
{
    std::vector<PeerEntry> oldPeers;
    {
        std::lock_guard lock(peersLock_);
        oldPeers.swap(peers_);
    }
    oldPeers.clear();
    Released after;
    {
        std::lock_guard lock(windowsLock_);
        for (auto& [number, e] : windows_) {
            deskTake(after.refs, e.source);
            deskTake(after.refs, e.page);
            deskTake(after.refs, e.card);
            deskTake(after.refs, e.sound);
            if (e.music)
                after.music.push_back(std::move(e.music));
        }
        windows_.clear();
    }
    after.finish();
}

void LiveMixDesk::setWindowStream(int32_t window, bool on)
{
    bool switchedOff = false;
    {
        std::lock_guard lock(windowsLock_);
        auto it = windows_.find(window);
        if (it == windows_.end()) {
            std::fprintf(stderr, "[LiveMix] window %d: not here yet, stream %s noted for later\n", window,
                         on ? "on" : "off");
            return;
        }
        // Read before the overwrite: only a change from on to off counts, so a repeated off does
        // not reset the monitor. The reset waits until windowsLock_ is free.
        switchedOff = it->second.stream && !on;
        it->second.stream = on;
        std::fprintf(stderr, "[LiveMix] window %d: stream %s\n", window, deskOnOff(on));
    }
    // The monitor drops what it still holds of the window.
    if (switchedOff)
        monitor_.bumpReset();
}

void LiveMixDesk::setWindowMonitor(int32_t window, bool on)
{
    std::lock_guard lock(windowsLock_);
    auto it = windows_.find(window);
    if (it != windows_.end())
        it->second.monitor = on;
}

void LiveMixDesk::setWindowGain(int32_t window, float gain)
{
    std::lock_guard lock(windowsLock_);
    // Kept apart from the window entry, so a gain may be set before its window is attached.
    windowGains_[window] = clampMixGain(gain);
}

void LiveMixDesk::setWindowDelayMs(int32_t window, int32_t milliseconds)
{
    std::lock_guard lock(windowsLock_);
    auto it = windows_.find(window);
    if (it == windows_.end())
        return;
    const int32_t d = mixDelayFrames(milliseconds);
    // Compared in frames, so sending the same delay again discards nothing. After a real change
    // the held sound belongs to the old length and is dropped.
    if (d != it->second.delaySamples) {
        it->second.delaySamples = d;
        it->second.delayLine.clear();
    }
}

// Level and delay line start afresh, so nothing of the previous microphone carries over to the new
// one, while on and monitor stay as setExtraMicRouting() left them. An empty capture frees the
// slot.
std::shared_ptr<LiveExtraMicWin> LiveMixDesk::setExtraMicCapture(int32_t index, std::shared_ptr<LiveExtraMicWin> capture)
{
    if (index < 0 || index > 2)
        return capture;
    std::lock_guard lock(extraMicLock_);
    ExtraMicSlot& slot = extraMics_[size_t(index)];
    std::shared_ptr<LiveExtraMicWin> previous = std::move(slot.capture);
    slot.capture = std::move(capture);
    slot.level = 0.0f;
    slot.delayLine.clear();
    return previous;
}

void LiveMixDesk::setExtraMicRouting(int32_t index, bool on, bool monitor)
{
    if (index < 0 || index > 2)
        return;
    std::lock_guard lock(extraMicLock_);
    extraMics_[size_t(index)].on = on;
    extraMics_[size_t(index)].monitor = monitor;
}

// Builds the new list beside the old one, then puts it in place under the lock. Null peers are
// skipped, and each id is read once and kept in the entry. A peer that was already on the desk
// keeps its level, so its meter does not fall to zero on an update.
void LiveMixDesk::setPeers(std::vector<std::shared_ptr<LiveMixPeer>> peers)
{
    std::vector<PeerEntry> old;
    {
        std::lock_guard lock(peersLock_);
        std::vector<PeerEntry> next;
        for (auto& p : peers) {
            if (!p)
                continue;
            PeerEntry entry{p, p->id(), 0.0f};
            for (const PeerEntry& was : peers_)
                if (was.peer == p)
                    entry.level = was.level;
            next.push_back(std::move(entry));
        }
        if (next.size() != peers_.size())
            std::fprintf(stderr, "[LiveMix] peers on the desk: %zu (guests + IP cameras)\n", next.size());
        old.swap(peers_);
        peers_ = std::move(next);
    }
    // The old entries and the argument's own references go after the unlock, so a peer whose last
    // owner was here is destroyed outside peersLock_.
    old.clear();
    peers.clear();
}

// Gain, mute and listen are stored by guest id, not in the peer entry, so they may be set before
// the guest is on the desk, and setPeers() leaves them alone.
void LiveMixDesk::setGuestGain(const std::string& guestId, float gain)
{
    std::lock_guard lock(peersLock_);
    guestGains_[guestId] = clampMixGain(gain);
}

void LiveMixDesk::setPeerMuted(const std::string& guestId, bool on)
{
    std::lock_guard lock(peersLock_);
    if (on)
        mutedPeers_.insert(guestId);
    else
        mutedPeers_.erase(guestId);
}

void LiveMixDesk::setPeerListen(const std::string& guestId, bool on)
{
    std::lock_guard lock(peersLock_);
    if (on)
        listenedPeers_.insert(guestId);
    else
        listenedPeers_.erase(guestId);
    std::fprintf(stderr, "[LiveMix] listen %s: %s\n", guestId.c_str(), deskOnOff(on));
}

void LiveMixDesk::setCallsBus(bool inScene, bool stream, bool monitor, float gain)
{
    std::lock_guard lock(peersLock_);
    // A change of gain alone is stored without a log line.
    if (inScene != callsInScene_ || stream != callsStream_ || monitor != callsMonitor_)
        std::fprintf(stderr, "[LiveMix] Video call audio: %s (stream %s, monitor %s)\n",
                     inScene ? "in this scene" : "not in this scene", deskOnOff(stream), deskOnOff(monitor));
    callsInScene_ = inScene;
    callsStream_ = stream;
    callsMonitor_ = monitor;
    callsGain_ = clampMixGain(gain);
}

void LiveMixDesk::setBlockCallback(BlockCallback callback)
{
    std::lock_guard lock(guestFeedLock_);
    guestFeedCallback_ = std::move(callback);
}

void LiveMixDesk::markMicStarted()
{
    // The time goes in before the flag. The other way round, micDead() on another thread could see
    // a started microphone with the initial time 0 and report it dead.
    micLastMs_.store(msNow());
    micStarted_.store(true);
}

// A microphone that was never started is not dead. The limit is exclusive: 3000 ms after the last
// chunk it still counts as alive, at 3001 ms as dead, and the next valid chunk revives it.
bool LiveMixDesk::micDead() const { return micStarted_.load() && msNow() - micLastMs_.load() > 3000; }

// Returns flags in place of references, so a caller cannot prolong a source's life. An unknown
// window gives the defaults, and asking does not create an entry.
LiveMixDesk::WindowView LiveMixDesk::windowView(int32_t window)
{
    std::lock_guard lock(windowsLock_);
    WindowView view;
    auto it = windows_.find(window);
    if (it == windows_.end())
        return view;
    const WindowEntry& e = it->second;
    view.exists = true;
    view.source = e.source != nullptr;
    view.guest = e.guest != nullptr;
    view.page = e.page != nullptr;
    view.music = e.music != nullptr;
    view.network = e.network != nullptr;
    view.card = e.card != nullptr;
    view.sound = e.sound != nullptr;
    view.stream = e.stream;
    view.monitor = e.monitor;
    view.delaySamples = e.delaySamples;
    view.guestId = e.guestId;
    return view;
}

float LiveMixDesk::windowGain(int32_t window)
{
    std::lock_guard lock(windowsLock_);
    auto it = windowGains_.find(window);
    return it == windowGains_.end() ? 1.0f : it->second;
}

// Takes the three locks one after another, never nested, so the groups may show slightly different
// moments.
std::string LiveMixDesk::diagnostics()
{
    LiveMixLevelReport report;
    report.add("mic", micLevel_.load());
    {
        std::lock_guard lock(extraMicLock_);
        // Numbering follows the main microphone: slot 0 becomes mic2 and slot 2 becomes mic4. A
        // slot that is switched off reports 0 whatever it captures.
        for (size_t i = 0; i < extraMics_.size(); ++i)
            if (extraMics_[i].capture)
                report.add("mic" + std::to_string(i + 2), extraMics_[i].on ? extraMics_[i].capture->level() : 0.0f);
    }
    report.addFlag("micdead", micDead());
    {
        std::lock_guard lock(peersLock_);
        for (const PeerEntry& p : peers_)
            if (!p.id.empty())
                report.addNamed("guest:", p.id, p.level);
        report.add("calls", callsInScene_ ? callsLevel_ : 0.0f);
    }
    {
        std::lock_guard lock(windowsLock_);
        // Separate passes keep each kind together in the text. A window holding both a card and
        // music appears under both names with the same level.
        for (const auto& [number, e] : windows_)
            if (e.card)
                report.add("card:" + std::to_string(number), e.level);
        for (const auto& [number, e] : windows_)
            if (number >= 0 && (e.source || e.page || e.network || e.guest || e.sound))
                report.add("win:" + std::to_string(number), e.level);
        for (const auto& [number, e] : windows_)
            if (e.music)
                report.addNamed("musicpath:", e.music->path(), e.level);
    }
    return report.text();
}

} // namespace tarnwicklive
