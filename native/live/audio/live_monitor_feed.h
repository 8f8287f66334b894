#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

struct SwrContext;

namespace tarnwicklive {

// The monitor mix on its way from the desk thread to the output device: a one-second ring
// without a lock (one writer, one reader). The reader waits for a cushion of one device
// period plus 20 ms before it plays, skips to the cushion when more than 60 ms beyond it
// pile up, and primes again after an underrun. The writer holds the ring's fill steady
// with a resampler that adds or removes at most 240 samples a second.
class LiveMonitorFeed {
public:
    using Clock = std::function<int64_t()>; // ms of a monotonic clock
    static constexpr uint64_t kRingFrames = 48000;

    explicit LiveMonitorFeed(Clock clock = {});
    ~LiveMonitorFeed();
    LiveMonitorFeed(const LiveMonitorFeed&) = delete;
    LiveMonitorFeed& operator=(const LiveMonitorFeed&) = delete;

    // Desk thread.
    void push(const float* block, int32_t frames);
    // Desk thread: the feed went inactive (nothing to play): the reader drops its buffer.
    void goInactive();
    // Desk thread, with the desk stopped: back to the state of a new feed's writer.
    void resetWriter();
    // Device thread: fills out (2 × frames) completely; returns frames.
    int32_t pull(float* out, int32_t frames);
    // Any thread: the reader drops everything buffered at its next read.
    void bumpReset() { resetCount_.fetch_add(1); }

    int32_t takeUnderruns() { return underruns_.exchange(0); }
    int32_t takeTrims() { return trims_.exchange(0); }
    int64_t bufferedFrames() const { return int64_t(written_.load() - readPos_.load()); }
    int32_t resetCount() const { return resetCount_.load(); }
    int64_t baseline() const { return baseline_; }
    bool correctionUnavailable() const { return correctionUnavailable_; }

    bool feedActive = false; // desk thread

private:
    int64_t now() const;

    Clock clock_;
    std::vector<float> ring_;
    std::atomic<uint64_t> written_{0};
    std::atomic<uint64_t> readPos_{0};
    std::atomic<int32_t> resetCount_{0};
    int32_t seenResetCount_ = 0;
    bool priming_ = true;
    std::atomic<int32_t> playStarts_{0};
    int32_t seenPlayStarts_ = 0;
    std::atomic<int64_t> lastPullMs_{0};
    std::atomic<int32_t> underruns_{0};
    std::atomic<int32_t> trims_{0};
    SwrContext* corrector_ = nullptr;
    bool correctionUnavailable_ = false;
    std::vector<float> correctorOut_;
    int64_t fillSum_ = 0;
    int32_t fillCount_ = 0;
    int64_t baseline_ = -1;
};

} // namespace tarnwicklive
