// Ending calls over the real media engine while pictures and sound flow both ways, under
// ThreadSanitizer: one guest closed, then the transport stopped with another still in the
// call. Nothing may reach the callbacks once stop returned; a watchdog fails a hang.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include "call_watchdog.h"
#include "live/guests/gst/lib_webrtc_transport.h"
#include "live/guests/gst/live_gst_plugins.h"
#include "live_call_loopback_support.h"
#include "support/loopback_guest.h"

using namespace tarnwicklive;
using livetest::callWaitUntil;

namespace {

TEST(LiveCallTeardown, ClosingAGuestAndStoppingWhileMediaFlows)
{
    if (!checkLiveGstPlugins().library)
        GTEST_SKIP() << "the call elements are not installed (scripts/setup-deps)";
    livetest::CallWatchdog watchdog(std::chrono::seconds(120), "call teardown");
    livetest::LoopbackHost host;
    // Set only once stop() has returned, so callbacks during the shutdown itself are allowed and
    // late counts those that find it set. Both are declared before the transport and so outlive
    // it, as the wrappers hold them by reference.
    std::atomic<bool> stopped{false};
    std::atomic<int> late{0};
    LiveTransportCallbacks callbacks = host.callbacks();
    // The wrappers below forward to this copy of the host's callbacks; going through callbacks
    // itself would run the same wrapper again without end.
    auto counted = callbacks;
    callbacks.onPicture = [&](const std::string& g, const uint8_t* p, int32_t w, int32_t h) {
        late += stopped ? 1 : 0;
        counted.onPicture(g, p, w, h);
    };
    callbacks.onSound = [&](const std::string& g, const float* s, int32_t f, int32_t r, int32_t c) {
        late += stopped ? 1 : 0;
        counted.onSound(g, s, f, r, c);
    };
    callbacks.onState = [&](const std::string& g, const std::string& s) {
        late += stopped ? 1 : 0;
        counted.onState(g, s);
    };
    callbacks.onAvSample = [&](const std::string& g, const LiveAvSample& s) {
        late += stopped ? 1 : 0;
        counted.onAvSample(g, s);
    };

    LibWebrtcTransport transport(livetest::loopbackOptions());
    ASSERT_TRUE(transport.start("[]", callbacks));
    transport.setHostPicture(true);
    testsupport::LoopbackGuest first(true), second(true);
    ASSERT_TRUE(livetest::loopbackConnect(transport, host, first, "a"));
    {
        std::lock_guard guard(host.lock);
        host.states.clear();
    }
    ASSERT_TRUE(livetest::loopbackConnect(transport, host, second, "b"));
    {
        livetest::LoopbackHostFeeder feeder(transport, 320, 180); // small: everything runs instrumented
        // getStats() keeps being called from a second thread across closePeer() and stop(), so
        // ThreadSanitizer sees it overlap with both.
        std::thread stats([&] {
            while (!stopped) {
                transport.getStats();
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
        // EXPECT and not ASSERT: an early return here would destroy stats while it is still
        // joinable, and that ends the process through std::terminate.
        EXPECT_TRUE(callWaitUntil([&] {
            return first.hostMedia().pictures > 0 && second.hostMedia().pictures > 0 && host.pictures.load() > 2;
        }));
        transport.closePeer("a");
        // Read after closePeer() returned: from a count of 10 the wait needs 13, so pictures have
        // to go on arriving with a closed.
        const int pictures = host.pictures.load();
        EXPECT_TRUE(callWaitUntil([&] { return host.pictures.load() > pictures + 2; })) << "b still sends";
        transport.stop();
        // stats leaves its loop on this flag, so it must be set before the join. The feeder is
        // still alive here, having been in place throughout stop().
        stopped = true;
        stats.join();
    }
    EXPECT_EQ(late.load(), 0) << "callbacks after stop";
    // A stopped transport refuses a control message with false, even for b, which was not closed
    // by name.
    EXPECT_FALSE(transport.sendCtrl("b", "x"));
}

} // namespace
