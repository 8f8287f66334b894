// The call controller's threads at once, under ThreadSanitizer: fake library threads push
// pictures, sound and states while a compose-like thread swaps pictures and sends the host
// picture, a desk-like thread pulls sound and sends the host audio, and the channel thread
// adds, removes and releases guests. A watchdog fails the run when it hangs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "call_watchdog.h"
#include "fake_call_transport.h"
#include "live/guests/live_guest_source_win.h"
#include "live/guests/live_video_call.h"

using namespace tarnwicklive;

namespace {

// Passing takes three things: the watchdog does not fire, ThreadSanitizer reports no race, and at
// least one transport was made. What the calls return is mostly left unchecked, because it depends
// on how the threads interleave.
TEST(LiveVideoCallThreads, MediaHostFeedAndGuestChangesAtOnce)
{
    livetest::CallWatchdog watchdog(std::chrono::seconds(120), "call stress");
    auto script = std::make_shared<livetest::FakeCallScript>();
    LiveVideoCall call;
    call.setTransportFactory(livetest::fakeCallTransports(script));
    call.init("[]");
    std::atomic<bool> running{true};
    // The callbacks are copied under the script's lock and called after it is released. A copy
    // fetched just before a guest is removed or the call is released can therefore still arrive
    // afterwards, which the call has to cope with.
    const auto callbacks = [&] {
        std::lock_guard guard(script->lock);
        return script->callbacks;
    };
    // Four names, g0 to g3, are shared by the threads: 5 gives g1.
    const auto guestName = [](int i) { return "g" + std::to_string(i % 4); };

    std::vector<std::thread> threads;
    for (int lib = 0; lib < 2; ++lib)
        threads.emplace_back([&, lib] {
            const std::vector<uint8_t> picture(320 * 180 * 4, uint8_t(lib * 100));
            // 441 frames of two interleaved channels, which is 10 ms at 44100 Hz.
            const std::vector<float> sound(441 * 2, 0.1f);
            for (int i = 0; running.load(); ++i) {
                const LiveTransportCallbacks c = callbacks();
                // Adding lib keeps the two library threads one guest apart at equal counts: at i =
                // 3 the first feeds g3 and the second g0.
                const std::string guest = guestName(i + lib);
                if (c.onPicture)
                    c.onPicture(guest, picture.data(), 320, 180);
                if (c.onSound)
                    c.onSound(guest, sound.data(), 441, lib ? 44100 : 48000, 2);
                if (c.onState && i % 8 == 0)
                    c.onState(guest, "connected");
                if (c.onCandidate && i % 16 == 0)
                    c.onCandidate(guest, "candidate:1", "0", 0);
                if (c.onAvSample && i % 32 == 0) {
                    LiveAvSample s;
                    s.timestamp = int64_t(i) * 1000000;
                    s.framesDecoded = uint64_t(i) * 30;
                    s.audioPlayout = 1000;
                    s.videoPlayout = 900;
                    c.onAvSample(guest, s);
                }
            }
        });
    threads.emplace_back([&] { // compose
        std::vector<uint8_t> rgba(64 * 36 * 4, 7);
        while (running.load()) {
            for (const auto& share : call.guestShares()) {
                const uint8_t* px = nullptr;
                int32_t w = 0, h = 0;
                share->swapPicture(px, w, h);
                if (px)
                    (void)px[0];
            }
            // box1 belongs to rounds 1, 4, 7 and so on, so its guest changes from g1 to g0 to g3
            // while this thread looks it up.
            if (auto share = call.findGuest("box1")) {
                std::vector<uint8_t> copy;
                int32_t w = 0, h = 0;
                share->takePictureForTexture(copy, w, h);
            }
            if (call.wantsHostPicture())
                call.sendHostPicture(rgba.data(), 64, 36);
            call.requestStats();
            std::this_thread::yield();
        }
    });
    threads.emplace_back([&] { // desk
        std::vector<float> block(960 * 2);
        while (running.load()) {
            for (const auto& share : call.guestShares())
                share->pullSound(block.data(), 960);
            // The block just pulled from the guests goes out as host sound, so both directions run
            // on the same thread.
            call.sendHostAudio(block.data(), 960);
            std::this_thread::yield();
        }
    });

    // The channel thread.
    call.setHostCam(true);
    // Names repeat after 4 rounds and boxes after 3, so g0 is added for box0 in round 0 and for
    // box1 in round 4.
    for (int round = 0; round < 150; ++round) {
        call.addGuest(guestName(round), "box" + std::to_string(round % 3));
        call.handleOfferAsync(guestName(round), "offer");
        std::string answer;
        call.takeAnswer(guestName(round), answer);
        call.sendCtrl(guestName(round), "{}");
        call.setMuted(guestName(round), round % 2 == 0);
        call.takeEvents();
        call.audioAlive();
        // The name is the one the next round adds: round 5 removes g2, which round 2 added and
        // round 6 adds again.
        if (round % 5 == 0)
            call.removeGuest(guestName(round + 1));
        // Rounds 24, 49 and so on up to 149 release and restart the call while the other threads
        // keep calling into it.
        if (round % 25 == 24) {
            call.release();
            call.init("[]");
        }
    }
    // The flag must fall before the joins, since the thread loops end on nothing else.
    running = false;
    for (auto& t : threads)
        t.join();
    call.release();
    call.waitIdle();
    // Without this check a run in which the factory was not used would pass too.
    EXPECT_GE(script->made.load(), 1);
}

} // namespace
