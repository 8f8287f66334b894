/*
 * Moves stereo frames from the desk thread to the device callback through a ring addressed by two
 * growing frame counters, written_ and readPos_, whose difference is the fill. push advances the
 * first and pull the second, so neither side needs a lock. Resets reach the reader through
 * resetCount_ and play starts reach the writer through playStarts_, both noticed by comparing with
 * a last-seen copy. push also averages the fill and steers the resampler from it.
 */
#include "live/audio/live_monitor_feed.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <libswresample/swresample.h>
}

#include "live/audio/live_desk_corrector.h"
#include "live/sources/live_clock.h"

namespace tarnwicklive {

LiveMonitorFeed::LiveMonitorFeed(Clock clock) : clock_(std::move(clock)), ring_(kRingFrames * 2, 0.0f) {}

LiveMonitorFeed::~LiveMonitorFeed() { swr_free(&corrector_); }

int64_t LiveMonitorFeed::now() const { return clock_ ? clock_() : nowMs(); }

void LiveMonitorFeed::push(const float* block, int32_t n)
{
    if (block == nullptr || n <= 0)
        return;
    // pull stamps lastPullMs_; after more than 300 ms without a stamp the block is dropped, and
    // the reset makes the next pull skip whatever is left in the ring.
    if (now() - lastPullMs_.load() > 300) {
        // No device is reading: start afresh when one comes back.
        bumpReset();
        baseline_ = -1;
        fillSum_ = 0;
        fillCount_ = 0;
        return;
    }
    if (!correctionUnavailable_ && corrector_ == nullptr) {
        corrector_ = openDeskCorrector();
        if (corrector_ == nullptr) {
            correctionUnavailable_ = true;
            std::fprintf(stderr, "[LiveMix] monitor timing correction unavailable — running raw\n");
        }
    }
    const float* data = block;
    int32_t m = n;
    if (corrector_ != nullptr) {
        correctorOut_.resize(size_t(n + 256) * 2);
        uint8_t* out[1] = {reinterpret_cast<uint8_t*>(correctorOut_.data())};
        const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(block)};
        const int got = swr_convert(corrector_, out, n + 256, in, n);
        if (got >= 0) {
            data = correctorOut_.data();
            m = got;
        }
    }
    const uint64_t w = written_.load();
    // A block that would take the fill above 48000 is dropped whole, because writing it would
    // overwrite frames the reader may be copying. With 47500 unread, 960 more are refused.
    if (m > 0 && w + uint64_t(m) - readPos_.load() <= kRingFrames) {
        const uint64_t start = w % kRingFrames;
        const uint64_t first = std::min<uint64_t>(uint64_t(m), kRingFrames - start);
        std::memcpy(ring_.data() + start * 2, data, first * 2 * sizeof(float));
        if (first < uint64_t(m))
            std::memcpy(ring_.data(), data + first * 2, (uint64_t(m) - first) * 2 * sizeof(float));
        // Stored after the copies, so the reader never sees a count that covers unwritten samples.
        written_.store(w + uint64_t(m));
    }
    const int32_t starts = playStarts_.load();
    // The reader has primed again, so its normal fill may differ; the old baseline would steer
    // towards the wrong level.
    if (starts != seenPlayStarts_) {
        seenPlayStarts_ = starts;
        baseline_ = -1;
        fillSum_ = 0;
        fillCount_ = 0;
        if (corrector_ != nullptr)
            swr_set_compensation(corrector_, 0, 48000);
    }
    fillCount_ += 1;
    fillSum_ += int64_t(written_.load() - readPos_.load());
    if (fillCount_ >= 50) {
        const int64_t avg = fillSum_ / fillCount_;
        fillSum_ = 0;
        fillCount_ = 0;
        if (baseline_ < 0) {
            baseline_ = avg;
        } else if (corrector_ != nullptr) {
            const int64_t diff = avg - baseline_;
            // Within 240 frames of the baseline nothing is corrected. Beyond that the clamp gives
            // a full step: a diff of 500 yields -240, one of -300 yields +240, spread over 48000
            // samples.
            const int delta = std::llabs(diff) <= 240 ? 0 : int(std::clamp<int64_t>(-diff, -240, 240));
            swr_set_compensation(corrector_, delta, 48000);
        }
    }
}

void LiveMonitorFeed::goInactive()
{
    bumpReset();
    baseline_ = -1;
}

void LiveMonitorFeed::resetWriter()
{
    bumpReset();
    swr_free(&corrector_);
    correctionUnavailable_ = false;
    feedActive = false;
    fillSum_ = 0;
    fillCount_ = 0;
    baseline_ = -1;
}

int32_t LiveMonitorFeed::pull(float* out, int32_t frames)
{
    if (out == nullptr)
        return frames;
    if (frames <= 0)
        return frames;
    // Silence first, so an early return while priming or a short read leaves no stale samples in
    // out.
    std::fill(out, out + size_t(frames) * 2, 0.0f);
    lastPullMs_.store(now());
    const int32_t reset = resetCount_.load();
    if (reset != seenResetCount_) {
        seenResetCount_ = reset;
        readPos_.store(written_.load());
        priming_ = true;
    }
    const uint64_t cushion = uint64_t(std::max(frames + 960, 1920));
    const uint64_t w = written_.load();
    uint64_t pos = readPos_.load();
    uint64_t avail = w - pos;
    // With frames = 480 the cushion is 1920, so trimming starts above 4800; at 5000 buffered, 3080
    // are skipped.
    if (avail > cushion + 2880) {
        pos = w - cushion;
        avail = cushion;
        trims_.fetch_add(1);
    }
    if (priming_) {
        if (avail < cushion) {
            readPos_.store(pos);
            return frames;
        }
        priming_ = false;
        playStarts_.fetch_add(1);
    }
    const uint64_t m = std::min<uint64_t>(uint64_t(frames), avail);
    const uint64_t start = pos % kRingFrames;
    const uint64_t first = std::min<uint64_t>(m, kRingFrames - start);
    std::memcpy(out, ring_.data() + start * 2, first * 2 * sizeof(float));
    if (first < m)
        std::memcpy(out + first * 2, ring_.data(), (m - first) * 2 * sizeof(float));
    readPos_.store(pos + m);
    // The rest of out stays silent, and priming makes playback wait for a full cushion instead of
    // stuttering on single blocks.
    if (m < uint64_t(frames)) {
        priming_ = true;
        underruns_.fetch_add(1);
    }
    return frames;
}

} // namespace tarnwicklive
