// Freed memory given back after a burst of releases: one trim per burst, off the caller's thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "core/util/heap_return.h"

using namespace std::chrono_literals;
using tarnwick::HeapReturn;

namespace {

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 5000ms)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

} // namespace

TEST(HeapReturn, ABurstOfReleasesGivesOneTrimOffTheCallersThread)
{
    std::atomic<int> trims{0};
    std::atomic<bool> onCaller{false};
    const auto caller = std::this_thread::get_id();
    HeapReturn heap(100ms, [&] {
        onCaller = std::this_thread::get_id() == caller;
        ++trims;
    });
    for (int i = 0; i < 8; ++i) // the decoders of a scene closing one after another
        heap.released();
    ASSERT_TRUE(waitFor([&] { return heap.trims() == 1; }));
    std::this_thread::sleep_for(250ms);
    EXPECT_EQ(trims.load(), 1);
    EXPECT_FALSE(onCaller.load());

    // The next scene change has its own.
    heap.released();
    ASSERT_TRUE(waitFor([&] { return heap.trims() == 2; }));
    EXPECT_EQ(trims.load(), 2);
}

TEST(HeapReturn, NoReleaseNoTrimAndAPendingOneEndsWithItsOwner)
{
    std::atomic<int> trims{0};
    {
        HeapReturn idle(10ms, [&] { ++trims; });
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(idle.trims(), 0);
    }
    {
        // Destroyed while a trim waits for quiet: it returns at once, without trimming.
        HeapReturn pending(std::chrono::hours(1), [&] { ++trims; });
        pending.released();
    }
    EXPECT_EQ(trims.load(), 0);
}
