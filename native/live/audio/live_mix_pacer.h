#pragma once

#include <cstdint>
#include <string>

namespace tarnwicklive {

// The desk's block clock: one 20 ms block per deadline, measured from the start. Late
// blocks are mixed back to back, at most 25 per pass so a stall cannot starve the rest
// of the engine; beyond 24 blocks behind the oldest become silence for the stream only,
// which keeps the program sound in step with the clock. Times are injected (steady clock,
// nanoseconds) so the catch-up rule is testable without sleeping.
class LiveMixPacer {
public:
    static constexpr int64_t kBlockNs = 20'000'000;
    static constexpr int64_t kMaxMixedPerPass = 25;

    struct Pass {
        int64_t silentBlocks = 0; // hand silence to the stream, mix nothing
        int64_t mixedBlocks = 0;  // mix these back to back (call blockMixed after each)
        int64_t waitUntilNs = 0;  // when nothing is due: the next deadline
    };

    explicit LiveMixPacer(int64_t startNs = 0) : startNs_(startNs) {}

    Pass plan(int64_t nowNs);
    // Counts one produced block; true when the status lines are due (the first block,
    // then every 100).
    bool blockMixed();
    // "[LiveMix] clock[drift=%+lldms catchup=%lld gap=%lld worst=%lldms]" (no line break);
    // starts the next period's counters.
    std::string takeClockLine(int64_t nowNs);

    int64_t blocksDone() const { return blocksDone_; }

private:
    int64_t startNs_;
    int64_t blocksDone_ = 0;
    int64_t nextStatsBlock_ = 0;
    int64_t catchup_ = 0;
    int64_t gap_ = 0;
    int64_t worstUs_ = 0;
};

} // namespace tarnwicklive
