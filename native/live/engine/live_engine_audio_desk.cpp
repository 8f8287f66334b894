// The audio desk as the live windows, the engine's own clips and the scene music ask for it.
// Compose thread.
#include "live/engine/live_engine_win.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "live/guests/live_guest_share_win.h"
#include "live/sources/live_music_source_win.h"

namespace tarnwicklive {

namespace {

constexpr int32_t kDeskFrameClipId = -1000;
constexpr int32_t kDeskCoverClipId = -1002;
constexpr int32_t kDeskOutgoingFrameId = -1003;

double deskWindowGain(double gain)
{
    return std::isfinite(gain) ? std::clamp(gain, 0.0, 1.0) : 1.0;
}

// Device names come from drivers and users: a line break would split a log line.
std::string deskOneLine(std::string text)
{
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
    return text;
}

int32_t deskOutgoingId(int32_t windowId)
{
    return static_cast<int32_t>(-(int64_t(windowId) + 100000));
}

} // namespace

std::shared_ptr<LiveGuestSourceWin> LiveEngineWin::FindGuestShare(const std::string& guestId)
{
    if (guestId.empty())
        return nullptr;
    if (!preview)
        return call_.findGuest(guestId);
    // The preview reaches the program's call through the link registration gave it.
    if (!guestSharePreview)
        return nullptr;
    std::lock_guard lock(guestSharePreview->mutex);
    return guestSharePreview->call ? guestSharePreview->call->findGuest(guestId) : nullptr;
}

void LiveEngineWin::SyncAudioDesk()
{
    std::vector<int32_t> ids;
    std::lock_guard lock(audioDeviceLock);
    if (!desk_)
        return;
    for (size_t i = 0; i < sceneWindows.size(); ++i) {
        const LiveComposedWindow& w = sceneWindows[i];
        const int32_t id = w.spec.id;
        desk_->setGain(id, deskWindowGain(w.spec.gain));
        if (w.run.clip) {
            desk_->attachSource(id, "clip:" + std::to_string(id), w.spec.audioOn, w.spec.monitorOn);
            ids.push_back(id);
        } else if (w.spec.kind == kLiveSourcePage && w.run.page) {
            // Keyed by window, not by address: addresses may carry keys.
            desk_->attachSource(id, "page:" + std::to_string(id), w.spec.audioOn, w.spec.monitorOn);
            ids.push_back(id);
        } else if (w.run.deckLink) {
            // One input sounds once, under the first window that shows it.
            const bool earlier = std::any_of(sceneWindows.begin(), sceneWindows.begin() + long(i),
                                             [&](const LiveComposedWindow& e) { return e.run.deckLink == w.run.deckLink; });
            if (!earlier) {
                desk_->attachSource(id, "card:" + deskOneLine(w.spec.deckLink.deviceKey), w.spec.audioOn, w.spec.monitorOn);
                ids.push_back(id);
            }
        } else if (w.run.network) {
            // The key names the window, never the address (it may hold credentials).
            desk_->attachSource(id, "network:" + std::to_string(id), w.spec.audioOn, w.spec.monitorOn);
            ids.push_back(id);
        } else if (w.spec.kind == kLiveSourceGuest && !preview && FindGuestShare(w.spec.path)) {
            // The preview engine shows guests but never puts their sound on the desk.
            desk_->attachSource(id, "guest:" + w.spec.path, w.spec.audioOn, w.spec.monitorOn);
            ids.push_back(id);
        }
    }
    if (frameClip_) {
        desk_->attachSource(kDeskFrameClipId, "frame:clip", false, false);
        ids.push_back(kDeskFrameClipId);
    }
    if (coverClip) {
        desk_->attachSource(kDeskCoverClipId, "cover:clip", activeCoverSound, activeCoverSound);
        ids.push_back(kDeskCoverClipId);
    }
    if (logoClip_) {
        // The logo clip keeps its desk entry (sound nowhere) across scenes.
        desk_->attachSource(-1001, "logo:clip", false, false);
        ids.push_back(-1001);
    }
    if (outgoing.active) {
        for (const LiveComposedWindow& w : outgoing.windows)
            if (w.run.clip) {
                desk_->attachSource(deskOutgoingId(w.spec.id), "clip:" + std::to_string(w.spec.id), w.spec.audioOn,
                                    w.spec.monitorOn);
                ids.push_back(deskOutgoingId(w.spec.id));
            }
        if (outgoing.frameTaken && outgoing.frameClip) {
            desk_->attachSource(kDeskOutgoingFrameId, "frame:outgoing", false, false);
            ids.push_back(kDeskOutgoingFrameId);
        }
        const double x = fadeCoverRunning && !holdOn ? OutgoingSceneLevel() : 1.0;
        for (const LiveComposedWindow& w : outgoing.windows)
            if (w.run.clip)
                desk_->setGain(deskOutgoingId(w.spec.id), deskWindowGain(w.spec.gain) * x);
        for (const LiveComposedWindow& w : sceneWindows)
            desk_->setGain(w.spec.id, deskWindowGain(w.spec.gain) * (1.0 - x));
    }
    SyncSceneMusic(ids);
    desk_->keepOnly(ids);
}

void LiveEngineWin::OnDeskBlock(const float* samples, int32_t frames)
{
    deckLinkOut_.pushAudio(samples, frames);
    if (!live.load() || !encodeAudio || (recording.load() && !armed.load()))
        return;
    if (!soundAligned.exchange(true)) {
        // The picture started before the first sound block: pad the gap once so both clocks
        // start together. A long or negative gap means something else is wrong; leave it.
        const int64_t gapUs = (nowNs() - liveStartNs.load()) / 1000;
        if (gapUs > 0 && gapUs < 200000) {
            const int32_t silentFrames = static_cast<int32_t>(gapUs * 48000 / 1000000);
            std::vector<float> silence(size_t(silentFrames) * 2, 0.0f);
            encodeAudio(silence.data(), silentFrames);
            std::fprintf(stderr, "[LiveSync] sound clock aligned to picture: +%dms\n", static_cast<int>(gapUs / 1000));
        }
    }
    encodeAudio(samples, frames);
}

void LiveEngineWin::SyncSceneMusic(std::vector<int32_t>& ids)
{
    if (!currentScene.audiosGiven) {
        for (const SceneMusic& music : sceneMusic)
            ids.push_back(music.deskId);
        return;
    }
    std::vector<SceneMusic> kept;
    std::vector<bool> taken(sceneMusic.size(), false);
    for (const LiveAudioTrack& track : currentScene.audios) {
        SceneMusic music;
        bool found = false;
        for (size_t i = 0; i < sceneMusic.size() && !found; ++i)
            if (!taken[i] && sceneMusic[i].path == track.path) {
                taken[i] = true;
                music = sceneMusic[i];
                found = true;
            }
        music.gain = deskWindowGain(track.gain);
        music.loop = track.loop;
        if (!found) {
            music.deskId = nextMusicDeskId--;
            music.id = track.id;
            music.path = track.path;
            music.source = factory_ ? factory_->makeMusicSource(track.id, track.path, music.gain, music.loop) : nullptr;
        }
        if (music.source) {
            // A stopped desk stops the music it held; a kept source starts again here
            // (a running one is left as it plays).
            music.source->start();
            music.source->gain.store(music.gain);
            music.source->loop.store(music.loop);
        }
        desk_->attachBackgroundAudio(music.deskId, music.source, music.path, music.gain, music.loop, track.monitor);
        ids.push_back(music.deskId);
        kept.push_back(std::move(music));
    }
    sceneMusic = std::move(kept);
}

} // namespace tarnwicklive
