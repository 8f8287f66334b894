// The parts the engine drives before their own subsystems land: the serial task queue,
// the call controller without transport and the capture cards without a driver.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "live/audio/live_task_queue.h"
#include "live/capture/live_deck_link_devices.h"
#include "live/capture/live_deck_link_out.h"
#include "live/capture/live_deck_link_source_win.h"
#include "live/guests/live_guest_source_win.h"
#include "live/guests/live_video_call.h"

using namespace tarnwicklive;
using namespace std::chrono_literals;

namespace {

TEST(LiveTaskQueue, RunsTasksInOrderPastAThrowingOneAndStopDropsTheRest)
{
    LiveTaskQueue queue("test");
    std::mutex mutex;
    std::vector<int> ran;
    std::atomic<bool> release{false};
    // One task throws a std::exception and the next a plain int, so a handler for std::exception
    // alone would not be enough. An exception that leaves a thread's function ends the whole
    // process.
    queue.post([] { throw std::runtime_error("fault"); });
    queue.post([] { throw 7; });
    for (int i = 0; i < 3; ++i)
        queue.post([&, i] {
            std::lock_guard lock(mutex);
            ran.push_back(i);
        });
    queue.post([&] {
        while (!release.load())
            std::this_thread::sleep_for(1ms);
    });
    queue.post([&] { ran.push_back(99); });
    // Waits up to 500 × 10 ms, about 5 s, for the three counting tasks. stop() drops what has not
    // started, so calling it earlier could lose some of them and leave ran short.
    for (int i = 0; i < 500; ++i) {
        {
            std::lock_guard lock(mutex);
            if (ran.size() == 3)
                break;
        }
        std::this_thread::sleep_for(10ms);
    }
    // stop() waits for the running task, so the flag has to be set from a second thread. The 20 ms
    // delay lets stop() begin while that task still holds the queue; released sooner, the task
    // behind it could run and add 99.
    std::thread releaser([&] {
        std::this_thread::sleep_for(20ms);
        release = true;
    });
    queue.stop(); // the blocked task finishes, the one behind it is dropped
    releaser.join();
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));

    std::atomic<bool> again{false};
    // A stopped queue accepts work again: a task posted after stop() has to run.
    queue.post([&] { again = true; });
    for (int i = 0; i < 500 && !again; ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(again.load());
}

TEST(LiveVideoCall, GuestsAndTunnelsWithoutTransport)
{
    LiveVideoCall call;
    EXPECT_EQ(call.takeEvents(), "[]");
    EXPECT_TRUE(call.audioAlive());
    EXPECT_EQ(call.findGuest(""), nullptr);

    auto g = call.addGuest("ann", "box1");
    ASSERT_TRUE(g);
    EXPECT_EQ(call.findGuest("ann"), g);
    EXPECT_EQ(call.guestShares().size(), 1u);
    std::string answer;
    EXPECT_FALSE(call.takeAnswer("ann", answer));
    EXPECT_FALSE(call.sendCtrl("ann", "{}"));

    // Tunnels go to the transport (LiveVideoCall tests); without one they keep nothing.
    call.addTunnel("ann", 8080);
    EXPECT_EQ(call.guestShares().size(), 1u);

    call.removeGuest("ann");
    EXPECT_EQ(g->guestId(), "ann") << "the share lives on with its other holders";
    EXPECT_EQ(call.findGuest("ann"), nullptr);
    // Gives release() a guest to clear, since ann is already gone.
    call.addGuest("bob", "box2");
    call.release();
    EXPECT_TRUE(call.guestShares().empty());
}

TEST(LiveVideoCall, IceListsNeverReachTheLog)
{
    // The call lives in an inner block, so whatever its destructor logs is captured too. The
    // secret goes in by three routes: the general list, one guest's list and a public tunnel.
    testing::internal::CaptureStderr();
    {
        LiveVideoCall call;
        call.init(R"([{"urls":"turn:relay","username":"u","credential":"s3cret"}])");
        call.addGuest("ann", "box");
        call.setPeerIce("ann", "s3cret");
        call.addPublicTunnel("ann", 9000, "s3cret");
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.find("s3cret"), std::string::npos) << log;
    // Proves that something was logged at all; an empty log would pass the check above.
    EXPECT_NE(log.find("(public mode)"), std::string::npos);
}

TEST(LiveDeckLink, NoDriverNoDevicesAndNoPictures)
{
    EXPECT_FALSE(isDeckLinkDriverPresent());
    EXPECT_EQ(describeDeckLinkDriverIssue(), "");
    EXPECT_TRUE(listDeckLinkInputs().empty());
    EXPECT_TRUE(listDeckLinkOutputs().empty());
    // Without a device key no source is made. With one, a source exists even when no driver does,
    // and it simply yields no pictures.
    EXPECT_EQ(makeLiveDeckLinkSource(LiveDeckLinkConfig{}), nullptr);

    LiveDeckLinkConfig config;
    config.deviceKey = "card-1";
    auto source = makeLiveDeckLinkSource(config);
    ASSERT_TRUE(source);
    config.displayMode = 7;
    EXPECT_EQ(makeLiveDeckLinkSource(config), source); // one input per device key
    // The second request hands back the same object but passes the new display mode on to it.
    EXPECT_EQ(source->settings().displayMode, 7);
    std::vector<uint8_t> px;
    int32_t w = 0, h = 0;
    uint64_t sequence = 0;
    EXPECT_FALSE(source->takePicture(sequence, px, w, h));

    LiveDeckLinkOut out;
    // start() reports success even with no card; the failure shows up in status().error, which is
    // still readable after stop().
    EXPECT_TRUE(out.start("card-1", 0, 0, false));
    out.stop();
    EXPECT_FALSE(out.status().running);
    EXPECT_EQ(out.status().error, "This device is not connected.");
}

} // namespace
