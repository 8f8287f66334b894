// The compose thread: start-up results, posted tasks, and the pacing arithmetic fed with
// times (never measured).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "core/gl/gl_context.h"
#include "live/engine/compose_pacing.h"
#include "live/engine/live_engine_win.h"

using namespace tarnwicklive;
using namespace std::chrono_literals;

namespace {

LivePreviewConfig smallCanvas()
{
    LivePreviewConfig c;
    c.width = 320;
    c.height = 180;
    c.fps = 30;
    return c;
}

TEST(LiveCompose, RunsOnTheSoftwareRendererAndDeliversTheBackgroundTopDown)
{
    LiveEngineWin engine;
    // The colour is packed as ARGB while the delivered bytes run R, G, B, A, so 0xFF2040C0 must
    // arrive as 0x20, 0x40, 0xC0, 0xFF.
    engine.backgroundColor.store(0xFF2040C0u);
    std::mutex mutex;
    std::vector<uint8_t> last;
    // Set before StartPreview so that no early frame is missed. The mutex is needed because the
    // polling loop below reads the same vector while frames may still be arriving.
    engine.frameCallback = [&](const uint8_t* px, int32_t w, int32_t h) {
        std::lock_guard lock(mutex);
        last.assign(px, px + size_t(w) * size_t(h) * 4);
    };
    ASSERT_TRUE(engine.StartPreview(smallCanvas())) << engine.previewError();
    // Read straight after StartPreview returns, with no polling: the start-up result has to be
    // settled by then.
    EXPECT_EQ(engine.composeState.load(), 1);
    bool got = false;
    // At most 500 waits of 10 ms, about five seconds, so an engine that delivers nothing fails the
    // test instead of hanging it.
    for (int i = 0; i < 500 && !got; ++i) {
        std::this_thread::sleep_for(10ms);
        std::lock_guard lock(mutex);
        got = !last.empty();
    }
    // The pixel checks below read the vector without the lock, so they depend on no callback
    // running after this call.
    engine.StopLive();
    ASSERT_TRUE(got);
    EXPECT_NEAR(last[0], 0x20, 2);
    EXPECT_NEAR(last[1], 0x40, 2);
    EXPECT_NEAR(last[2], 0xC0, 2);
    EXPECT_EQ(last[3], 0xFF);
}

TEST(LiveCompose, FailingGraphicsGiveStateTwoAndTheErrorText)
{
    LiveEngineWin engine;
    // Replacing the graphics start with one that returns false reaches the failure path even on a
    // machine whose graphics work.
    engine.graphicsInit = [](tarnwick::GlContext&, const tarnwick::GlContext*) { return false; };
    EXPECT_FALSE(engine.StartPreview(smallCanvas()));
    EXPECT_EQ(engine.composeState.load(), 2);
    EXPECT_EQ(engine.previewError(), "graphics could not start on this PC");
    EXPECT_FALSE(engine.previewRunning.load());
}

TEST(LiveCompose, PostedTasksRunInOrderOnTheComposeThreadAndAThrowingOneIsSurvived)
{
    LiveEngineWin engine;
    ASSERT_TRUE(engine.StartPreview(smallCanvas())) << engine.previewError();
    std::mutex mutex;
    std::vector<int> order;
    std::atomic<bool> otherThread{false};
    const auto caller = std::this_thread::get_id();
    for (int i = 0; i < 5; ++i) {
        // The fault is queued between tasks 1 and 2, so 2, 3 and 4 can only be recorded if the
        // thread outlives it.
        if (i == 2)
            engine.PostToRenderThread([] { throw std::runtime_error("task fault"); });
        // The index is copied because the loop moves on before the task may run; the rest is held
        // by reference and must outlive the queued tasks.
        engine.PostToRenderThread([&, i] {
            std::lock_guard lock(mutex);
            order.push_back(i);
            otherThread = std::this_thread::get_id() != caller;
        });
    }
    for (int i = 0; i < 500; ++i) {
        {
            std::lock_guard lock(mutex);
            if (order.size() == 5)
                break;
        }
        std::this_thread::sleep_for(10ms);
    }
    engine.StopLive();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(otherThread.load());
}

TEST(LiveCompose, FramePeriodAndFillCap)
{
    const struct {
        int32_t fps;
        int64_t periodUs;
        int64_t cap;
    } cases[] = {{30, 33333, 60}, {25, 40000, 50}, {60, 16666, 120}, {0, 1000000, 2}, {-5, 1000000, 2}};
    for (const auto& c : cases) {
        EXPECT_EQ(composeFramePeriodUs(c.fps), c.periodUs) << c.fps;
        EXPECT_EQ(composeFillCap(c.fps), c.cap) << c.fps;
    }
}

TEST(LiveCompose, PacingWaitsForTheNextSlotOrSkipsEveryMissedOne)
{
    const int64_t start = 1'000'000'000;
    const int64_t period = 33333;
    // Pacing takes the period in microseconds but times in nanoseconds, so one slot is 33,333,000
    // ns.
    const int64_t slotNs = period * 1000;
    // Early: wait for slot 1.
    auto pace = paceAfterFrame(0, start, period, start + slotNs / 2);
    EXPECT_TRUE(pace.wait);
    EXPECT_EQ(pace.frameIndex, 1);
    EXPECT_EQ(pace.wakeNs, start + slotNs);
    // Ending exactly on the next slot's start is late: that slot is skipped.
    pace = paceAfterFrame(0, start, period, start + slotNs);
    EXPECT_FALSE(pace.wait);
    EXPECT_EQ(pace.frameIndex, 2);
    // After an idle stretch of 100.5 slots the first frame skips every missed slot.
    pace = paceAfterFrame(3, start, period, start + slotNs * 100 + slotNs / 2);
    EXPECT_FALSE(pace.wait);
    // 100 whole slots have passed, so the next is 101, whatever the old index of 3.
    EXPECT_EQ(pace.frameIndex, 101);
}

} // namespace
