/*
 * Turns periodic playback statistics of each guest into the delays that bring sound and picture
 * together. onSample derives one gap in milliseconds from a sample, filters it through a window of
 * recent gaps, and moves the share's delays in small steps toward the window's median. A positive
 * gap means the picture is late, so the sound is held; a negative one delays the pictures. The
 * state is kept per guest under one lock, and the running totals need the previous sample before
 * they yield a value.
 */
#include "live/guests/live_sync.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "live/guests/live_guest_source_win.h"
#include "live/sources/live_clock.h"

namespace tarnwicklive {

namespace {

constexpr std::size_t kMaxGaps = 30;
constexpr int32_t kFarFromMedianMs = 150;
constexpr std::size_t kCandidatesToMove = 8;
constexpr int32_t kCalmSpreadMs = 80;
constexpr std::size_t kGapsBeforeMoves = 10;
constexpr int32_t kToleranceMs = 30;
constexpr int64_t kMoveEveryMs = 3000;
constexpr int32_t kMaxStepMs = 40;
constexpr int64_t kIdleLogEveryMs = 10000;

struct SyncMiddle {
    int32_t median = 0;
    int32_t spread = 0;
};

// Takes a copy because it sorts, and needs at least one gap. The spread is the distance between
// the quartiles, so a few outliers barely change it: with 10 gaps it is the sorted element 7 minus
// element 2.
SyncMiddle syncMiddleOf(std::vector<int32_t> gaps)
{
    std::sort(gaps.begin(), gaps.end());
    const std::size_t n = gaps.size();
    return {gaps[n / 2], gaps[(3 * n) / 4] - gaps[n / 4]};
}

// Time per emitted unit in ms from two running totals, -1 unless both are known and the
// count grew.
double syncPerUnitMs(double delay, double prevDelay, uint64_t count, uint64_t prevCount)
{
    // The totals are in seconds: a delay growing from 2.0 to 2.5 while the count goes from 100 to
    // 110 gives 50 ms.
    if (delay < 0 || prevDelay < 0 || count <= prevCount)
        return -1;
    return (delay - prevDelay) / double(count - prevCount) * 1000.0;
}

} // namespace

LiveSync::LiveSync(Clock clock) : clock_(clock ? std::move(clock) : Clock(&nowMs)) {}

void LiveSync::forget(const std::string& guestId)
{
    std::lock_guard lock(lock_);
    states_.erase(guestId);
}

void LiveSync::onSample(const std::string& guestId, const LiveAvSample& s, LiveGuestSourceWin& share)
{
    std::lock_guard lock(lock_);
    State& st = states_[guestId];
    const int64_t now = clock_();

    double rate = -1;
    // Timestamps are in microseconds. A first sample or a counter that went back leaves the rate
    // at -1, which fails the frame rate test below.
    if (st.prevTimestamp >= 1 && s.timestamp > st.prevTimestamp && s.framesDecoded >= st.prevFramesDecoded)
        rate = double(s.framesDecoded - st.prevFramesDecoded) * 1000000.0 / double(s.timestamp - st.prevTimestamp);

    int32_t raw = 0;
    const char* source = "none";
    if (s.audioPlayout > 0 && s.videoPlayout > 0) {
        raw = int32_t(std::lround(s.audioPlayout - s.videoPlayout));
        source = "playout";
    } else {
        const double audio = syncPerUnitMs(s.audioBufferDelay, st.prevAudioDelay, s.audioBufferCount, st.prevAudioCount);
        const double video = syncPerUnitMs(s.videoBufferDelay, st.prevVideoDelay, s.videoBufferCount, st.prevVideoCount);
        const double decode = syncPerUnitMs(s.videoDecodeTime, st.prevDecodeTime, s.framesDecoded, st.prevFramesDecoded);
        if (audio >= 0 && video >= 0) {
            raw = int32_t(std::lround(video + (decode >= 0 ? decode : 0.0) - audio));
            source = "buffers";
        }
    }
    const bool hasSource = source[0] != 'n';

    // Stored even when the sample is skipped, so the next differences cover one interval only.
    st.prevAudioDelay = s.audioBufferDelay;
    st.prevVideoDelay = s.videoBufferDelay;
    st.prevAudioCount = s.audioBufferCount;
    st.prevVideoCount = s.videoBufferCount;
    st.prevDecodeTime = s.videoDecodeTime;
    st.prevFramesDecoded = s.framesDecoded;
    st.prevTimestamp = s.timestamp;

    bool used = hasSource && std::abs(raw) <= 3000 && rate >= 8;
    // Neither wait contains the delays set below: the cushion is measured ahead of the delay line,
    // the picture wait from the moment a picture leaves the delayed queue. The median is therefore
    // the whole offset to reach, not the remainder.
    const int32_t cushion = share.cushionMs();
    const int32_t wait = share.pictureWaitMs();
    // Sound waiting in the cushion is later; a picture waiting in the share is later.
    const int32_t g = raw + wait - cushion;

    SyncMiddle last;
    if (used) {
        bool normal = true;
        if (st.gaps.size() >= 5) {
            last = syncMiddleOf(st.gaps);
            if (std::abs(g - last.median) > kFarFromMedianMs) {
                normal = false;
                st.candidates.push_back(g);
                if (st.candidates.size() < kCandidatesToMove) {
                    used = false;
                } else {
                    // Eight far gaps that agree replace the window. If they scatter, the oldest
                    // goes and the next far gap tries again.
                    const SyncMiddle moved = syncMiddleOf(st.candidates);
                    if (moved.spread > kCalmSpreadMs) {
                        st.candidates.erase(st.candidates.begin());
                        used = false;
                    } else {
                        std::fprintf(stderr, "[LiveSync] %s %s: the gap has moved to about %+dms — following it\n",
                                     share.boxId().c_str(), guestId.c_str(), moved.median);
                        st.gaps = std::move(st.candidates);
                        st.candidates.clear();
                    }
                }
            }
        }
        if (normal) {
            // One gap near the median ends a suspected move, so strays never add up to one.
            st.candidates.clear();
            st.gaps.push_back(g);
            if (st.gaps.size() > kMaxGaps)
                st.gaps.erase(st.gaps.begin(), st.gaps.end() - long(kMaxGaps));
        }
    }
    if (!used)
        ++st.dropped;

    bool moved = false;
    if (st.gaps.size() >= kGapsBeforeMoves) {
        last = syncMiddleOf(st.gaps);
        // One signed number stands for both delays: above zero the sound is held, below zero the
        // pictures wait.
        const int32_t offset = st.heldSoundMs - st.pictureDelayMs;
        if (last.spread <= kCalmSpreadMs && std::abs(last.median - offset) > kToleranceMs &&
            now - st.lastMoveMs >= kMoveEveryMs) {
            // With a median of 100 and an offset of 0 the moves give 40, then 80 at least 3 s
            // later; the 20 left is within the tolerance.
            const int32_t next = offset + std::clamp(last.median - offset, -kMaxStepMs, kMaxStepMs);
            st.heldSoundMs = std::clamp(next, 0, 1500);
            st.pictureDelayMs = std::clamp(-next, 0, 250);
            st.lastMoveMs = now;
            share.setSyncDelays(st.heldSoundMs, st.pictureDelayMs);
            moved = true;
        }
    }
    if (!moved && now - st.lastLogMs < kIdleLogEveryMs)
        return;
    if (st.gaps.empty())
        last.median = 0;
    std::fprintf(stderr,
                 "[LiveSync] %s %s: gap %+dms (%s, %s), picture %.0f fps, cushion %dms, picture wait %dms | middle "
                 "%+dms over %zu, spread %dms, %d dropped -> hold sound %dms, picture %dms%s\n",
                 share.boxId().c_str(), guestId.c_str(), g, source, used ? "used" : "skipped", rate < 0 ? 0.0 : rate,
                 cushion, wait, last.median, st.gaps.size(), last.spread, st.dropped, st.heldSoundMs,
                 st.pictureDelayMs, moved ? " (moved)" : "");
    st.lastLogMs = now;
    st.dropped = 0;
}

} // namespace tarnwicklive
