/*
 * Hands out increasing ids from the system clock, with one atomic holding the last id so that
 * threads do not get the same one.
 */
#include "app/models/live/live_ids.h"

#include <atomic>
#include <chrono>

namespace {
std::atomic<std::int64_t> g_lastLiveIdMicros{0};
}

std::int64_t LiveIds::nextMicros()
{
    const std::int64_t now = std::chrono::duration_cast<std::chrono::microseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    std::int64_t last = g_lastLiveIdMicros.load(std::memory_order_relaxed);
    std::int64_t next = 0;
    do {
        // A failed exchange reloads last and this is worked out again: now 100 with last 100 gives
        // 101.
        next = now > last ? now : last + 1;
    } while (!g_lastLiveIdMicros.compare_exchange_weak(last, next, std::memory_order_relaxed));
    return next;
}

QString LiveIds::next()
{
    return QString::number(nextMicros());
}
