#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "live/audio/live_mix_level_report.h"
#include "live/audio/live_mix_pacer.h"
#include "live/audio/live_mix_step.h"

using namespace tarnwicklive;

namespace {

constexpr std::size_t kN = kMixBlockFrames;

std::vector<float> mixConstBlock(float v) { return std::vector<float>(2 * kN, v); }

float mixMaxAbs(const std::vector<float>& b) {
    float m = 0.0f;
    for (float s : b) m = std::max(m, std::fabs(s));
    return m;
}

struct MixDeskBlocks {
    LiveMixMicBlock mic{mixConstBlock(0.0f)};
    std::array<LiveMixExtraMicBlock, 3> extras{};
    std::vector<LiveMixPeerBlock> peers;
    std::vector<LiveMixWindowBlock> windows;
    LiveMixCallsBus calls;
    LiveMixStep step;
    void mix() { step.mix(kN, mic, extras, peers, windows, calls); }
};

LiveMixPeerBlock mixPeer(const char* id, float v, bool ip = false) {
    LiveMixPeerBlock p;
    p.guestId = id;
    p.isIpCamera = ip;
    p.samples = mixConstBlock(v);
    return p;
}

} // namespace

TEST(LiveMixStep, GainsAndDelaysAreClampedTolerantly) {
    struct { float in, out; } gains[] = {{3.5f, 2.0f}, {-1.0f, 0.0f}, {0.5f, 0.5f},
                                         {std::numeric_limits<float>::quiet_NaN(), 0.0f},
                                         {std::numeric_limits<float>::infinity(), 2.0f}};
    for (auto c : gains) EXPECT_EQ(clampMixGain(c.in), c.out) << c.in;
    struct { int ms; int32_t frames; } delays[] = {{1500, 48000}, {-5, 0}, {100, 4800}, {0, 0}};
    for (auto c : delays) EXPECT_EQ(mixDelayFrames(c.ms), c.frames) << c.ms;
}

TEST(LiveMixStep, GainRampReachesTheNewGainOnTheLastFrame) {
    std::vector<float> b(8, 1.0f);
    applyMixGainRamp(b.data(), 4, 0.0f, 1.0f);
    EXPECT_EQ(b, (std::vector<float>{0.25f, 0.25f, 0.5f, 0.5f, 0.75f, 0.75f, 1.0f, 1.0f}));
    std::vector<float> c(4, 1.0f);
    applyMixGainRamp(c.data(), 2, -1.0f, 0.5f); // first gain starts at its own value
    EXPECT_EQ(c, (std::vector<float>(4, 0.5f)));
    EXPECT_FLOAT_EQ(mixRms(b.data(), 0), 0.0f);
    std::vector<float> r{0.5f, -0.5f, 0.5f, -0.5f};
    EXPECT_FLOAT_EQ(mixRms(r.data(), r.size()), 0.5f);
}

TEST(LiveMixStep, SilentBlockGivesZerosAndKeepsLimitersAtOne) {
    MixDeskBlocks d;
    d.mix();
    for (const auto* m : {&d.step.streamMix, &d.step.monitorMix, &d.step.guestMix}) {
        ASSERT_EQ(m->size(), 2 * kN);
        EXPECT_EQ(mixMaxAbs(*m), 0.0f);
    }
    for (const auto& l : d.step.limiters) EXPECT_EQ(l.gain, 1.0f);
}

TEST(LiveMixStep, LimiterCatchesAPeakAndReleasesTenPercentABlock) {
    LiveMixLimiter lim;
    std::vector<float> b(2 * kN, 0.0f);
    b[2 * 100] = 1.5f;
    b[2 * 10 + 1] = 0.9f;
    lim.apply(b.data(), kN);
    const float low = 0.944f / 1.5f;
    EXPECT_FLOAT_EQ(lim.gain, low);
    EXPECT_NEAR(b[2 * 100], 0.944f, 1e-5f); // the gain has fallen within 48 frames
    EXPECT_LT(b[2 * 10 + 1], 0.9f);         // and was falling before it
    EXPECT_LE(mixMaxAbs(b), 1.0f);
    float expected = low;
    int blocks = 0;
    while (lim.gain < 1.0f && blocks < 200) {
        std::vector<float> silent(2 * kN, 0.0f);
        lim.apply(silent.data(), kN);
        expected = expected + (1.0f - expected) * 0.1f;
        ++blocks;
        if (lim.gain < 1.0f) {
            EXPECT_NEAR(lim.gain, expected, 1e-5f) << blocks;
        }
    }
    EXPECT_EQ(lim.gain, 1.0f);
    EXPECT_GT(expected, 0.9999f - 1e-4f);

    std::vector<float> loud = mixConstBlock(-3.0f);
    LiveMixLimiter hard;
    hard.apply(loud.data(), kN);
    EXPECT_LE(mixMaxAbs(loud), 1.0f); // the clip holds where the ramp has not yet fallen
}

TEST(LiveMixStep, AnIpCameraInTwoWindowsIsMixedOnceInTheFirst) {
    MixDeskBlocks d;
    d.peers.push_back(mixPeer("ipcam7", 0.1f, true));
    for (int n : {0, 1}) {
        LiveMixWindowBlock w;
        w.number = n;
        w.stream = true;
        w.peer = 0;
        d.windows.push_back(w);
    }
    d.mix();
    EXPECT_NEAR(d.step.streamMix[0], 0.1f, 1e-6f);
    EXPECT_NEAR(d.step.guestMix[0], 0.1f, 1e-6f); // an IP camera is studio sound for the guests
    EXPECT_NEAR(d.windows[0].level, 0.1f, 1e-6f);
    EXPECT_EQ(d.windows[1].level, 0.0f);
    EXPECT_TRUE(d.peers[0].onStream);
}

TEST(LiveMixStep, CallGuestsReachStreamAndMonitorButNeverTheGuestMix) {
    struct Case {
        const char* name;
        bool stream, monitor, muted, listened;
        float streamVal, monitorVal;
    } cases[] = {
        {"bus on", true, false, false, false, 0.2f, 0.0f},
        {"bus on with monitor", true, true, false, false, 0.2f, 0.2f},
        {"bus off, monitor alone is silent", false, true, false, false, 0.0f, 0.0f},
        {"muted but listened: monitor only", true, true, true, true, 0.0f, 0.2f},
        {"listened off the stream: monitor once", false, false, false, true, 0.0f, 0.2f},
        {"listened and on the monitor: heard once", true, true, false, true, 0.2f, 0.2f},
    };
    for (const auto& c : cases) {
        MixDeskBlocks d;
        auto p = mixPeer("g1", 0.2f);
        p.muted = c.muted;
        p.listened = c.listened;
        d.peers.push_back(p);
        LiveMixWindowBlock w; // the window that shows the guest is not mixed itself
        w.number = 0;
        w.stream = w.monitor = true;
        w.peer = 0;
        d.windows.push_back(w);
        d.calls = {true, c.stream, c.monitor, 1.0f, -1.0f, 0.0f};
        d.mix();
        EXPECT_NEAR(d.step.streamMix[0], c.streamVal, 1e-6f) << c.name;
        EXPECT_NEAR(d.step.monitorMix[0], c.monitorVal, 1e-6f) << c.name;
        EXPECT_EQ(d.step.guestMix[0], 0.0f) << c.name;
        EXPECT_EQ(d.step.anyListened, c.listened) << c.name;
        EXPECT_EQ(d.windows[0].level, 0.0f) << c.name;
    }
}

TEST(LiveMixStep, WindowRoutingGainsAndMusic) {
    MixDeskBlocks d;
    LiveMixWindowBlock off; // stream off: pulled, but heard nowhere, not even on the monitor
    off.number = 0;
    off.monitor = true;
    off.samples = mixConstBlock(0.3f);
    LiveMixWindowBlock on;
    on.number = 1;
    on.stream = true;
    on.gain = 0.5f;
    on.samples = mixConstBlock(0.4f);
    LiveMixWindowBlock music;
    music.number = 2;
    music.stream = music.monitor = true;
    music.hasMusic = true;
    music.gain = 0.0f; // music carries its own gain
    music.samples = mixConstBlock(0.1f);
    d.windows = {off, on, music};
    d.mix();
    EXPECT_EQ(d.windows[0].level, 0.0f);
    EXPECT_NEAR(d.windows[1].level, 0.2f, 1e-6f);
    EXPECT_NEAR(d.windows[2].level, 0.1f, 1e-6f);
    EXPECT_NEAR(d.step.streamMix[0], 0.3f, 1e-6f);
    EXPECT_NEAR(d.step.monitorMix[0], 0.1f, 1e-6f);
    EXPECT_NEAR(d.step.guestMix[0], 0.3f, 1e-6f);

    // A gain change ramps over the next block and then holds.
    d.windows[1].gain = 1.0f;
    d.windows[1].samples = mixConstBlock(0.4f);
    d.windows[2].samples = mixConstBlock(0.0f);
    d.mix();
    EXPECT_NEAR(d.step.streamMix[0], 0.4f * (0.5f + 0.5f / kN), 1e-6f);
    EXPECT_NEAR(d.step.streamMix[2 * kN - 1], 0.4f, 1e-6f);
}

TEST(LiveMixStep, MicrophoneReachesTheMonitorOnlyWhenAsked) {
    MixDeskBlocks d;
    d.mic = {mixConstBlock(0.2f), 1.0f, false, false};
    d.mix();
    EXPECT_NEAR(d.step.streamMix[0], 0.2f, 1e-6f);
    EXPECT_EQ(d.step.monitorMix[0], 0.0f);
    EXPECT_EQ(d.step.guestMix[0], 0.0f);

    d.mic.toMonitor = true; // switching on ramps up over one block, then holds
    d.mic.samples = mixConstBlock(0.2f);
    d.mix();
    EXPECT_NEAR(d.step.monitorMix[0], 0.2f / kN, 1e-6f);
    EXPECT_NEAR(d.step.monitorMix[2 * kN - 1], 0.2f, 1e-6f);
    d.mic.samples = mixConstBlock(0.2f);
    d.mix();
    EXPECT_NEAR(d.step.monitorMix[0], 0.2f, 1e-6f);

    // Extra microphones: level whether on or not, heard only when on.
    d.extras[0] = {true, false, false, mixConstBlock(0.05f), 0.0f};
    d.extras[1] = {true, true, true, mixConstBlock(0.1f), 0.0f};
    d.mic = {mixConstBlock(0.0f), 1.0f, false, true};
    d.mix();
    EXPECT_NEAR(d.extras[0].level, 0.05f, 1e-6f);
    EXPECT_EQ(d.extras[2].level, 0.0f);
    EXPECT_NEAR(d.step.streamMix[2 * kN - 1], 0.1f, 1e-6f);
    EXPECT_NEAR(d.step.monitorMix[2 * kN - 1], 0.1f, 1e-6f);
    EXPECT_NEAR(d.step.guestMix[2 * kN - 1], 0.1f, 1e-6f);
}

TEST(LiveMixStep, LevelReportEscapesNamesAndWritesSixDecimals) {
    LiveMixLevelReport empty;
    empty.add("mic", 0.0);
    empty.addFlag("micdead", false);
    empty.add("calls", 0.0);
    EXPECT_EQ(empty.text(), "mic=0.000000|micdead=0|calls=0.000000");
    LiveMixLevelReport r;
    r.add("mic", 0.03125);
    r.addNamed("guest:", "a7", 0.0);
    r.add("calls", 0.0);
    r.addNamed("win:", "0", 0.104);
    r.addNamed("musicpath:", "/m/a|b%c\nd", 0.5);
    EXPECT_EQ(r.text(), "mic=0.031250|guest:a7=0.000000|calls=0.000000|win:0=0.104000"
                        "|musicpath:/m/a%7Cb%25c%0Ad=0.500000");
    struct { const char* in; const char* out; } names[] = {
        {"plain", "plain"}, {"a|b%c", "a%7Cb%25c"}, {"%7C", "%257C"}, {"x\r\ny", "x%0D%0Ay"}};
    for (auto c : names) EXPECT_EQ(LiveMixLevelReport::escapeName(c.in), c.out) << c.in;
}

TEST(LiveMixStep, PacerCatchesUpAndFillsALongStallWithSilence) {
    constexpr int64_t ms = 1'000'000;
    LiveMixPacer pacer(1000 * ms);
    auto p = pacer.plan(1000 * ms); // the first block is due at once
    EXPECT_EQ(p.mixedBlocks, 1);
    EXPECT_TRUE(pacer.blockMixed()); // status lines with the first block
    p = pacer.plan(1010 * ms);
    EXPECT_EQ(p.mixedBlocks, 0);
    EXPECT_EQ(p.waitUntilNs, 1020 * ms);
    for (int i = 1; i < 10; ++i) {
        p = pacer.plan((1000 + 20 * i) * ms);
        ASSERT_EQ(p.mixedBlocks, 1);
        ASSERT_FALSE(pacer.blockMixed());
    }
    EXPECT_EQ(pacer.takeClockLine(1190 * ms), "[LiveMix] clock[drift=+10ms catchup=0 gap=0 worst=0ms]");

    // Stalled for a second past the next deadline: 26 blocks of silence, 25 mixed.
    p = pacer.plan((1200 + 1000) * ms);
    EXPECT_EQ(p.silentBlocks, 26);
    EXPECT_EQ(p.mixedBlocks, 25);
    for (int i = 0; i < 25; ++i) pacer.blockMixed();
    EXPECT_EQ(pacer.blocksDone(), 61);
    EXPECT_EQ(pacer.takeClockLine(2200 * ms), "[LiveMix] clock[drift=+20ms catchup=50 gap=26 worst=1000ms]");
    EXPECT_EQ(pacer.plan(2200 * ms).mixedBlocks, 0); // caught up

    // A short delay is mixed back to back with no silence.
    p = pacer.plan(2270 * ms);
    EXPECT_EQ(p.silentBlocks, 0);
    EXPECT_EQ(p.mixedBlocks, 3); // blocks 61..63 are due at 2220, 2240, 2260
    EXPECT_EQ(pacer.takeClockLine(2270 * ms), "[LiveMix] clock[drift=-50ms catchup=2 gap=0 worst=40ms]");
}
