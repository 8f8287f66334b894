// What the desk pulls for each of its keys: the sound of the scene's clip, page, network
// and capture-card windows, of the engine's own clips and of the call's guests.
#include "live/engine/live_engine_win.h"

#include <algorithm>

#include "live/guests/live_guest_source_win.h"

namespace tarnwicklive {

namespace {

constexpr int32_t kSoundFrameClipId = -1000;
constexpr int32_t kSoundLogoClipId = -1001;
constexpr int32_t kSoundCoverClipId = -1002;
constexpr int32_t kSoundOutgoingFrameId = -1003;
// Windows of a scene being faded out sit at -(100000 + window id).
constexpr int64_t kSoundOutgoingBase = 100000;

bool soundKeyIs(const std::string& key, const char* prefix)
{
    return key.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

template<typename Windows>
const LiveComposedWindow* soundWindow(const Windows& windows, int32_t id)
{
    const auto it = std::find_if(windows.begin(), windows.end(),
                                 [id](const LiveComposedWindow& w) { return w.spec.id == id; });
    return it == windows.end() ? nullptr : &*it;
}

} // namespace

// Sources without sound of their own give silence.
void LiveClipSource::pullAudio(float* samples, int32_t frames)
{
    if (samples && frames > 0)
        std::fill_n(samples, size_t(frames) * 2, 0.0f);
}

void LivePageSource::pullAudio(float* samples, int32_t frames)
{
    if (samples && frames > 0)
        std::fill_n(samples, size_t(frames) * 2, 0.0f);
}

void LiveEngineWin::InstallDeskSoundFinder()
{
    if (desk_)
        desk_->setSoundFinder([this](const std::string& key, int32_t id) { return FindDeskSound(key, id); });
}

LiveDeskPort::Sound LiveEngineWin::FindDeskSound(const std::string& key, int32_t id)
{
    LiveDeskPort::Sound sound;
    // The engine's own clips go by their fixed desk ids, whatever the key says of them.
    if (id == kSoundFrameClipId)
        sound.clip = frameClip_;
    else if (id == kSoundLogoClipId)
        sound.clip = logoClip_;
    else if (id == kSoundCoverClipId)
        sound.clip = coverClip;
    else if (id == kSoundOutgoingFrameId)
        sound.clip = outgoing.frameTaken ? outgoing.frameClip : nullptr;
    if (id <= kSoundFrameClipId && id > -kSoundOutgoingBase)
        return sound;

    if (soundKeyIs(key, "guest:")) {
        // The preview engine shows guests but never hears them.
        if (!preview)
            sound.guest = FindGuestShare(key.substr(6));
        return sound;
    }
    const LiveComposedWindow* window = nullptr;
    if (id <= -kSoundOutgoingBase) {
        if (outgoing.active)
            window = soundWindow(outgoing.windows, static_cast<int32_t>(-(int64_t(id) + kSoundOutgoingBase)));
    } else {
        window = soundWindow(sceneWindows, id);
    }
    if (!window)
        return sound;
    if (soundKeyIs(key, "clip:"))
        sound.clip = window->run.clip;
    else if (soundKeyIs(key, "page:"))
        sound.page = window->run.page;
    else if (soundKeyIs(key, "network:"))
        sound.network = window->run.network;
    else if (soundKeyIs(key, "card:"))
        sound.card = window->run.deckLink;
    return sound;
}

} // namespace tarnwicklive
