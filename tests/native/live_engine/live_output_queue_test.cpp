// The live engine's clock, thread reaper, serial task queue and the FFmpeg log's masking.
#include "core/util/ffmpeg_log.h"
#include "live/audio/live_task_queue.h"
#include "live/sources/live_clock.h"
#include "live/sources/live_thread_reaper.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace tarnwicklive;

// Drives the live engine's small helpers through their public calls and checks what a caller can
// see. The reaper and the list of log secrets are shared by the whole process, so their cases end
// with both empty: the held thread is released, and each registered key is removed as often as it
// was added. The queue cases build queues of their own, and their tasks write to locals captured
// by reference. Locals that are not atomic are read after waitIdle, once no task can still write
// to them.
TEST(LiveClock, NeverGoesBackAndFollowsTheSteadyClock)
{
    int64_t last = nowMs();
    for (int i = 0; i < 10000; ++i) {
        const int64_t t = nowMs();
        ASSERT_GE(t, last);
        last = t;
    }
    const int64_t steady = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now().time_since_epoch())
                               .count();
    // The steady reading is taken first, so nowMs() may be a little ahead; 5 ms covers that gap
    // and the rounding to whole milliseconds. A clock counting from another starting point would
    // miss by far more.
    EXPECT_LE(std::abs(steady - nowMs()), 5);
}

TEST(LiveThreadReaper, JoinsEndedThreadsAndNamesTheOnesLeftAtShutdown)
{
    auto& reaper = LiveThreadReaper::instance();
    // Shared and captured by value, because the held thread still runs after shutdown has given up
    // on it.
    auto release = std::make_shared<std::atomic<bool>>(false);
    std::atomic<int> ran{0};
    ASSERT_TRUE(reaper.spawn("quick", [&ran] { ran += 1; }));
    ASSERT_TRUE(reaper.spawn("thrower", [&ran] {
        ran += 1;
        throw std::runtime_error("boom"); // logged, not the end of the process
    }));
    ASSERT_TRUE(reaper.spawn("held", [release] {
        while (!release->load())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }));
    while (ran.load() < 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // A count of 2 says that both bodies have counted, not that their threads have ended: the
    // thrower still has to throw and be caught.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(reaper.reap(), 1u); // only "held" is left

    // The held thread loops until it is released, so this wait must run out and return its name.
    const auto left = reaper.shutdown(std::chrono::milliseconds(100));
    EXPECT_EQ(left, std::vector<std::string>{"held"});
    release->store(true); // the left-behind thread still owns its state
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(reaper.reap(), 0u);
}

TEST(LiveTaskQueue, RunsTasksInOrderOneAtATimeOnOneThread)
{
    LiveTaskQueue queue("camera");
    std::mutex lock;
    std::vector<int> order;
    std::set<std::thread::id> threads;
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(queue.post([&, i] {
            // fetch_add returns the count before the addition: 0 for a task running alone, 1 if
            // another is still inside.
            if (running.fetch_add(1) != 0)
                overlapped = true;
            // Makes each task long enough for a second worker to be caught overlapping.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            {
                std::lock_guard guard(lock);
                order.push_back(i);
                threads.insert(std::this_thread::get_id());
            }
            running -= 1;
        }));
    queue.waitIdle();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(threads.size(), 1u);
    EXPECT_FALSE(overlapped.load());
}

TEST(LiveTaskQueue, ATaskPostedFromATaskRunsAfterIt)
{
    LiveTaskQueue queue("asset");
    std::vector<std::string> steps;
    queue.post([&] {
        queue.post([&] { steps.push_back("inner"); });
        // Leaves the inner task time to run too early on another worker, which would put "inner"
        // first.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        steps.push_back("outer");
    });
    queue.waitIdle();
    EXPECT_EQ(steps, (std::vector<std::string>{"outer", "inner"}));
}

TEST(LiveTaskQueue, WaitIdleReturnsAtOnceUnusedAndAfterTheRunningTask)
{
    LiveTaskQueue unused;
    EXPECT_EQ(unused.name(), "worker");
    unused.waitIdle(); // no worker: returns at once
    EXPECT_FALSE(unused.post(nullptr)); // an empty task starts nothing
    unused.waitIdle();

    LiveTaskQueue queue("audio");
    std::atomic<bool> done{false};
    queue.post([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        done = true;
    });
    // The worker may already have taken the task off the queue, so an empty queue alone must not
    // count as idle.
    queue.waitIdle();
    EXPECT_TRUE(done.load());
}

TEST(LiveTaskQueue, ClearAndStopFinishesTheRunningTaskDropsTheQueuedAndRestarts)
{
    LiveTaskQueue queue("camera");
    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
    std::atomic<int> dropped{0};
    queue.post([&] {
        started = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(80));
        finished = true;
    });
    queue.post([&] { dropped += 1; });
    queue.post([&] { dropped += 1; });
    // Without this wait the first task could still be queued when clearAndStop drops the rest, and
    // finished would stay false.
    while (!started.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    queue.clearAndStop();
    EXPECT_TRUE(finished.load());
    EXPECT_EQ(dropped.load(), 0);

    std::atomic<bool> again{false};
    EXPECT_TRUE(queue.post([&] { again = true; }));
    queue.waitIdle();
    EXPECT_TRUE(again.load());
    // The restarted worker must not pick up the two tasks dropped before.
    EXPECT_EQ(dropped.load(), 0);
}

TEST(LiveTaskQueue, AnEscapingExceptionIsLoggedAndTheQueueGoesOn)
{
    LiveTaskQueue queue("call");
    std::atomic<int> after{0};
    queue.post([] { throw std::runtime_error("device gone"); });
    // An int is no std::exception, so a handler for that type alone would let it escape and end
    // the process.
    queue.post([] { throw 42; });
    queue.post([&] { after += 1; });
    queue.waitIdle();
    EXPECT_EQ(after.load(), 1);
}

TEST(FfmpegLogMasking, HidesUserinfoAndWhatFollowsTheRtmpApplication)
{
    struct Case {
        const char* line;
        const char* masked;
    };
    // For RTMP the application name stays and what follows it is masked, up to a space or the
    // closing quote. For HTTP the path stays and just the userinfo goes.
    const Case cases[] = {
        {"Cannot open rtmp://a.example:1935/live/SECRETKEY123 now", "Cannot open rtmp://a.example:1935/live/\xE2\x80\xA6 now"},
        {"'rtmps://user:pw@b.example/app/k/more?x=1'", "'rtmps://\xE2\x80\xA6@b.example/app/\xE2\x80\xA6'"},
        {"rtmp://host/app?key=SECRET", "rtmp://host/app?\xE2\x80\xA6"},
        {"rtmp://host/app", "rtmp://host/app"},
        {"http://me:pass@h/x/y file.mp4", "http://\xE2\x80\xA6@h/x/y file.mp4"},
        {"no url here", "no url here"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tarnwick::maskUrlSecrets(c.line), c.masked) << c.line;
}

TEST(FfmpegLogMasking, RegisteredKeysAreMaskedWhereverAServerEchoesThem)
{
    const auto secrets = tarnwick::urlSecrets("rtmps://me:pw@live.example:443/app/SECRETKEY123?auth=XYZW");
    // The query is listed by itself as well as inside the key, since a server may echo either.
    EXPECT_EQ(secrets, (std::vector<std::string>{"me:pw", "SECRETKEY123?auth=XYZW", "auth=XYZW"}));
    EXPECT_TRUE(tarnwick::urlSecrets("rtmp://host/app").empty());

    const std::string echo = "Server error: publish denied for SECRETKEY123?auth=XYZW (auth=XYZW)";
    EXPECT_EQ(tarnwick::maskLogLine(echo), echo);
    for (const auto& s : secrets)
        tarnwick::addLogSecret(s);
    tarnwick::addLogSecret("SECRETKEY123?auth=XYZW"); // a second writer of the same key
    // The whole key must give one mark. Masking "auth=XYZW" first would leave "SECRETKEY123?"
    // readable.
    EXPECT_EQ(tarnwick::maskLogLine(echo), "Server error: publish denied for \xE2\x80\xA6 (\xE2\x80\xA6)");
    for (const auto& s : secrets)
        tarnwick::removeLogSecret(s);
    // Registrations are counted: the full key was added twice and removed once, so it stays
    // masked, while "auth=XYZW" was added once and shows again.
    EXPECT_EQ(tarnwick::maskLogLine(echo), "Server error: publish denied for \xE2\x80\xA6 (auth=XYZW)");
    tarnwick::removeLogSecret("SECRETKEY123?auth=XYZW");
    EXPECT_EQ(tarnwick::maskLogLine(echo), echo);
}
