/*
 * Drives the live mixing desk, its microphone path, its monitor feed and the engine port in front
 * of it, and checks what comes out. Cases without a desk thread push sound in, call mixBlock or
 * pullMicBlock by hand and then read step(), windowView() and diagnostics(); the sound is constant
 * or numbered by sample, so expected levels are plain arithmetic. Cases that start the desk thread
 * collect its blocks under a mutex or in atomics and wait with a time limit. The desk's messages
 * go to the standard error stream and are compared through deskLog, often as whole strings, so
 * their wording is part of what is tested.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "live/audio/live_extra_mic_buffer.h"
#include "live/audio/live_extra_mic_win.h"
#include "live/audio/live_mix_desk.h"
#include "live/audio/live_mix_peer.h"
#include "live/audio/live_monitor_feed.h"
#include "live/audio/live_monitor_output.h"
#include "live/capture/live_deck_link_source_win.h"
#include "live/engine/live_cef_page_source.h"
#include "live/engine/live_mix_desk_port.h"
#include "live/sources/live_media_source_win.h"
#include "live/sources/live_music_source_win.h"
#include "live/sources/live_network_source_win.h"
#include "live/web/live_cef_source_win.h"
#include "live/engine/live_standard_sources.h"
#include "live/guests/live_guest_source_win.h"
#include "support/spawned_process.h"
#include "tone_clip.h"
#include <filesystem>
#include <map>

using namespace tarnwicklive;

namespace {

// One desk block: 960 frames, 20 ms at 48000 Hz. Sound is interleaved stereo, so a block holds 2 *
// kDeskN floats, front() is the first left sample and back() the last right one.
constexpr int32_t kDeskN = kMixBlockFrames;

// A call peer with a scripted id and a constant sound.
class FakeDeskPeer final : public LiveMixPeer {
public:
    FakeDeskPeer(std::string id, float value) : id_(std::move(id)), value_(value) {}
    std::string id() const override { return id_; }
    void pullSound(float* samples, int32_t frames) override
    {
        std::fill(samples, samples + size_t(frames) * 2, value_);
        ++pulls;
    }
    // A plain int, so it is to be read only where mixBlock runs on the test's own thread. The
    // engine sources further down count in atomics because a running desk thread can pull them.
    int pulls = 0;

private:
    std::string id_;
    float value_;
};

// Runs f with the standard error stream captured and returns what was written.
std::string deskLog(const std::function<void()>& f)
{
    // GoogleTest allows one stderr capture at a time, so deskLog must not be called inside f. A
    // failed ASSERT within f leaves only f, and the capture is still closed on the next line.
    testing::internal::CaptureStderr();
    f();
    return testing::internal::GetCapturedStderr();
}

// The length is given in frames and doubled for stereo. A longer block than needed can serve
// several pushes, because each push names its own frame count.
std::vector<float> deskBlock(int32_t frames, float value) { return std::vector<float>(size_t(frames) * 2, value); }

} // namespace

// Runs each table row on a fresh desk: before fills window 1, op makes the attach under test, and
// then both the log and the window's slots are checked. The rows pin down which attach throws out
// which earlier source.
TEST(LiveMixDesk, AttachOperationsKeepAndEmptyTheSlotsOfTheirTable)
{
    using View = LiveMixDesk::WindowView;
    // The sources are built once and shared by the rows. None of them is opened or started, since
    // only the slot they end up in matters here.
    auto clip = std::make_shared<LiveMediaSourceWin>();
    auto page = std::make_shared<LiveCefSourceWin>();
    auto music = std::make_shared<LiveMusicSourceWin>("m", "/music/a.mp3", 1.0, true);
    auto network = std::make_shared<LiveNetworkSourceWin>("rtsp://127.0.0.1:1/x", 1.0, LiveNetworkClock{});
    auto guest = std::make_shared<FakeDeskPeer>("g1", 0.0f);
    struct Case {
        const char* name;
        std::function<void(LiveMixDesk&)> before;
        std::function<void(LiveMixDesk&)> op;
        // The complete text op may write, not a part of it. An empty string means that op has to
        // stay silent.
        const char* log;
        std::function<bool(const View&)> holds;
    };
    const Case cases[] = {
        {"page empties a clip", [&](LiveMixDesk& d) { d.attachSource(1, clip, true, false); },
         [&](LiveMixDesk& d) { d.attachWebPage(1, page, true, true); },
         "[LiveMix] window 1: web page on the desk (stream ON, monitor ON)\n",
         [](const View& v) { return v.page && !v.source && v.stream && v.monitor; }},
        {"an empty clip keeps the page", [&](LiveMixDesk& d) { d.attachWebPage(1, page, true, false); },
         [&](LiveMixDesk& d) { d.attachSource(1, nullptr, false, false); }, "",
         [](const View& v) { return v.page && !v.source && !v.stream; }},
        {"a clip empties the page", [&](LiveMixDesk& d) { d.attachWebPage(1, page, true, false); },
         [&](LiveMixDesk& d) { d.attachSource(1, clip, true, false); },
         "[LiveMix] window 1: source attached (stream=1 monitor=0)\n",
         [](const View& v) { return v.source && !v.page; }},
        {"music turns the stream on and empties clip and guest",
         [&](LiveMixDesk& d) {
             // Both go in with the stream off, so the stream flag found on afterwards can only
             // come from the music call.
             d.attachSource(1, clip, false, false);
             d.attachGuest(1, guest, "g1", false, false);
         },
         [&](LiveMixDesk& d) { d.attachBackgroundAudio(1, music, false); },
         "[LiveMix] window 1: background audio /music/a.mp3 on the desk\n",
         [](const View& v) { return v.music && v.stream && !v.source && !v.guest; }},
        {"a guest keeps its id and empties the clip", [&](LiveMixDesk& d) { d.attachSource(1, clip, true, false); },
         [&](LiveMixDesk& d) { d.attachGuest(1, guest, "g1", true, false); },
         "[LiveMix] window 1: guest g1 on the desk (stream ON, monitor off)\n",
         [](const View& v) { return v.guest && !v.source && v.guestId == "g1"; }},
        {"a network stream empties page and music",
         [&](LiveMixDesk& d) {
             // Page and music are both attached before the stream arrives, and neither may be left
             // in its slot afterwards.
             d.attachWebPage(1, page, true, false);
             d.attachBackgroundAudio(1, music, false);
         },
         [&](LiveMixDesk& d) { d.attachNetworkStream(1, network, true, false); },
         "[LiveMix] window 1: network stream attached on the desk (stream ON, monitor off)\n",
         [](const View& v) { return v.network && !v.page && !v.music; }},
        {"the same clip again logs nothing", [&](LiveMixDesk& d) { d.attachSource(1, clip, true, false); },
         [&](LiveMixDesk& d) { d.attachSource(1, clip, false, true); }, "",
         [](const View& v) { return v.source && !v.stream && v.monitor; }},
    };
    for (const Case& c : cases) {
        // A new desk for each row keeps sources and flags of one row out of the next.
        LiveMixDesk desk;
        // The lines written while setting up are thrown away, so the log compared below holds op's
        // lines alone.
        deskLog([&] { c.before(desk); });
        const std::string log = deskLog([&] { c.op(desk); });
        EXPECT_EQ(log, c.log) << c.name;
        EXPECT_TRUE(c.holds(desk.windowView(1))) << c.name;
    }
}

// Covers calls for windows that have no entry, the limits on gain and delay, and the ways an entry
// goes away. A switch, delay or gain may arrive before its window, so none of these setters may
// create the window or fail.
TEST(LiveMixDesk, WindowsThatAreNotHereYetGainsDelaysAndRemoval)
{
    LiveMixDesk desk;
    EXPECT_EQ(deskLog([&] { desk.setWindowStream(3, true); }),
              "[LiveMix] window 3: not here yet, stream on noted for later\n");
    // Like the stream switch above, these are accepted for a missing window, and the next check
    // shows that no entry came into being.
    desk.setWindowMonitor(3, true);
    desk.setWindowDelayMs(3, 100);
    EXPECT_FALSE(desk.windowView(3).exists);

    // Gains are held to the range 0 to 2: 3.5 is stored as 2 and -1 as 0. Window 5 has no entry,
    // yet its gain is remembered, and window 6, which was never given one, reads as 1.
    desk.setWindowGain(5, 3.5f);
    EXPECT_EQ(desk.windowGain(5), 2.0f);
    desk.setWindowGain(5, -1.0f);
    EXPECT_EQ(desk.windowGain(5), 0.0f);
    EXPECT_EQ(desk.windowGain(6), 1.0f);

    deskLog([&] { desk.attachSource(2, std::make_shared<LiveMediaSourceWin>(), true, false); });
    // 1500 ms would be 72000 frames at 48000 Hz; the delay stops at one second, 48000. The count
    // is in frames, not in floats of both channels.
    desk.setWindowDelayMs(2, 1500);
    EXPECT_EQ(desk.windowView(2).delaySamples, 48000);
    // A null source still makes an entry, which is how -1001 and 7 come to exist without any
    // sound. Negative ids are ordinary keys.
    deskLog([&] { desk.attachSource(-1001, nullptr, false, false); });
    deskLog([&] { desk.attachSource(7, nullptr, false, false); });
    // The list names the windows that stay. Window 7 is missing from it and loses its entry, while
    // 2 and -1001 are kept.
    desk.setWindowSources({2, -1001});
    EXPECT_TRUE(desk.windowView(2).exists);
    EXPECT_TRUE(desk.windowView(-1001).exists);
    EXPECT_FALSE(desk.windowView(7).exists);
    desk.detachWindow(-1001);
    EXPECT_FALSE(desk.windowView(-1001).exists);
    desk.detachWindow(12345); // nothing there: nothing happens
}

// Covers the slots for extra microphones, the list of call peers with their levels, and when the
// desk logs a change of the calls bus.
TEST(LiveMixDesk, ExtraMicSlotsPeersAndTheCallBus)
{
    LiveMixDesk desk;
    auto capture = std::make_shared<LiveExtraMicWin>(0);
    // The call returns the capture that the desk does not hold afterwards. Slots 3 and -1 are out
    // of range, so the caller gets its own capture back and nothing is stored.
    EXPECT_EQ(desk.setExtraMicCapture(3, capture), capture);
    EXPECT_EQ(desk.setExtraMicCapture(-1, capture), capture);
    EXPECT_EQ(desk.diagnostics(), "mic=0.000000|micdead=0|calls=0.000000");
    // Slot 0 was empty, so null comes back and the desk now holds the capture. Putting null into
    // the slot on the next line returns that capture and clears it.
    EXPECT_EQ(desk.setExtraMicCapture(0, capture), nullptr);
    EXPECT_EQ(desk.setExtraMicCapture(0, nullptr), capture);

    auto a = std::make_shared<FakeDeskPeer>("a7", 0.5f);
    auto b = std::make_shared<FakeDeskPeer>("b8", 0.25f);
    EXPECT_EQ(deskLog([&] { desk.setPeers({a, b}); }), "[LiveMix] peers on the desk: 2 (guests + IP cameras)\n");
    // Peer levels are measured while mixing, so one block has to run before the diagnostics can
    // show 0.5 and 0.25. The calls bus has not been set yet and the levels are there all the same.
    desk.mixBlock(kDeskN);
    const std::string levels = desk.diagnostics();
    EXPECT_NE(levels.find("|guest:a7=0.500000|guest:b8=0.250000|"), std::string::npos) << levels;
    // The same two peers in another order are not news for the log, but the diagnostics follow the
    // new order.
    EXPECT_EQ(deskLog([&] { desk.setPeers({b, a}); }), "");
    EXPECT_NE(desk.diagnostics().find("|guest:b8=0.250000|guest:a7=0.500000|"), std::string::npos);
    auto c = std::make_shared<FakeDeskPeer>("ip-phone", 0.0f);
    EXPECT_EQ(deskLog([&] { desk.setPeers({b, a, c}); }), "[LiveMix] peers on the desk: 3 (guests + IP cameras)\n");

    std::string calls = deskLog([&] {
        // The first call puts the bus on the stream and logs it, the second changes nothing, and
        // the third changes only the gain. One line for the three calls is therefore right.
        desk.setCallsBus(true, true, false, 1.0f);
        desk.setCallsBus(true, true, false, 1.0f);
        desk.setCallsBus(true, true, false, 0.5f);
    });
    EXPECT_EQ(calls, "[LiveMix] Video call audio: in this scene (stream ON, monitor off)\n");
}

// Moves an injected clock by hand to find the exact limit: started at 10000, last chunk at 11000,
// still alive at 14000 and dead at 14001. An age of exactly 3000 ms is still alive.
TEST(LiveMixDesk, MicrophoneIsDeadThreeSecondsAfterItsLastChunk)
{
    LiveMixDesk desk;
    int64_t now = 10'000;
    // The clock lambda holds now by reference, so adding to now moves the desk's time without
    // waiting.
    desk.msClock = [&] { return now; };
    // A microphone that was never started is not reported as dead, whatever the clock says.
    EXPECT_FALSE(desk.micDead());
    desk.markMicStarted();
    const std::vector<float> chunk = deskBlock(480, 0.1f);
    now += 1000;
    desk.pushMicAudio(chunk.data(), 480, 48000, 2);
    now += 3000;
    EXPECT_FALSE(desk.micDead());
    now += 1;
    EXPECT_TRUE(desk.micDead());
    EXPECT_NE(desk.diagnostics().find("|micdead=1"), std::string::npos);
    // A chunk that is not one neither marks the microphone alive nor changes its level.
    desk.pushMicAudio(chunk.data(), 0, 48000, 2);
    // A null pointer with a plausible frame count must be turned away like the zero count above,
    // before it refreshes the time of the last chunk.
    desk.pushMicAudio(nullptr, 480, 48000, 2);
    EXPECT_TRUE(desk.micDead());
}

// Pins the whole diagnostics string, including the order of its fields. Names come from outside
// and may contain the field separator, so '|' is written as %7C and '%' itself as %25, which keeps
// the string splittable and reversible.
TEST(LiveMixDesk, DiagnosticsListsEveryLevelWithEscapedNames)
{
    LiveMixDesk desk;
    EXPECT_EQ(desk.diagnostics(), "mic=0.000000|micdead=0|calls=0.000000");
    deskLog([&] {
        desk.setPeers({std::make_shared<FakeDeskPeer>("a|7", 0.0f)});
        // Background audio is reported as musicpath with its path, not as a win field. Window 0
        // below gets an entry without a source and is left out of the report.
        desk.attachBackgroundAudio(-5, std::make_shared<LiveMusicSourceWin>("m", "a|b%c", 1.0, true), false);
        desk.attachSource(0, nullptr, true, false);
        desk.attachGuest(2, std::make_shared<FakeDeskPeer>("g", 0.0f), "g", true, false);
    });
    // 0.03125 is 1/32, which a float holds exactly, so the six printed decimals are exact as well.
    const std::vector<float> chunk = deskBlock(480, 0.03125f);
    // The microphone's level is taken when a chunk is pushed: it is in the report although no
    // block has been mixed.
    desk.pushMicAudio(chunk.data(), 480, 48000, 2);
    EXPECT_EQ(desk.diagnostics(),
              "mic=0.031250|micdead=0|guest:a%7C7=0.000000|calls=0.000000|win:2=0.000000|musicpath:a%7Cb%25c=0.000000");
}

TEST(LiveMixDesk, RoutingThroughTheDesk)
{
    LiveMixDesk desk;
    // With the timing correction off, a pushed block comes back out unchanged, so the mixes can be
    // compared with 0.25 directly.
    desk.micTimingCorrection = false;
    // The microphone reaches the monitor only when asked.
    for (int k = 0; k < 2; ++k) {
        const std::vector<float> chunk = deskBlock(kDeskN, 0.25f);
        // Exactly one block in for each block mixed, so nothing is left waiting between the two
        // rounds.
        desk.pushMicAudio(chunk.data(), kDeskN, 48000, 2);
        desk.mixBlock(kDeskN);
        EXPECT_FLOAT_EQ(desk.step().streamMix.back(), 0.25f);
        EXPECT_FLOAT_EQ(desk.step().monitorMix.back(), k == 0 ? 0.0f : 0.25f);
        // The microphone is in the guests' mix in both rounds; micToMonitor decides about the
        // monitor alone.
        EXPECT_FLOAT_EQ(desk.step().guestMix.back(), 0.25f);
        desk.micToMonitor = true;
    }
    desk.micToMonitor = false;
    // Silences the microphone so that the figures below come from the guest and nothing else.
    desk.micGain = 0.0;

    // A muted guest that is listened to: on the monitor only.
    auto guest = std::make_shared<FakeDeskPeer>("g1", 0.5f);
    deskLog([&] {
        desk.setPeers({guest});
        // The bus is switched on for stream and monitor, so the guest's absence from the stream
        // below is the work of the mute and not of a closed bus.
        desk.setCallsBus(true, true, true, 1.0f);
        desk.setPeerMuted("g1", true);
        desk.setPeerListen("g1", true);
    });
    desk.mixBlock(kDeskN);
    desk.mixBlock(kDeskN);
    EXPECT_FLOAT_EQ(desk.step().streamMix.back(), 0.0f);
    EXPECT_FLOAT_EQ(desk.step().guestMix.back(), 0.0f);
    // Listening brings the muted guest to the monitor once, at its own 0.5 and not doubled by the
    // open bus.
    EXPECT_FLOAT_EQ(desk.step().monitorMix.back(), 0.5f);
    EXPECT_TRUE(desk.step().anyListened);
    // One pull for each of the two blocks: a muted peer is read as steadily as an audible one.
    EXPECT_EQ(guest->pulls, 2);
}

// A source that is not heard must still be drained, or its sound would pile up and come late once
// it is switched on. The test fills a capture card's buffer and checks that a block shortens it
// while both mixes stay at zero.
TEST(LiveMixDesk, AWindowSwitchedOffIsStillPulledButSilent)
{
    LiveMixDesk desk;
    LiveDeckLinkConfig config;
    config.deviceKey = "card-under-test";
    auto card = std::make_shared<LiveDeckLinkSourceWin>(config);
    // Stream off but monitor on: the stream switch silences the window on the monitor too, which
    // the all-zero monitor mix below confirms.
    deskLog([&] { desk.attachCaptureCard(4, card, false, true); });
    desk.mixBlock(kDeskN); // the desk reads the card: its sound is kept from now on
    // 1 << 29 is a quarter of full scale in 32-bit samples, loud enough for a leak into either mix
    // to show.
    std::vector<int32_t> packet(480 * 2, 1 << 29);
    card->onAudioPacket(packet.data(), 480, 2);
    const size_t waiting = card->bufferedAudioFrames();
    // Stops the test if the card kept nothing, because the shrinking checked after the next block
    // would then mean nothing.
    ASSERT_GT(waiting, 0u);
    desk.mixBlock(kDeskN);
    EXPECT_LT(card->bufferedAudioFrames(), waiting);
    EXPECT_EQ(desk.step().streamMix, std::vector<float>(2 * kDeskN, 0.0f));
    EXPECT_EQ(desk.step().monitorMix, std::vector<float>(2 * kDeskN, 0.0f));
    // The reported level is what the window adds to the mix, not what the card delivers, so it is
    // zero here.
    EXPECT_NE(desk.diagnostics().find("|card:4=0.000000"), std::string::npos);
    deskLog([&] { desk.detachWindow(4); });
}

// Checks how many samples a chunk of another rate becomes and which fraction of a source frame is
// carried into the next chunk. Without that carried phase each chunk would restart on a whole
// frame and the joins would drift.
TEST(LiveMixDeskMic, ChunksOfOtherRatesAreResampledWithACarriedPhase)
{
    struct Case {
        int32_t frames, rate, channels;
        // Counts both channels. At 44100 Hz one output frame moves 0.91875 source frames, so 479
        // outputs (958 floats) reach position 440.08125; that is past the last source frame, 440,
        // and the 0.08125 beyond it is the phase. At 16000 Hz the step is a third: 477 outputs
        // land exactly on frame 159, the last one, with phase 0.
        size_t floats;
        double phase;
    } cases[] = {{480, 48000, 2, 960, 0.0}, {441, 44100, 1, 958, 0.08125}, {160, 16000, 1, 954, 0.0}};
    for (const Case& c : cases) {
        LiveMixDesk desk;
        std::vector<float> chunk(size_t(c.frames) * size_t(c.channels));
        // The short repeating ramp gives neighbouring samples different values, so a mix-up of
        // left and right would show.
        for (size_t i = 0; i < chunk.size(); ++i)
            chunk[i] = float(i % 17) * 0.01f;
        desk.pushMicAudio(chunk.data(), c.frames, c.rate, c.channels);
        EXPECT_EQ(desk.micBufferedSamples(), c.floats) << c.rate;
        EXPECT_NEAR(desk.micResamplePhase(), c.phase, 1e-9) << c.rate;
        // Switched off only now, before the pull, so that the block holds the converted samples
        // themselves.
        desk.micTimingCorrection = false;
        const std::vector<float> block = desk.pullMicBlock(kDeskN);
        if (c.channels == 1) {
            // The chunks give fewer frames than a block needs, so only the frames they produced
            // are compared. A mono source has to reach both channels with identical values.
            for (size_t f = 0; f < c.floats / 2; ++f)
                ASSERT_EQ(block[2 * f], block[2 * f + 1]) << c.rate << " frame " << f;
        }
    }
}

// Each sample carries its own index, so a value read back tells exactly where in the pushed chunk
// it came from. The indices stay below 18000, which floats represent exactly.
TEST(LiveMixDeskMic, RawPathPutsTheRestBackAndCutsItToEightBlocks)
{
    // One block of 960 is taken first: 3000 leaves 2040, which is kept whole, while 9000 leaves
    // 8040, which is over eight blocks and is cut to 7680.
    for (const auto& [waiting, left] : {std::pair<int, size_t>{3000, 2040}, {9000, 7680}}) {
        LiveMixDesk desk;
        desk.micTimingCorrection = false;
        std::vector<float> chunk(size_t(waiting) * 2);
        for (size_t i = 0; i < chunk.size(); ++i)
            chunk[i] = float(i);
        desk.pushMicAudio(chunk.data(), waiting, 48000, 2);
        const std::vector<float> block = desk.pullMicBlock(kDeskN);
        EXPECT_EQ(block.front(), 0.0f);
        EXPECT_EQ(block.back(), float(2 * kDeskN - 1));
        EXPECT_EQ(desk.micBufferedSamples(), 2 * left) << waiting;
        // What is kept is the newest: the next block starts where the cut left it.
        const std::vector<float> next = desk.pullMicBlock(kDeskN);
        // For 9000 frames the next block starts at float 18000 - 15360 = 2640. The first block
        // ended at 1919, so 720 floats, the oldest 360 frames, were cut. For 3000 frames it starts
        // at 1920 with no gap.
        EXPECT_EQ(next.front(), float(chunk.size() - 2 * left)) << waiting;
    }
}

// Simulates 40 seconds of a microphone whose clock runs 0.3 percent fast. Uncorrected, the surplus
// would grow to 5760 frames, 120 ms; the correction has to absorb it by resampling and keep about
// 960 frames waiting.
TEST(LiveMixDeskMic, CorrectionHoldsAFastMicrophoneNearTwentyMilliseconds)
{
    LiveMixDesk desk;
    const double perBlock = 960.0 * 1.003; // 144 frames a second too many
    const std::vector<float> chunk = deskBlock(2000, 0.1f);
    int64_t pushed = 0;
    int64_t lowest = INT64_MAX, highest = 0;
    const std::string log = deskLog([&] {
        for (int k = 0; k < 50 * 40; ++k) {
            // The total due is rounded down and the difference pushed, so chunks are 962 or 963
            // frames and the fraction is never lost. Rounding each chunk by itself would change
            // the simulated rate.
            const auto due = static_cast<int64_t>(double(k + 1) * perBlock);
            desk.pushMicAudio(chunk.data(), int32_t(due - pushed), 48000, 2);
            pushed = due;
            desk.pullMicBlock(kDeskN);
            // The first ten seconds are left out so that the correction can settle; the extremes
            // are taken over the remaining thirty.
            if (k >= 50 * 10) {
                lowest = std::min(lowest, desk.micHeldFrames());
                highest = std::max(highest, desk.micHeldFrames());
            }
        }
    });
    EXPECT_NE(log.find("[LiveMix] microphone timing correction on (holding 20 ms of buffer)"), std::string::npos);
    // A backlog line would mean that sound was thrown away. The buffer must stay in range through
    // the resampling alone.
    EXPECT_EQ(log.find("backlog"), std::string::npos) << log;
    // Between 700 and 1350 frames is roughly 15 to 28 ms around the 20 ms aimed at.
    EXPECT_GE(lowest, 700);
    EXPECT_LE(highest, 1350);
}

// The size of the backlog is looked at now and then, not on every pull. The 49 balanced blocks
// bring the desk to its fiftieth pull, and the burst pushed just ahead of it is 12000 frames,
// which is the 250 ms in the log line.
TEST(LiveMixDeskMic, ABacklogIsCutAtTheCheck)
{
    LiveMixDesk desk;
    const std::vector<float> chunk = deskBlock(12000, 0.1f);
    const std::string log = deskLog([&] {
        for (int k = 0; k < 49; ++k) {
            desk.pushMicAudio(chunk.data(), kDeskN, 48000, 2);
            desk.pullMicBlock(kDeskN);
        }
        desk.pushMicAudio(chunk.data(), 12000, 48000, 2);
        desk.pushMicAudio(chunk.data(), kDeskN, 48000, 2);
        desk.pullMicBlock(kDeskN);
    });
    EXPECT_NE(log.find("[LiveMix] microphone backlog 250 ms — cut back to 20 ms (dropped 0 ms, resampler rebuilt)"),
              std::string::npos)
        << log;
    EXPECT_EQ(desk.micHeldFrames(), 0);
}

// Each block has its own level, 0.01 times its number, so the level heard tells which block is
// playing. 100 ms is 4800 frames or five whole blocks: blocks 0 to 4 are silent and block 5 plays
// the first chunk.
TEST(LiveMixDeskMic, DelayMakesTheMicrophoneExactlyThatLate)
{
    LiveMixDesk desk;
    desk.micTimingCorrection = false;
    desk.setDelayMs(100);
    EXPECT_EQ(desk.micDelaySamples(), 4800);
    std::vector<float> heard;
    for (int k = 0; k < 10; ++k) {
        const std::vector<float> chunk = deskBlock(kDeskN, 0.01f * float(k + 1));
        desk.pushMicAudio(chunk.data(), kDeskN, 48000, 2);
        desk.mixBlock(kDeskN);
        // First and last sample of every block are kept, so a delay wrong by a single frame would
        // mix two levels within a block and be noticed.
        heard.push_back(desk.step().streamMix.front());
        heard.push_back(desk.step().streamMix.back());
        if (k == 6)
            desk.setDelayMs(100); // the same delay keeps the line
    }
    for (int k = 0; k < 10; ++k) {
        // At k = 5 the level is 0.01, that of chunk 0. Resetting the delay line at k = 6 would put
        // silence in the later blocks.
        const float want = k < 5 ? 0.0f : 0.01f * float(k - 4);
        EXPECT_FLOAT_EQ(heard[2 * k], want) << k;
        EXPECT_FLOAT_EQ(heard[2 * k + 1], want) << k;
    }
    // A negative delay counts as none. The chunk that follows is heard from its first sample in
    // the same block, with nothing left over from the old delay line.
    desk.setDelayMs(-5);
    EXPECT_EQ(desk.micDelaySamples(), 0);
    const std::vector<float> chunk = deskBlock(kDeskN, 0.5f);
    desk.pushMicAudio(chunk.data(), kDeskN, 48000, 2);
    desk.mixBlock(kDeskN);
    EXPECT_FLOAT_EQ(desk.step().streamMix.front(), 0.5f);
}

// Takes the feed between the desk, which pushes, and the sound device, which pulls, through its
// states: no reader, filling up, playing, too full, run dry and reader gone. Each section starts
// from the state the one before it left, so their order matters.
TEST(LiveMonitorFeed, CushionTrimUnderrunAndReset)
{
    int64_t now = 1000;
    LiveMonitorFeed feed([&] { return now; });
    std::vector<float> out(2 * 1440);
    const std::vector<float> block = deskBlock(kDeskN, 0.5f);
    // A block pushed while no device reads is dropped.
    feed.push(block.data(), kDeskN);
    EXPECT_EQ(feed.bufferedFrames(), 0);

    for (const int32_t period : {480, 1440}) {
        // The feed plays only once a cushion has built up, and a longer device period needs a
        // larger one: 1920 frames (40 ms) for 480 and 2400 (50 ms) for 1440.
        const int64_t cushion = period == 480 ? 1920 : 2400;
        feed.bumpReset();
        // This first pull makes the reader take up the reset, and it shows the feed that a device
        // is reading; without it the pushes would be dropped.
        feed.pull(out.data(), period);
        while (feed.bufferedFrames() < cushion) {
            // While filling up, the feed still returns a full period, only silent, so the device
            // is never left short.
            EXPECT_EQ(feed.pull(out.data(), period), period);
            EXPECT_EQ(out[0], 0.0f) << period; // still priming
            feed.push(block.data(), kDeskN);
        }
        feed.pull(out.data(), period);
        // The last sample of the period is looked at, so the check does not depend on how the
        // sound sets in.
        EXPECT_NE(out[2 * period - 1], 0.0f) << period;
    }

    // 5000 frames waiting with a 480-frame period: skip to the newest 1920, one trim.
    feed.bumpReset();
    feed.pull(out.data(), 480);
    // Whole blocks of 960 are pushed, so the loop ends at six of them, 5760 frames.
    while (feed.bufferedFrames() < 5000)
        feed.push(block.data(), kDeskN);
    // Reading the counter also clears it. Earlier trims must not be counted with the one expected
    // next.
    feed.takeTrims();
    feed.pull(out.data(), 480);
    EXPECT_EQ(feed.takeTrims(), 1);
    // The trim leaves 1920 frames and the same pull then plays 480 of them, so 1440 remain.
    EXPECT_EQ(feed.bufferedFrames(), 1920 - 480);

    // Reading the ring dry: what is left plays, the rest is silence and one underrun.
    while (feed.bufferedFrames() >= 500)
        feed.pull(out.data(), 500);
    // 1440 frames less two reads of 500 leave 440. The next read of 500 thus gets 440 frames of
    // sound and 60 of silence.
    const int64_t left = feed.bufferedFrames();
    ASSERT_GT(left, 0);
    feed.takeUnderruns();
    feed.pull(out.data(), 500);
    EXPECT_EQ(feed.takeUnderruns(), 1);
    // The last float that held sound, followed by the first that has to be silent: indices 879 and
    // 880 when 440 frames are left.
    EXPECT_NE(out[2 * size_t(left) - 1], 0.0f);
    EXPECT_EQ(out[2 * size_t(left)], 0.0f);
    feed.push(block.data(), kDeskN);
    feed.pull(out.data(), 480);
    EXPECT_EQ(out[0], 0.0f); // priming again until the cushion is back

    // No read for more than 300 ms: the writer drops its blocks.
    now += 301;
    // The frame count is taken after the clock has moved, so an unchanged count shows that the
    // push itself was refused.
    const int64_t held = feed.bufferedFrames();
    feed.push(block.data(), kDeskN);
    EXPECT_EQ(feed.bufferedFrames(), held);
}

// Switching the monitor off must not leave old sound in the ring to be heard when it comes back.
// The desk only raises a reset count, and the device's side empties the ring at its next read.
TEST(LiveMonitorFeed, MasterOffLetsTheReaderDropItsBufferAndBufferSettings)
{
    LiveMixDesk desk;
    int64_t now = 1000;
    desk.msClock = [&] { return now; };
    std::vector<float> out(2 * 480);
    // Makes the feed see a reading device, so the block fed next is accepted.
    desk.pullDeviceAudio(out.data(), 480);
    desk.monitorMaster = true;
    desk.mixBlock(kDeskN);
    desk.feedMonitorBlock();
    const int32_t resets = desk.monitorFeed().resetCount();
    desk.monitorMaster = false;
    desk.mixBlock(kDeskN);
    desk.feedMonitorBlock();
    EXPECT_EQ(desk.monitorFeed().resetCount(), resets + 1);
    desk.feedMonitorBlock();
    EXPECT_EQ(desk.monitorFeed().resetCount(), resets + 1); // once, when the feed goes quiet

    // Each pair is the value asked for and the value stored. 0, 30 and 60 are taken as they are;
    // 25 and -1 are not among the settings and become 20.
    for (const auto& [asked, stored] : {std::pair{25, 20}, {0, 0}, {30, 30}, {60, 60}, {-1, 20}}) {
        setMonitorBufferMs(asked);
        EXPECT_EQ(monitorBufferMs(), stored) << asked;
    }
    // The setting belongs to the whole process and not to one desk, so it is put back to 20 for
    // the tests that run after this one.
    setMonitorBufferMs(20);
}

// First checks the rate conversion of the buffer alone, then the microphone around it: the limit
// when nobody reads, the gain, and the emptying on stop.
TEST(LiveExtraMicWin, BufferConvertsOtherRatesAndStaysBounded)
{
    struct Case {
        int frames, rate, channels;
        // Counts floats of both channels. Each case is 10 ms of sound and has to become 480 stereo
        // frames, 960 floats, whatever the source rate.
        size_t samples;
    } cases[] = {{480, 48000, 2, 960}, {441, 44100, 1, 960}, {960, 96000, 2, 960}};
    for (const Case& c : cases) {
        LiveExtraMicBuffer buffer;
        std::vector<float> in(size_t(c.frames) * size_t(c.channels));
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = float(i);
        buffer.push(in.data(), c.frames, c.rate, c.channels);
        EXPECT_EQ(buffer.samples(), c.samples) << c.rate;
        buffer.push(in.data(), c.frames, c.rate, c.channels); // the reader waits for 20 ms
        std::vector<float> out(960 * 2);
        buffer.pull(out.data(), 960, 1.0f);
        if (c.rate == 96000) { // every second source frame
            // At 96000 Hz output frame 1 is source frame 2, whose left sample is in[4].
            EXPECT_EQ(out[2], in[4]);
        }
        if (c.channels == 1) {
            EXPECT_EQ(out[2 * 5], out[2 * 5 + 1]);
        }
    }

    LiveExtraMicWin mic(0);
    const std::vector<float> block = deskBlock(480, 0.5f);
    // Twenty pushes of 10 ms with no reader. The upper limit is checked after every push, because
    // the buffer has to be cut as it grows and not only at the end.
    for (int k = 0; k < 20; ++k) { // 200 ms without a read
        mic.pushSamples(block.data(), 480, 48000, 2);
        EXPECT_LE(mic.buffer.samples(), LiveExtraMicBuffer::kTrimAboveSamples);
    }
    // A cut goes down to a set amount and not to nothing, so a reader that returns finds recent
    // sound waiting.
    EXPECT_GE(mic.buffer.samples(), LiveExtraMicBuffer::kTrimToSamples);
    mic.gain = 0.5;
    std::vector<float> out(960 * 2);
    mic.pull(out.data(), 960);
    // The sample 0.5 times the gain 0.5: the gain is applied when the sound is pulled.
    EXPECT_FLOAT_EQ(out[0], 0.25f);
    mic.stop();
    EXPECT_EQ(mic.buffer.samples(), 0u);
    mic.pushSamples(block.data(), 480, 48000, 2);
    mic.pull(out.data(), 240); // 960 samples is below the 1920 it waits for
    EXPECT_EQ(out[0], 0.0f);
}

// The only case that measures real time: the desk's pacing.
TEST(LiveMixDeskThread, TheDeskBehindTheEnginePortMakesFiftyBlocksASecond)
{
    LiveMixDeskPort port;
    // Guards blocks, which the sink fills on the desk thread while the test polls it.
    std::mutex lock;
    std::vector<std::chrono::steady_clock::time_point> blocks;
    std::atomic<int> badSize{0};
    // The sink is in place before start, so the very first block is already recorded.
    port.setStreamSink([&](const float*, int32_t frames) {
        if (frames != kDeskN)
            ++badSize;
        std::lock_guard guard(lock);
        blocks.push_back(std::chrono::steady_clock::now());
    });
    const std::string log = deskLog([&] {
        port.start();
        // The desk is already running, so this start must leave the working callback alone. If it
        // took over, the sink would receive nothing and each block would add a failure.
        port.desk().start([](const float*, int32_t) { ADD_FAILURE() << "a second start replaced the callback"; });
        // Once a block came after the first second, that second's count is final.
        const auto pastTheFirstSecond = [&] {
            std::lock_guard guard(lock);
            return blocks.size() >= 51 && blocks.back() >= blocks.front() + std::chrono::seconds(1);
        };
        // Waits in steps of 5 ms for about 10 seconds at the least, so a desk that makes no blocks
        // ends in a failed check instead of a hang.
        for (int waited = 0; waited < 10000 && !pastTheFirstSecond(); waited += 5)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // From here on no block arrives, which is why the checks below read the times without
        // taking the lock.
        port.stop();
    });
    EXPECT_NE(log.find("[LiveMix] desk thread: timer hrtimer, audio priority "), std::string::npos);
    EXPECT_NE(log.find("[LiveMix] desk started (48000 Hz, 2 ch, 960 frames per block)"), std::string::npos);
    EXPECT_EQ(badSize.load(), 0);
    ASSERT_GE(blocks.size(), 51u);
    const auto second = blocks.front() + std::chrono::seconds(1);
    // Counts the blocks in the one-second window that opens with the first block, so the time
    // needed to start the thread does not matter. At 20 ms a block that is 50, give or take one.
    const auto inFirstSecond = std::count_if(blocks.begin(), blocks.end(), [&](auto t) { return t < second; });
    EXPECT_NEAR(double(inFirstSecond), 50.0, 1.0);
    EXPECT_FALSE(port.desk().running());
}

namespace {

// Engine sources of a constant sound that count their pulls.
class DcClip final : public LiveClipSource {
public:
    explicit DcClip(float value) : value_(value) {}
    bool open(const std::vector<std::string>&, bool) override { return true; }
    void stop() override {}
    bool currentPicture(LiveSourcePicture&) override { return false; }
    bool ended() const override { return false; }
    void pullAudio(float* samples, int32_t frames) override
    {
        std::fill(samples, samples + size_t(frames) * 2, value_);
        ++pulls;
    }
    std::atomic<int> pulls{0};

private:
    float value_;
};

// It is not the page host's own LiveCefPageSource, so the port puts it on the desk as a general
// sound and not as a web page.
class DcPage final : public LivePageSource {
public:
    bool start(const std::string&, int32_t, int32_t, int32_t) override { return true; }
    void stop() override {}
    bool currentPicture(LiveSourcePicture&) override { return false; }
    void pullAudio(float* samples, int32_t frames) override
    {
        std::fill(samples, samples + size_t(frames) * 2, 0.25f);
        ++pulls;
    }
    std::atomic<int> pulls{0};
};

// As with the page above, this is not a standard network source and is attached as a general
// sound.
class DcNetwork final : public LiveNetworkSource {
public:
    void start() override {}
    void stop() override {}
    bool currentPicture(LiveSourcePicture&) override { return false; }
    void pullAudio(float* samples, int32_t frames) override
    {
        std::fill(samples, samples + size_t(frames) * 2, 0.25f);
        ++pulls;
    }
    std::atomic<int> pulls{0};
};

// Counts instead of just finding, because a line written twice would pass a plain search.
int deskLines(const std::string& log, const std::string& what)
{
    int n = 0;
    for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1))
        ++n;
    return n;
}

// Uses absolute values, so negative swings count too, and returns 0 for an empty vector. A peak of
// 0 therefore means that every sample was silent.
float deskPeak(const std::vector<float>& samples)
{
    float peak = 0.0f;
    for (float v : samples)
        peak = std::max(peak, std::fabs(v));
    return peak;
}

} // namespace

// The desk thread on an injected clock stalled for a second: the oldest 26 blocks go out
// silent, the next 25 are mixed back to back, and the clock line counts them.
TEST(LiveMixDeskThread, AStalledClockGivesSilenceThenCatchesUp)
{
    // Nanoseconds in a millisecond, since the desk's pacing clock counts nanoseconds.
    constexpr int64_t kMs = 1'000'000;
    LiveMixDesk desk;
    // Atomic because the test moves it while the desk thread reads it.
    std::atomic<int64_t> now{1000 * kMs};
    desk.nsClock = [&] { return now.load(); };
    std::mutex lock;
    // One entry per block. All sound here is constant, so the first sample is enough to tell
    // silence from a mixed block.
    std::vector<float> firstSamples;
    const auto blocks = [&] {
        std::lock_guard guard(lock);
        return firstSamples.size();
    };
    // The limit runs on the real clock, since the injected one stands still while waiting.
    // Equality is asked for at the end, so a block too many fails as well as one too few.
    const auto waitForBlocks = [&](size_t n) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (blocks() < n && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return blocks() == n;
    };
    const std::string log = deskLog([&] {
        const auto phone = std::make_shared<FakeDeskPeer>("ip1", 0.0f);
        desk.setPeers({std::make_shared<FakeDeskPeer>("g1", 0.5f), phone});
        // The same object is both a call peer and the guest of window 3. It has no sound, so the
        // levels below come from g1 alone.
        desk.attachGuest(3, phone, "ph1", false, false); // a silent phone camera's box, off air
        desk.setCallsBus(true, true, false, 1.0f);
        ASSERT_TRUE(desk.start([&](const float* samples, int32_t) {
            std::lock_guard guard(lock);
            firstSamples.push_back(samples[0]);
        }));
        ASSERT_TRUE(waitForBlocks(1));
        // 1020 ms are 51 blocks of 20 ms: 26 sent silent and 25 mixed. With the block already
        // there that makes 52.
        now += 1020 * kMs;
        ASSERT_TRUE(waitForBlocks(52));
        // On time again, one block at a time up to the next status lines.
        for (size_t n = 53; n <= 101; ++n) {
            now += 20 * kMs;
            ASSERT_TRUE(waitForBlocks(n));
        }
        desk.stop();
    });
    // blocks() takes the lock itself, so it has to be called before the guard below; std::mutex
    // cannot be locked twice by one thread.
    ASSERT_EQ(blocks(), 101u);
    std::lock_guard guard(lock);
    EXPECT_EQ(firstSamples[0], 0.5f);
    for (size_t i = 1; i <= 26; ++i)
        EXPECT_EQ(firstSamples[i], 0.0f) << "block " << i;
    for (size_t i = 27; i <= 51; ++i)
        EXPECT_EQ(firstSamples[i], 0.5f) << "block " << i;
    // The numbers fit the jump: of the 51 blocks owed one was due anyway, which leaves 50 late
    // ones, 26 of them silent, and 1020 ms less one normal step of 20 ms gives the worst delay.
    EXPECT_NE(log.find("[LiveMix] clock[drift=+20ms catchup=50 gap=26 worst=1000ms]"), std::string::npos) << log;
    // The status line counts the phone camera's box as an open window.
    EXPECT_NE(log.find("windows[open=1 stream=0 monitor=0]"), std::string::npos) << log;
}

// A system out of threads: the desk says so once, starts nothing and can be started again
// once threads can be had.
TEST(LiveMixDeskThread, AThreadThatCannotStartLeavesNothingRunning)
{
    // Throws the error that std::thread itself raises when the system has no thread to give.
    const auto noThread = [](std::function<void()>) -> std::thread {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    };
    LiveMixDesk desk;
    desk.threadStarter = noThread;
    std::atomic<int> blocks{0};
    // start has to turn the exception into a false result; if it escaped, the test would end here.
    std::string log = deskLog([&] { EXPECT_FALSE(desk.start([&](const float*, int32_t) { ++blocks; })); });
    EXPECT_FALSE(desk.running());
    EXPECT_EQ(deskLines(log, "[LiveMix] desk thread could not start: "), 1) << log;
    EXPECT_EQ(log.find("desk started"), std::string::npos);
    // An empty starter stands for the normal way of making a thread, so the same desk can now be
    // started.
    desk.threadStarter = nullptr;
    deskLog([&] { EXPECT_TRUE(desk.start([&](const float*, int32_t) { ++blocks; })); });
    EXPECT_TRUE(desk.running());
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (blocks.load() < 2 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(blocks.load(), 2);
    // The callback refers to blocks, so the desk is stopped before that variable goes out of
    // scope.
    desk.stop();

}

// Attaches sources by their engine key. The port asks the finder for the key's source, puts it on
// the desk under the window id, and the desk mixes it at that window's gain.
TEST(LiveMixDeskPort, EachEngineKeyMixesItsSourcesSoundAtItsGain)
{
    auto clip = std::make_shared<DcClip>(0.25f);
    auto page = std::make_shared<DcPage>();
    auto network = std::make_shared<DcNetwork>();
    LiveDeckLinkConfig cardConfig;
    cardConfig.deviceKey = "card-under-test";
    auto card = std::make_shared<LiveDeckLinkSourceWin>(cardConfig);
    auto guest = std::make_shared<LiveGuestSourceWin>("g1");
    // Each entry fills one field of Sound, which tells the port what kind of source the key stands
    // for.
    std::map<std::string, LiveDeskPort::Sound> sounds;
    sounds["clip:1"].clip = clip;
    sounds["page:1"].page = page;
    sounds["network:1"].network = network;
    sounds["card:card-under-test"].card = card;
    sounds["guest:g1"].guest = guest;
    std::vector<std::pair<std::string, int32_t>> asked;
    // Records every question before answering it, so the test can see how often the port asks. An
    // unknown key gets an empty Sound, as for a source that is gone.
    auto finder = [&](const std::string& key, int32_t id) {
        asked.emplace_back(key, id);
        auto it = sounds.find(key);
        return it == sounds.end() ? LiveDeskPort::Sound{} : it->second;
    };

    const struct {
        const char* key;
        std::function<int()> pulls;
    } pulled[] = {
        {"clip:1", [&] { return clip->pulls.load(); }},
        {"page:1", [&] { return page->pulls.load(); }},
        {"network:1", [&] { return network->pulls.load(); }},
    };
    for (const auto& c : pulled) {
        LiveMixDeskPort port;
        port.setSoundFinder(finder);
        asked.clear();
        const std::string log = deskLog([&] {
            // The gain is set before window 1 has an entry and must still apply once the source is
            // attached.
            port.setGain(1, 0.5);
            port.attachSource(1, c.key, true, false);
            port.attachSource(1, c.key, true, false); // the next scene sync: the same source
        });
        // The port asks the finder on every attach, even for a key it already has. That the source
        // is the same is noticed afterwards, which is why the attach line appears just once.
        EXPECT_EQ(asked, (std::vector<std::pair<std::string, int32_t>>{{c.key, 1}, {c.key, 1}}));
        EXPECT_EQ(deskLines(log, "[LiveMix] window 1: sound attached (stream=1 monitor=0)"), 1) << log;
        EXPECT_TRUE(port.desk().windowView(1).sound) << c.key;
        const int before = c.pulls();
        port.desk().mixBlock(kDeskN);
        // Each of the three sources plays 0.25, and the gain of 0.5 makes that 0.125. The reported
        // window level below is also taken after the gain.
        EXPECT_FLOAT_EQ(port.desk().step().streamMix.front(), 0.125f) << c.key;
        EXPECT_FLOAT_EQ(port.desk().step().streamMix.back(), 0.125f) << c.key;
        EXPECT_NE(port.diagnostics().find("|win:1=0.125000"), std::string::npos) << port.diagnostics();
        // Off the stream: still pulled (a clip's clock moves with its pulls), but silent.
        deskLog([&] { port.setWindowStream(1, false); });
        port.desk().mixBlock(kDeskN);
        EXPECT_EQ(deskPeak(port.desk().step().streamMix), 0.0f) << c.key;
        // Two blocks have been mixed since the count was taken, one audible and one silent, and
        // each pulled the source once.
        EXPECT_EQ(c.pulls(), before + 2) << c.key;
        // A key whose source is gone keeps the entry's routing and gain, without sound.
        deskLog([&] { port.attachSource(1, "clip:404", false, true); });
        // The attach with the unknown key asked for monitor on, and the entry shows that flag
        // although it has no source.
        const LiveMixDesk::WindowView view = port.desk().windowView(1);
        EXPECT_TRUE(view.exists && !view.sound && view.monitor) << c.key;
        EXPECT_FLOAT_EQ(port.desk().windowGain(1), 0.5f);
    }

    LiveMixDeskPort port;
    port.setSoundFinder(finder);
    deskLog([&] {
        port.attachSource(2, "card:card-under-test", true, false);
        port.attachSource(3, "guest:g1", true, false);
    });
    // Cards and guests have slots of their own on the desk, and the guest's id is the part of the
    // key after the colon.
    EXPECT_TRUE(port.desk().windowView(2).card);
    EXPECT_TRUE(port.desk().windowView(3).guest);
    EXPECT_EQ(port.desk().windowView(3).guestId, "g1");
}

// The page host's pages and the standard network streams reach the desk as pages and
// streams, with their own lines; a window that changes kind leaves the old slot empty.
TEST(LiveMixDeskPort, PagesAndStreamsOfTheStandardSourcesGoOnTheDeskAsWhatTheyAre)
{
    std::map<std::string, LiveDeskPort::Sound> sounds;
    sounds["page:1"].page = std::make_shared<LiveCefPageSource>();
    sounds["network:1"].network = makeStandardNetworkSource("rtsp://127.0.0.1:1/x");
    sounds["clip:1"].clip = std::make_shared<DcClip>(0.25f);
    LiveMixDeskPort port;
    port.setSoundFinder([&](const std::string& key, int32_t) {
        auto it = sounds.find(key);
        return it == sounds.end() ? LiveDeskPort::Sound{} : it->second;
    });
    using View = LiveMixDesk::WindowView;
    // The steps run on one port, each starting from what the one before left in window 1, so they
    // cannot be reordered. Where a network stream is cleared, its line already shows the new
    // call's switches and not the old ones.
    const struct {
        const char* key;
        bool stream, monitor;
        const char* line;
        std::function<bool(const View&)> holds;
    } steps[] = {
        {"page:1", true, false, "[LiveMix] window 1: web page on the desk (stream ON, monitor off)\n",
         [](const View& v) { return v.page && !v.sound && !v.network; }},
        {"page:1", true, false, "", [](const View& v) { return v.page; }},
        {"network:1", false, true, "[LiveMix] window 1: network stream attached on the desk (stream off, monitor ON)\n",
         [](const View& v) { return v.network && !v.page && !v.sound && !v.stream && v.monitor; }},
        {"page:1", true, true, "[LiveMix] window 1: network stream cleared on the desk (stream ON, monitor ON)\n"
                               "[LiveMix] window 1: web page on the desk (stream ON, monitor ON)\n",
         [](const View& v) { return v.page && !v.network; }},
        {"clip:1", true, false, "[LiveMix] window 1: sound attached (stream=1 monitor=0)\n",
         [](const View& v) { return v.sound && !v.page && !v.network; }},
        {"network:1", true, false, "[LiveMix] window 1: network stream attached on the desk (stream ON, monitor off)\n",
         [](const View& v) { return v.network && !v.sound; }},
        {"network:404", true, false, "[LiveMix] window 1: network stream cleared on the desk (stream ON, monitor off)\n",
         [](const View& v) { return v.exists && !v.network && !v.sound && !v.page; }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.key);
        const std::string log = deskLog([&] { port.attachSource(1, step.key, step.stream, step.monitor); });
        // Compared as a whole, so the repeated page:1 must log nothing, and a replaced network
        // stream must log its clearing before the line of its successor.
        EXPECT_EQ(log, step.line);
        const View view = port.desk().windowView(1);
        EXPECT_TRUE(step.holds(view));
        port.desk().mixBlock(kDeskN); // pulled as what they are: silent until they play
        // The level report lists a window while it has a source.
        EXPECT_EQ(port.diagnostics().find("|win:1=") != std::string::npos, view.page || view.network || view.sound)
            << port.diagnostics();
    }
}

// Pulling a source moves its clock, so one that sits under two ids may be pulled only once per
// block, or it would play at double speed. Both entries then mix the same samples.
TEST(LiveMixDeskPort, ASourceUnderTwoEntriesIsPulledOnceAndHeardInBoth)
{
    // A frame clip kept for a live fade sits under its own id and the kept-frame id.
    auto clip = std::make_shared<DcClip>(0.25f);
    LiveMixDeskPort port;
    // Returns the same clip for every key, so two different keys lead to one object.
    port.setSoundFinder([&](const std::string&, int32_t) {
        LiveDeskPort::Sound sound;
        sound.clip = clip;
        return sound;
    });
    deskLog([&] {
        port.attachSource(-1000, "frame:a.mp4", true, false);
        port.attachSource(-1003, "frame:outgoing", true, false);
    });
    port.desk().mixBlock(kDeskN);
    EXPECT_EQ(clip->pulls.load(), 1) << "its clock moves once a block";
    // Each entry adds the clip's 0.25, so the single pull is heard twice and sums to 0.5.
    EXPECT_FLOAT_EQ(port.desk().step().streamMix.back(), 0.5f);
    port.desk().mixBlock(kDeskN);
    EXPECT_EQ(clip->pulls.load(), 2);
}

TEST(LiveMixDeskPort, GuestSharesAreHeardAsCallPeersAndTheHostHearsTheGuestMix)
{
    auto guest = std::make_shared<LiveGuestSourceWin>("g1");
    // Filled with 1 so that silence has to be written by the call and cannot be left over from the
    // start.
    std::vector<float> out(8, 1.0f);
    guest->pullSound(out.data(), 4);
    EXPECT_EQ(out, std::vector<float>(8, 0.0f)) << "nothing received yet: silence";
    // A request for no frames has to be harmless too.
    guest->pullSound(out.data(), 0);
    EXPECT_EQ(guest->id(), "g1");

    auto clip = std::make_shared<DcClip>(0.25f);
    LiveMixDeskPort port;
    port.setSoundFinder([&](const std::string& key, int32_t) {
        LiveDeskPort::Sound sound;
        if (key == "clip:1")
            sound.clip = clip;
        return sound;
    });
    std::mutex lock;
    std::vector<float> program, host;
    // The first handler receives the stream's mix, the second the one meant for the guests. Both
    // run on the desk thread, so they copy the samples under the lock.
    port.setBlockHandlers(
        [&](const float* samples, int32_t frames) {
            std::lock_guard guard(lock);
            program.assign(samples, samples + size_t(frames) * 2);
        },
        [&](const float* samples, int32_t frames) {
            std::lock_guard guard(lock);
            host.assign(samples, samples + size_t(frames) * 2);
        });
    deskLog([&] {
        // Clip and guest both arrive at 0.25 * 0.5 = 0.125. The program is their sum, 0.25, and
        // the guests' mix is the clip alone, 0.125.
        port.setGain(1, 0.5);
        port.attachSource(1, "clip:1", true, false);
        port.setPeers({guest});
        port.setCallsBus(true, true, false, 1.0f);
        port.setGuestGain("g1", 0.5f);
        port.setMicGain(0.0);
    });
    // The transport keeps the guest's sound coming while the desk runs.
    std::atomic<bool> talking{true};
    std::thread transport([&] {
        const std::vector<float> voice = deskBlock(kDeskN, 0.25f);
        while (talking.load()) {
            // One block is pushed about every 20 ms, the pace at which the desk uses them up.
            guest->pushSound(voice.data(), kDeskN, 48000, 2);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    // Looks at the latest blocks every 10 ms, up to 200 times, until both mixes have the wanted
    // level. The first blocks may come before the guest's sound, so a single look would be a
    // matter of luck.
    const auto heard = [&](float wantProgram, float wantHost) {
        for (int i = 0; i < 200; ++i) {
            // The pause comes before the lock is taken, so the desk thread can deliver blocks in
            // the meantime.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            std::lock_guard guard(lock);
            if (!program.empty() && !host.empty() && std::fabs(program.back() - wantProgram) < 1e-6f &&
                std::fabs(host.back() - wantHost) < 1e-6f)
                return true;
        }
        return false;
    };
    deskLog([&] {
        port.start();
        // The stream hears the clip and the guest; the guests hear the studio without their own voices.
        EXPECT_TRUE(heard(0.25f, 0.125f));
        port.setPeerMuted("g1", true);
        // Muting takes the guest's 0.125 off the program. The guests' mix never contained it and
        // stays as it was.
        EXPECT_TRUE(heard(0.125f, 0.125f));
        port.stop();
    });
    // The flag has to be cleared before the join, because the transport loop ends on nothing else.
    talking = false;
    transport.join();
}

// Follows a real file through the standard clip source, the port and the desk to the mix, and
// checks both loudness and pitch, so a wrong rate or swapped channel layout would show as well as
// a wrong gain.
TEST(LiveMixDeskPort, AClipsToneReachesTheStreamMixAtItsGain)
{
    // The process id in the name keeps test runs at the same time out of each other's folders.
    const std::string folder = ::testing::TempDir() + "live_port_tone_" + std::to_string(getpid());
    std::filesystem::create_directories(folder);
    const std::string tone = folder + "/tone.mkv";
    ASSERT_TRUE(livetest::makeToneClip(tone, 4, 20000));
    std::shared_ptr<LiveClipSource> clip = makeStandardClipSource();
    ASSERT_TRUE(clip->open({tone}, true));
    LiveMixDeskPort port;
    port.setSoundFinder([&](const std::string& key, int32_t) {
        LiveDeskPort::Sound sound;
        if (key == "clip:1")
            sound.clip = clip;
        return sound;
    });
    deskLog([&] {
        port.setGain(1, 0.5);
        port.attachSource(1, "clip:1", true, true);
    });
    // The decode thread reads ahead; the first blocks may come before its first sound.
    float peak = 0.0f;
    // Mixes until sound is heard, at most 200 times, and pauses only after a silent block to let
    // the decoder get ahead.
    for (int i = 0; i < 200 && peak < 0.01f; ++i) {
        port.desk().mixBlock(kDeskN);
        peak = deskPeak(port.desk().step().streamMix);
        if (peak < 0.01f)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A full block of the tone (amplitude 0.25) at half gain.
    port.desk().mixBlock(kDeskN);
    // A reference into the desk, not a copy, so it has to be read before the next block is mixed.
    const std::vector<float>& mix = port.desk().step().streamMix;
    EXPECT_NEAR(deskPeak(mix), 0.125f, 0.004f);
    // Counts changes of sign in the left channel, two floats apart. A block is 20 ms or 20 periods
    // of 1 kHz, which gives 40 crossings; the tolerance covers a crossing at either edge.
    int crossings = 0;
    for (size_t i = 2; i < mix.size(); i += 2)
        crossings += (mix[i - 2] < 0.0f) != (mix[i] < 0.0f);
    EXPECT_NEAR(crossings, 40, 2) << "1 kHz: two crossings a millisecond";
    // The monitor was switched on as well and gets the tone at the same half gain.
    EXPECT_NEAR(deskPeak(port.desk().step().monitorMix), 0.125f, 0.004f);

    // Switched off, the window is silent everywhere.
    deskLog([&] { port.setWindowStream(1, false); });
    port.desk().mixBlock(kDeskN);
    EXPECT_EQ(deskPeak(port.desk().step().streamMix), 0.0f);
    // The monitor switch is still on; taking the window off the stream is enough to silence it
    // here too.
    EXPECT_EQ(deskPeak(port.desk().step().monitorMix), 0.0f);
    // The clip stops before its folder is deleted, so its decode thread is no longer reading the
    // file.
    clip->stop();
    std::filesystem::remove_all(folder);
}
