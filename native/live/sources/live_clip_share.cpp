#include "live/sources/live_clip_share.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "live/sources/live_media_source_win.h"
#include "live/sources/live_thread_reaper.h"

namespace tarnwicklive {

LiveClipShare& LiveClipShare::process()
{
    static LiveClipShare share;
    return share;
}

LiveClipShare::Entry* LiveClipShare::find(const LiveMediaSourceWin* source)
{
    const auto it = std::find_if(entries_.begin(), entries_.end(), [source](const Entry& e) { return e.key == source; });
    return it == entries_.end() ? nullptr : &*it;
}

void LiveClipShare::seat(std::vector<Reader>& readers, Reader reader)
{
    const auto at = reader.onAir ? std::find_if(readers.begin(), readers.end(), [](const Reader& r) { return !r.onAir; })
                                 : readers.end();
    readers.insert(at, reader);
}

bool LiveClipShare::atItsStart(LiveMediaSourceWin& source, const std::vector<std::string>& paths, bool loop,
                               double withinSeconds)
{
    // Same course only: playing, not paused, never sought, still at its start.
    return source.running() && !source.paused.load() && !source.ended.load() && source.untouched() &&
           source.loop.load() == loop && source.clipInfo() == 0 && source.positionSeconds() <= withinSeconds &&
           source.playlist() == paths;
}

std::shared_ptr<LiveMediaSourceWin> LiveClipShare::join(const std::vector<std::string>& paths, bool loop,
                                                        const void* owner, bool onAir, uint64_t& reader)
{
    std::lock_guard guard(lock_);
    std::erase_if(entries_, [](const Entry& e) { return e.source.expired() || (e.readers.empty() && !e.kept); });
    for (Entry& e : entries_) {
        const bool ownerReads = std::any_of(e.readers.begin(), e.readers.end(),
                                            [owner](const Reader& r) { return r.owner == owner; });
        if (ownerReads || e.loop != loop)
            continue;
        std::shared_ptr<LiveMediaSourceWin> source = e.source.lock();
        if (!source || !atItsStart(*source, paths, loop, kJoinSeconds))
            continue;
        reader = nextReader_++;
        seat(e.readers, {reader, owner, onAir});
        e.kept.reset();
        source->lingering = false;
        std::fprintf(stderr, "[LiveSrc] clip shared by %zu engines (one decoder)\n", e.readers.size());
        return source;
    }
    return nullptr;
}

bool LiveClipShare::cuedByOthers(const Entry& e, const void* owner)
{
    return !e.readers.empty() &&
           std::none_of(e.readers.begin(), e.readers.end(), [owner](const Reader& r) { return r.owner == owner; });
}

std::shared_ptr<LiveMediaSourceWin> LiveClipShare::shownPlayback(Entry& e, const std::vector<std::string>& paths,
                                                                 bool loop, const void* owner, bool onAir, bool cued)
{
    if (e.loop != loop)
        return nullptr;
    if (cued) {
        // Held on its picture by another engine only (a studio preview's cued clip), or
        // left a moment ago: the preview may switch to its next scene a frame before the
        // program takes the one it cued.
        if (!onAir || !(cuedByOthers(e, owner) || (e.readers.empty() && e.kept)))
            return nullptr;
    } else {
        // Read by the other engine, or left a moment ago: a playback only the caller's
        // engine reads (a second window of one clip) is not shared with itself. The
        // caller's engine may read it too, in the window of the scene it is leaving.
        const bool othersRead = std::any_of(e.readers.begin(), e.readers.end(),
                                            [owner](const Reader& r) { return r.owner != owner; });
        if (!othersRead && !e.kept)
            return nullptr;
    }
    std::shared_ptr<LiveMediaSourceWin> source = e.source.lock();
    if (!source || !source->running() || source->paused.load() != cued || source->ended.load() ||
        source->playlist() != paths)
        return nullptr;
    // A cued playback that has no first picture yet would hold the switch until it has one:
    // the output's window opens the clips itself.
    if (cued && !source->pictureAtHand())
        return nullptr;
    return source;
}

std::shared_ptr<LiveMediaSourceWin> LiveClipShare::takeOver(const std::vector<std::string>& paths, bool loop,
                                                            const void* owner, bool onAir, uint64_t& reader,
                                                            bool cuedToo)
{
    std::lock_guard guard(lock_);
    // A playing playback first; else, for an on-air window at a TAKE, one the other engine
    // holds cued: the program plays the clips from where the preview holds them, without
    // a decoder of its own opening and starting them over.
    for (const bool cued : {false, true}) {
        if (cued && !cuedToo)
            break;
        for (Entry& e : entries_) {
            std::shared_ptr<LiveMediaSourceWin> source = shownPlayback(e, paths, loop, owner, onAir, cued);
            if (!source)
                continue;
            reader = nextReader_++;
            seat(e.readers, {reader, owner, onAir});
            e.kept.reset();
            source->lingering = false;
            if (cued)
                source->paused = false;
            std::fprintf(stderr,
                         "[LiveSrc] clip taken over from the other engine at %.2fs%s (%zu reader(s), no new decoder)\n",
                         source->positionSeconds(), cued ? ", cued there" : "", e.readers.size());
            return source;
        }
    }
    return nullptr;
}

std::shared_ptr<LiveMediaSourceWin> LiveClipShare::takeLeft(const std::vector<std::string>& paths, bool loop,
                                                            const void* owner, bool onAir, uint64_t& reader)
{
    std::lock_guard guard(lock_);
    for (Entry& e : entries_) {
        if (!e.readers.empty() || !e.kept || e.loop != loop)
            continue;
        std::shared_ptr<LiveMediaSourceWin> source = e.source.lock();
        // A cued one left is the other engine's next scene: the program takes it at the TAKE.
        if (!source || !source->running() || source->paused.load() || source->ended.load() ||
            source->playlist() != paths)
            continue;
        reader = nextReader_++;
        seat(e.readers, {reader, owner, onAir});
        e.kept.reset();
        source->lingering = false;
        std::fprintf(stderr, "[LiveSrc] clip left at %.2fs cued again from its start (no new decoder)\n",
                     source->positionSeconds());
        return source;
    }
    return nullptr;
}

std::shared_ptr<LiveMediaSourceWin> LiveClipShare::readAlong(const std::vector<std::string>& paths, bool loop,
                                                             const void* owner, bool onAir, uint64_t& reader)
{
    std::lock_guard guard(lock_);
    for (Entry& e : entries_) {
        const bool othersRead = std::any_of(e.readers.begin(), e.readers.end(),
                                            [owner](const Reader& r) { return r.owner != owner; });
        if (!othersRead || e.loop != loop)
            continue;
        std::shared_ptr<LiveMediaSourceWin> source = e.source.lock();
        if (!source || !source->running() || source->paused.load() || source->ended.load() ||
            source->playlist() != paths)
            continue;
        reader = nextReader_++;
        e.readers.push_back({reader, owner, onAir});
        return source;
    }
    return nullptr;
}

bool LiveClipShare::playingFromAnyPoint(Entry& e, const std::vector<std::string>& paths, bool loop)
{
    std::shared_ptr<LiveMediaSourceWin> source = e.source.lock();
    return e.loop == loop && source && source->running() && !source->paused.load() && !source->ended.load() &&
           source->playlist() == paths;
}

bool LiveClipShare::shownByOthers(const std::vector<std::string>& paths, bool loop, const void* owner, bool onAir)
{
    std::lock_guard guard(lock_);
    return std::any_of(entries_.begin(), entries_.end(), [&](Entry& e) {
        const bool othersRead = std::any_of(e.readers.begin(), e.readers.end(),
                                            [owner](const Reader& r) { return r.owner != owner; });
        if (othersRead)
            return shownPlayback(e, paths, loop, owner, onAir, false) ||
                   shownPlayback(e, paths, loop, owner, onAir, true);
        // Played by the caller's engine alone, in the scene it fades out, or left a moment
        // ago: the other engine's window of these clips goes on with that playback.
        return (!e.readers.empty() || e.kept) && playingFromAnyPoint(e, paths, loop);
    });
}

void LiveClipShare::linger(const std::shared_ptr<LiveMediaSourceWin>& source, bool loop)
{
    {
        std::lock_guard guard(lock_);
        if (find(source.get()))
            return;
        Entry e;
        e.source = source;
        e.key = source.get();
        e.loop = loop;
        e.kept = source;
        entries_.push_back(std::move(e));
        source->lingering = true;
    }
    // A cued playback waits only for the other engine's switch a frame or two later: held
    // as long as a playing one, at TAKEs a second apart the cued scenes left stayed open
    // besides the new ones.
    const double seconds = source->paused.load() ? kCuedLingerSeconds : kLingerSeconds;
    const bool spawned = LiveThreadReaper::instance().spawn("clip-linger", [source, seconds] {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        if (LiveClipShare::process().endLinger(source.get()))
            source->stop();
    });
    if (!spawned && endLinger(source.get()))
        source->stop();
}

bool LiveClipShare::endLinger(const LiveMediaSourceWin* source)
{
    std::lock_guard guard(lock_);
    Entry* e = find(source);
    if (!e || !e->kept || !e->readers.empty())
        return false;
    std::erase_if(entries_, [source](const Entry& x) { return x.key == source; });
    return true;
}

uint64_t LiveClipShare::add(const std::shared_ptr<LiveMediaSourceWin>& source, bool loop, const void* owner,
                           bool onAir)
{
    std::lock_guard guard(lock_);
    const uint64_t reader = nextReader_++;
    if (Entry* e = find(source.get())) {
        seat(e->readers, {reader, owner, onAir});
        return reader;
    }
    entries_.push_back({source, source.get(), loop, {{reader, owner, onAir}}, {}});
    return reader;
}

void LiveClipShare::leave(const LiveMediaSourceWin* source, uint64_t reader)
{
    std::lock_guard guard(lock_);
    Entry* e = find(source);
    if (!e)
        return;
    std::erase_if(e->readers, [reader](const Reader& r) { return r.id == reader; });
    if (e->readers.empty())
        std::erase_if(entries_, [source](const Entry& x) { return x.key == source; });
}

bool LiveClipShare::holdsClock(const LiveMediaSourceWin* source, uint64_t reader)
{
    std::lock_guard guard(lock_);
    const Entry* e = find(source);
    return !e || e->readers.empty() || e->readers.front().id == reader;
}

int32_t LiveClipShare::otherReaders(const LiveMediaSourceWin* source, uint64_t reader)
{
    std::lock_guard guard(lock_);
    const Entry* e = find(source);
    if (!e)
        return 0;
    return static_cast<int32_t>(std::count_if(e->readers.begin(), e->readers.end(),
                                              [reader](const Reader& r) { return r.id != reader; }));
}

} // namespace tarnwicklive
