/*
 * Works out from elapsed time and a count of finished blocks how many are due: plan() counts
 * silent blocks itself, while the caller reports each mixed one through blockMixed().
 */
#include "live/audio/live_mix_pacer.h"

#include <algorithm>
#include <cstdio>

namespace tarnwicklive {

LiveMixPacer::Pass LiveMixPacer::plan(int64_t nowNs) {
    Pass pass;
    // The first block is due at once: 0 - 0 + 1 = 1. With 1 block done, 65 ms gives 3 - 1 + 1 = 3,
    // and 600 ms gives 30, split into 5 silent and 25 mixed.
    int64_t due = (nowNs - startNs_) / kBlockNs - blocksDone_ + 1;
    if (due <= 0) {
        pass.waitUntilNs = startNs_ + blocksDone_ * kBlockNs;
        return pass;
    }
    if (due > 1) {
        catchup_ += due - 1;
        worstUs_ = std::max(worstUs_, (due - 1) * (kBlockNs / 1000));
    }
    if (due > kMaxMixedPerPass) {
        pass.silentBlocks = due - kMaxMixedPerPass;
        gap_ += pass.silentBlocks;
        blocksDone_ += pass.silentBlocks;
        due = kMaxMixedPerPass;
    }
    pass.mixedBlocks = due;
    return pass;
}

bool LiveMixPacer::blockMixed() {
    ++blocksDone_;
    if (blocksDone_ < nextStatsBlock_) return false;
    nextStatsBlock_ = blocksDone_ + 100;
    return true;
}

std::string LiveMixPacer::takeClockLine(int64_t nowNs) {
    // Positive when more sound was produced than time has passed: one block done at time 0 reads
    // +20 ms.
    const long long driftMs = (blocksDone_ * (kBlockNs / 1000) - (nowNs - startNs_) / 1000) / 1000;
    char line[160];
    std::snprintf(line, sizeof line, "[LiveMix] clock[drift=%+lldms catchup=%lld gap=%lld worst=%lldms]", driftMs,
                  static_cast<long long>(catchup_), static_cast<long long>(gap_),
                  static_cast<long long>(worstUs_ / 1000));
    catchup_ = gap_ = worstUs_ = 0;
    return line;
}

} // namespace tarnwicklive
