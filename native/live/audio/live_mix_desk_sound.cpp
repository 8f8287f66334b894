// Windows whose sound the desk knows only through a pull (the engine's clips, pages and
// streams behind a factory).
#include "live/audio/live_mix_desk.h"

#include <algorithm>
#include <cstdio>

#include "live/audio/live_mix_sound.h"
#include "live/sources/live_music_source_win.h"

namespace tarnwicklive {

namespace {

// Moves the reference into the list as shared_ptr<void>, which still runs the right deleter, so
// that the last release can wait until windowsLock_ is free. An empty reference adds nothing.
template<typename T>
void deskSoundTake(std::vector<std::shared_ptr<void>>& into, std::shared_ptr<T>& ref)
{
    if (ref)
        into.push_back(std::move(ref));
    ref.reset();
}

bool deskSameSound(const std::shared_ptr<LiveMixSound>& a, const std::shared_ptr<LiveMixSound>& b)
{
    if (!a || !b)
        return a == b;
    return a->origin() == b->origin();
}

} // namespace

// A non-null sound pushes out the window's other sources, because mixBlock looks at e.sound last
// and would go on pulling the older one. A null sound clears e.sound and leaves the other sources
// attached. The two flags are set either way.
void LiveMixDesk::attachSound(int32_t window, std::shared_ptr<LiveMixSound> sound, bool stream, bool monitor)
{
    Released after;
    {
        std::lock_guard lock(windowsLock_);
        WindowEntry& e = entryFor(window);
        const bool changed = !deskSameSound(e.sound, sound);
        if (sound) {
            deskSoundTake(after.refs, e.source);
            deskSoundTake(after.refs, e.page);
            deskSoundTake(after.refs, e.network);
            deskSoundTake(after.refs, e.card);
            if (e.music)
                after.music.push_back(std::move(e.music));
            e.music.reset();
            e.pagePull = nullptr;
            e.guest.reset();
        }
        // The same source wrapped again keeps its entry; the new wrapper goes after the unlock.
        if (changed) {
            deskSoundTake(after.refs, e.sound);
            e.sound = std::move(sound);
        } else {
            deskSoundTake(after.refs, sound);
        }
        e.stream = stream;
        e.monitor = monitor;
        if (changed)
            std::fprintf(stderr, "[LiveMix] window %d: sound %s (stream=%d monitor=%d)\n", window,
                         e.sound ? "attached" : "cleared", stream ? 1 : 0, monitor ? 1 : 0);
    }
    // Called outside the lock scope, so that letting go of replaced sources does not hold up
    // mixBlock, which needs windowsLock_ for each block.
    after.finish();
}

// Lets several windows share one source within a block: the first pull is kept under its origin
// and later windows get a copy, since a second pull would move the source on by another block. 960
// frames make 1920 floats. mixBlock sets soundsUsed_ to 0 before each round of pulls; without
// that, old samples would be heard again.
void LiveMixDesk::pullSoundOnce(LiveMixSound& sound, float* samples, int32_t frames)
{
    const size_t count = size_t(std::max(frames, 0)) * 2;
    const void* origin = sound.origin();
    for (size_t i = 0; i < soundsUsed_; ++i)
        if (soundsPulled_[i].first == origin && soundsPulled_[i].second.size() == count) {
            std::copy_n(soundsPulled_[i].second.data(), count, samples);
            return;
        }
    sound.pullAudio(samples, frames);
    if (soundsPulled_.size() <= soundsUsed_)
        soundsPulled_.emplace_back();
    auto& pulled = soundsPulled_[soundsUsed_++];
    pulled.first = origin;
    pulled.second.assign(samples, samples + count);
}

} // namespace tarnwicklive
