// Guest windows on the real engines: a webrtcbin guest in the process calls the program
// engine's call controller over 127.0.0.1; its test picture must show inside its box on
// the program and on the preview engine, leave no stale frame when the guest goes, and
// keep in step with the guest's sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "live/engine/live_engine_win.h"
#include "live/guests/gst/lib_webrtc_transport.h"
#include "live/guests/gst/live_gst_plugins.h"
#include "live/guests/live_guest_share_win.h"
#include "live/guests/live_guest_source_win.h"
#include "live_call_loopback_support.h"
#include "support/loopback_call.h"
#include "support/loopback_guest.h"

using namespace tarnwicklive;
using namespace std::chrono_literals;
using testsupport::LoopbackGuest;

namespace {

constexpr int32_t kW = 640;
constexpr int32_t kH = 360;

struct Rgb {
    int r, g, b;
};

// The top bars of the SMPTE test picture, left to right.
const Rgb kBars[] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                     {255, 0, 255},   {255, 0, 0},   {0, 0, 255}};

// A guest box on the right half of the canvas, the picture stretched into it, so a point
// of the guest's picture lands at a known point of the program.
const char* kGuestScene = R"({"sceneId":"guests","windows":[{"win":7,"type":"guest","path":"ann","x":0.5,"y":0.25,)"
                          R"("w":0.5,"h":0.5,"srcFit":2}]})";

class LiveGuestWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!checkLiveGstPlugins().library)
            GTEST_SKIP() << "the call elements are not installed (scripts/setup-deps)";
        livetest::hostLoopbackCall(program, link);
        preview.preview = true;
        preview.guestSharePreview = link;
    }
    void TearDown() override
    {
        preview.StopLive();
        program.StopLive();
        program.videoCall().release();
    }
    static void start(LiveEngineWin& engine)
    {
        LivePreviewConfig c;
        c.width = kW;
        c.height = kH;
        ASSERT_TRUE(engine.StartPreview(c)) << engine.previewError();
        engine.SetScene(kGuestScene);
    }
    bool connect(LoopbackGuest& guest, const std::string& id)
    {
        return testsupport::joinLoopbackCall(program.videoCall(), guest, id);
    }
    static Rgb colourAt(LiveEngineWin& engine, double x, double y)
    {
        const uint32_t argb = engine.PickColor(x, y);
        return {int(argb >> 16 & 0xFF), int(argb >> 8 & 0xFF), int(argb & 0xFF)};
    }
    // Every bar of the guest's picture where the box puts it (after VP8 and two colour
    // conversions, within 40 a channel).
    static bool showsBars(LiveEngineWin& engine, std::string* seen = nullptr)
    {
        bool all = true;
        std::string text;
        for (size_t i = 0; i < std::size(kBars); ++i) {
            const Rgb got = colourAt(engine, 0.5 + 0.5 * (2.0 * double(i) + 1.0) / 14.0, 0.25 + 0.5 * 0.3);
            const Rgb& want = kBars[i];
            all = all && std::abs(got.r - want.r) <= 40 && std::abs(got.g - want.g) <= 40 && std::abs(got.b - want.b) <= 40;
            text += " (" + std::to_string(got.r) + "," + std::to_string(got.g) + "," + std::to_string(got.b) + ")";
        }
        if (seen)
            *seen = text;
        return all;
    }

    std::shared_ptr<LiveGuestShareWin> link = std::make_shared<LiveGuestShareWin>();
    LiveEngineWin program;
    LiveEngineWin preview;
};

TEST_F(LiveGuestWindows, AGuestsPictureFillsItsBoxOnBothEnginesAndLeavesWithTheGuest)
{
    program.videoCall().init("[]");
    std::shared_ptr<LiveGuestSourceWin> share = program.videoCall().addGuest("ann", "box-1");
    ASSERT_TRUE(share);
    start(program);
    start(preview);
    LoopbackGuest guest(true, "ctrl", false, 0, {}, "smpte");
    ASSERT_TRUE(connect(guest, "ann")) << "offer, answer, candidates both ways";

    std::string seen;
    EXPECT_TRUE(livetest::callWaitUntil([&] { return showsBars(program, &seen); }, 20s)) << "program:" << seen;
    EXPECT_TRUE(livetest::callWaitUntil([&] { return showsBars(preview, &seen); }, 10s)) << "preview:" << seen;
    const Rgb outside = colourAt(program, 0.25, 0.5);
    EXPECT_LT(outside.r + outside.g + outside.b, 60) << "the picture stays inside its box";

    // The picture's wait in the share is smoothed and capped; lip sync adds it to the gap.
    const int32_t wait = share->pictureWaitMs();
    std::fprintf(stderr, "guest picture wait in the share: %d ms (cushion %d ms)\n", wait, share->cushionMs());
    EXPECT_GE(wait, 0);
    EXPECT_LE(wait, 500);

    // The guest goes: both engines stop showing its last picture.
    program.videoCall().removeGuest("ann");
    for (LiveEngineWin* engine : {&program, &preview})
        EXPECT_TRUE(livetest::callWaitUntil([&] {
            const Rgb in = colourAt(*engine, 0.75, 0.5);
            return in.r + in.g + in.b < 120;
        }, 5s)) << (engine == &program ? "program" : "preview") << " still shows the guest who left";
}

// The box's middle, between the bars: dark once the guest's picture left it.
bool guestBoxEmpty(LiveEngineWin& engine)
{
    const uint32_t argb = engine.PickColor(0.75, 0.4);
    return int(argb >> 16 & 0xFF) + int(argb >> 8 & 0xFF) + int(argb & 0xFF) < 120;
}

std::vector<std::string> guestStatesTaken(LiveEngineWin& program)
{
    std::vector<std::string> states;
    for (const nlohmann::json& e : nlohmann::json::parse(program.videoCall().takeEvents()))
        if (e["type"] == "state")
            states.push_back(e["data"].value("state", ""));
    return states;
}

// A guest whose machine stalls for 3 s (nothing sent, the link kept) and then goes on:
// the call reports the link "disconnected" and "connected" again, and all the while both
// engines keep the guest's last picture in the box.
TEST_F(LiveGuestWindows, AGuestWhoStallsKeepsTheLastPictureOnBothEngines)
{
    program.videoCall().init("[]");
    ASSERT_TRUE(program.videoCall().addGuest("ann", "box-1"));
    start(program);
    start(preview);
    LoopbackGuest guest(true, "ctrl", false, 0, std::string(), "smpte");
    ASSERT_TRUE(connect(guest, "ann"));
    ASSERT_TRUE(livetest::callWaitUntil([&] { return showsBars(program) && showsBars(preview); }, 20s));
    program.videoCall().takeEvents();

    guest.holdMedia(true);
    std::vector<std::string> states;
    int emptied[2] = {0, 0};
    const auto stalledUntil = std::chrono::steady_clock::now() + 3s;
    while (std::chrono::steady_clock::now() < stalledUntil) {
        emptied[0] += guestBoxEmpty(program);
        emptied[1] += guestBoxEmpty(preview);
        std::this_thread::sleep_for(20ms);
    }
    for (const std::string& state : guestStatesTaken(program))
        states.push_back(state);
    EXPECT_NE(std::find(states.begin(), states.end(), "disconnected"), states.end()) << "the stall is seen";
    guest.holdMedia(false);
    EXPECT_TRUE(livetest::callWaitUntil([&] {
        emptied[0] += guestBoxEmpty(program);
        emptied[1] += guestBoxEmpty(preview);
        for (const std::string& state : guestStatesTaken(program))
            states.push_back(state);
        return !states.empty() && states.back() == "connected";
    }, 10s)) << "the guest comes back by itself";
    EXPECT_EQ(emptied[0], 0) << "looks at an empty box on the program";
    EXPECT_EQ(emptied[1], 0) << "looks at an empty box on the preview";
    EXPECT_TRUE(livetest::callWaitUntil([&] { return showsBars(program) && showsBars(preview); }, 5s));
}

// A guest whose link breaks without a goodbye (their page crashed, the network went):
// webrtcbin keeps such a peer "connected", so the call tells it from the media that
// stopped. While the link is only quiet the box keeps the last picture, as for a stall;
// once it counts as failed the guest is gone and neither engine keeps the picture.
TEST_F(LiveGuestWindows, AGuestWhoseLinkBreaksLeavesTheBoxOnceTheLinkFailed)
{
    program.videoCall().init("[]");
    ASSERT_TRUE(program.videoCall().addGuest("ann", "box-1"));
    start(program);
    start(preview);
    auto guest = std::make_unique<LoopbackGuest>(true, "ctrl", false, 0, std::string(), "smpte");
    ASSERT_TRUE(connect(*guest, "ann"));
    ASSERT_TRUE(livetest::callWaitUntil([&] { return showsBars(program) && showsBars(preview); }, 20s));
    program.videoCall().takeEvents();

    guest.reset(); // the guest's pipeline and sockets go; nothing is sent
    std::vector<std::string> states;
    bool emptyBeforeFailed = false;
    // The box drops the picture a moment before "failed" is queued: an empty box counts
    // as early only when it is still empty at the next look with no "failed" yet.
    bool emptyLastLook = false;
    const bool failed = livetest::callWaitUntil([&] {
        const bool empty = guestBoxEmpty(program) || guestBoxEmpty(preview);
        for (const std::string& state : guestStatesTaken(program))
            states.push_back(state);
        const bool over = std::find(states.begin(), states.end(), "failed") != states.end();
        if (!over && empty && emptyLastLook)
            emptyBeforeFailed = true;
        emptyLastLook = empty;
        return over;
    }, 10s);
    ASSERT_TRUE(failed);
    // The application hears of it as of any broken link: "disconnected", then "failed"
    // (which it answers as a leave, asking the guest for a fresh offer).
    EXPECT_EQ(states, (std::vector<std::string>{"disconnected", "failed"}));
    EXPECT_FALSE(emptyBeforeFailed) << "the box emptied while the link was only quiet";
    for (LiveEngineWin* engine : {&program, &preview})
        EXPECT_TRUE(livetest::callWaitUntil([&] { return guestBoxEmpty(*engine); }, 1s))
            << (engine == &program ? "program" : "preview") << " still shows the guest whose link failed";
}

TEST_F(LiveGuestWindows, TheGuestsFlashReachesTheProgramInStepWithItsBeep)
{
    program.videoCall().init("[]");
    std::shared_ptr<LiveGuestSourceWin> share = program.videoCall().addGuest("ann", "box-1");
    ASSERT_TRUE(share);
    using Clock = std::chrono::steady_clock;
    const Clock::time_point t0 = Clock::now();
    auto ms = [&](Clock::time_point t) { return std::chrono::duration<double, std::milli>(t - t0).count(); };
    std::mutex lock;
    std::vector<double> flashes, beeps;
    // The program picture as it leaves the engine: the flash is the box turning white.
    bool lit = false;
    program.frameCallback = [&](const uint8_t* rgba, int32_t w, int32_t h) {
        const uint8_t* px = rgba + (size_t(h / 2) * size_t(w) + size_t(w * 3 / 4)) * 4;
        const bool white = px[0] > 128 && px[1] > 128 && px[2] > 128;
        if (white && !lit) {
            std::lock_guard guard(lock);
            flashes.push_back(ms(Clock::now()));
        }
        lit = white;
    };
    start(program);
    LoopbackGuest guest(true, "ctrl", true);
    ASSERT_TRUE(connect(guest, "ann"));

    // The sound as the desk takes it: a block of 20 ms every 20 ms.
    std::atomic<bool> stop{false};
    std::thread desk([&] {
        std::vector<float> block(960 * 2);
        bool loud = false;
        for (Clock::time_point next = Clock::now(); !stop; next += 20ms) {
            std::this_thread::sleep_until(next);
            share->pullSound(block.data(), 960);
            const float peak = std::abs(*std::max_element(block.begin(), block.end(),
                                                          [](float a, float b) { return std::abs(a) < std::abs(b); }));
            if (peak > 0.1f && !loud) {
                std::lock_guard guard(lock);
                beeps.push_back(ms(Clock::now()));
            }
            loud = peak > 0.1f;
        }
    });
    const bool enough = livetest::callWaitUntil([&] {
        std::lock_guard guard(lock);
        return flashes.size() >= 7 && beeps.size() >= 7;
    }, 30s);
    stop = true;
    desk.join();
    // The frame callback holds this test's locals: the compose thread ends before they do.
    program.StopLive();
    ASSERT_TRUE(enough) << flashes.size() << " flashes, " << beeps.size() << " beeps";

    // Each flash with the first beep after it; the first pair may have started mid-call.
    std::vector<double> apart;
    {
        std::lock_guard guard(lock);
        for (double flash : flashes)
            if (auto beep = std::find_if(beeps.begin(), beeps.end(), [&](double b) { return b > flash; });
                beep != beeps.end() && *beep - flash < 700)
                apart.push_back(*beep - flash);
    }
    ASSERT_GE(apart.size(), 5u);
    std::sort(apart.begin(), apart.end());
    const double gap = apart[apart.size() / 2];
    const double pictureLate = 200.0 - gap;
    std::fprintf(stderr, "lip sync on the program: flash to beep %.0f ms (sent 200 ms apart) over %zu pairs, so the "
                         "picture is %+.0f ms against the sound (picture wait %d ms, cushion %d ms)\n",
                 gap, apart.size(), pictureLate, share->pictureWaitMs(), share->cushionMs());
    // Within a frame, a desk block and the cushion's bounds either way.
    EXPECT_LE(std::abs(pictureLate), 160.0);
}

} // namespace
