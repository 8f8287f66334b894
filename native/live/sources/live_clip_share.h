#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tarnwicklive {

class LiveMediaSourceWin;

// The clip playbacks of the process that the windows of different engines share: when the
// program and the preview engine open the same clips at the same moment, the second joins
// the first's decoder instead of decoding the file once more. A reader is known by its
// owner (the engine) and a number; one reader holds the playback's clock (its sound pulls
// move it, the others' give silence): an on-air reader (the program engine's window, whose
// sound goes out) before the others, else the first; the next one takes over when it leaves.
class LiveClipShare {
public:
    // A joined playback is at most this far into its clip, so that neither window misses
    // more of its start than one frame slot apart of two engines' scene changes.
    static constexpr double kJoinSeconds = 0.25;

    static LiveClipShare& process();

    // The playback of these clips (same list, same loop) another owner's window opened a
    // moment ago and nobody moved since, or null. The caller becomes one of its readers.
    std::shared_ptr<LiveMediaSourceWin> join(const std::vector<std::string>& paths, bool loop, const void* owner,
                                             bool onAir, uint64_t& reader);
    // The playback of these clips (same list, same loop) another owner's window plays now,
    // or left a moment ago, wherever it is in them, or null: at a TAKE each engine reads
    // what the other one showed at once instead of waiting for a decoder of its own. The
    // caller becomes its reader (an on-air one holding the clock). With `cuedToo`, an
    // on-air caller (the program at a TAKE) also takes a playback that only other owners'
    // windows read, or read a moment ago, held cued (paused) on its picture: it plays on
    // from there.
    std::shared_ptr<LiveMediaSourceWin> takeOver(const std::vector<std::string>& paths, bool loop, const void* owner,
                                                 bool onAir, uint64_t& reader, bool cuedToo = false);
    // A playing playback of these clips (same list, same loop) whose last reader left a
    // moment ago and that nobody took, or null: at a cut TAKE the preview cues the scene the
    // program just left, and its windows go back to the start of the playbacks the program
    // played rather than opening the files again. The caller becomes its only reader.
    std::shared_ptr<LiveMediaSourceWin> takeLeft(const std::vector<std::string>& paths, bool loop, const void* owner,
                                                 bool onAir, uint64_t& reader);
    // A playing playback of these clips (same list, same loop) that another owner's window
    // reads now, or null. The caller becomes one of its readers, after the others: a cued
    // window that shows only the playback's first picture until that owner lets go of it.
    std::shared_ptr<LiveMediaSourceWin> readAlong(const std::vector<std::string>& paths, bool loop, const void* owner,
                                                  bool onAir, uint64_t& reader);
    // Whether another owner's window plays these clips (same list, same loop) now, or, for
    // an on-air caller, holds them cued: the playback `takeOver` would give the caller's
    // window at a switch. Also whether the caller's own windows play them, or left them a
    // moment ago: at a TAKE the other engine's window of them takes that playback (cued at
    // its start, read along, or taken over), so the caller needs no decoder of its own.
    bool shownByOthers(const std::vector<std::string>& paths, bool loop, const void* owner, bool onAir);
    // The last reader of a playing or cued playback left: it stays open this long for the other
    // engine's next scene to take over (the two engines switch scenes a frame or two
    // apart), then stops unless someone took it.
    static constexpr double kLingerSeconds = 1.5;
    static constexpr double kCuedLingerSeconds = 0.25;
    void linger(const std::shared_ptr<LiveMediaSourceWin>& source, bool loop);
    // Lists a playback that the caller just opened as its first reader.
    uint64_t add(const std::shared_ptr<LiveMediaSourceWin>& source, bool loop, const void* owner, bool onAir);
    // The reader leaves; the clock passes to a reader that stays.
    void leave(const LiveMediaSourceWin* source, uint64_t reader);
    // Whether the reader moves the clock (the others' pulls give silence).
    bool holdsClock(const LiveMediaSourceWin* source, uint64_t reader);
    // Readers of the playback besides this one.
    int32_t otherReaders(const LiveMediaSourceWin* source, uint64_t reader);

private:
    struct Reader {
        uint64_t id = 0;
        const void* owner = nullptr;
        bool onAir = false;
    };
    struct Entry {
        std::weak_ptr<LiveMediaSourceWin> source;
        const LiveMediaSourceWin* key = nullptr;
        bool loop = false;
        std::vector<Reader> readers; // the first holds the clock
        // Held while the playback lingers without readers.
        std::shared_ptr<LiveMediaSourceWin> kept;
    };
    // The playback of the entry that `takeOver` may give the caller: a playing one, or
    // with `cued` one held paused by other owners only; null otherwise.
    static std::shared_ptr<LiveMediaSourceWin> shownPlayback(Entry& e, const std::vector<std::string>& paths,
                                                             bool loop, const void* owner, bool onAir, bool cued);
    static bool cuedByOthers(const Entry& e, const void* owner);
    // The entry's playback plays these clips, wherever it is in them.
    static bool playingFromAnyPoint(Entry& e, const std::vector<std::string>& paths, bool loop);
    // Ends the linger of a playback nobody took: true when the caller stops it.
    bool endLinger(const LiveMediaSourceWin* source);
    Entry* find(const LiveMediaSourceWin* source);
    // Playing these clips from their start, untouched, at most this far into them.
    static bool atItsStart(LiveMediaSourceWin& source, const std::vector<std::string>& paths, bool loop,
                           double withinSeconds);
    // On-air readers go before the others, each kind in the order it came.
    static void seat(std::vector<Reader>& readers, Reader reader);

    std::mutex lock_;
    std::vector<Entry> entries_;
    uint64_t nextReader_ = 1;
};

} // namespace tarnwicklive
