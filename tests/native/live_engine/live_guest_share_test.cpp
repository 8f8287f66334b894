// A guest's media share: the sound cushion, catching up, the delay line, the resampler,
// the delayed pictures and the ways pictures are taken. Times are fed in.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "live/guests/live_guest_source_win.h"

using namespace tarnwicklive;

namespace {

struct ShareFixture {
    std::shared_ptr<std::atomic<int64_t>> now = std::make_shared<std::atomic<int64_t>>(100000);
    LiveGuestSourceWin share{"ann", "box", [t = now] { return t->load(); }};

    void push(std::size_t samples, float value = 0.5f)
    {
        const std::vector<float> block(samples, value);
        share.pushSound(block.data(), int32_t(samples / 2), 48000, 2);
    }
    std::vector<float> pull(int32_t frames = 960)
    {
        std::vector<float> out(std::size_t(frames) * 2, 9.0f);
        share.pullSound(out.data(), frames);
        return out;
    }
    static bool silent(const std::vector<float>& block)
    {
        for (float v : block)
            if (v != 0.0f)
                return false;
        return true;
    }
    // Fills the cushion to its target and plays it out to the first underrun.
    void underrunOnce()
    {
        push(std::size_t(share.cushionTargetSamples()));
        while (share.queuedSamples() >= 1920)
            pull();
        pull();
    }
};

TEST(LiveGuestShare, TheCushionPrimesAt40msAndGrowsByUnderrunsUpToItsHighBound)
{
    ShareFixture f;
    f.push(2000);
    EXPECT_TRUE(ShareFixture::silent(f.pull())) << "2000 of 3840 samples: still priming";
    f.push(1840);
    EXPECT_FALSE(ShareFixture::silent(f.pull())) << "3840 samples: the first sound";
    EXPECT_EQ(f.share.queuedSamples(), 1920u);

    ShareFixture g;
    std::vector<int64_t> targets;
    for (int i = 0; i < 7; ++i) {
        g.underrunOnce();
        targets.push_back(g.share.cushionTargetSamples());
    }
    EXPECT_EQ(targets, (std::vector<int64_t>{5760, 7680, 9600, 11520, 13440, 15360, 15360}));
}

TEST(LiveGuestShare, FiveHundredCalmBlocksShrinkTheCushionButNotBelowItsLowBound)
{
    ShareFixture f;
    f.underrunOnce();
    ASSERT_EQ(f.share.cushionTargetSamples(), 5760);
    f.push(5760);
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 500; ++i) {
            f.push(1920);
            ASSERT_FALSE(ShareFixture::silent(f.pull()));
        }
    EXPECT_EQ(f.share.cushionTargetSamples(), 3840);
}

TEST(LiveGuestShare, TooMuchQueuedSoundIsCaughtUpAtAbout2Percent)
{
    ShareFixture f;
    // A ramp (each frame holds its number), so the squeezed block is seen to be
    // interpolated over 979 frames; pushed a little faster than it plays, so the surplus
    // creeps in as a drifting clock makes it.
    float next = 0;
    const auto pushRamp = [&](std::size_t frames) {
        std::vector<float> block(frames * 2);
        for (std::size_t i = 0; i < frames; ++i, ++next)
            block[2 * i] = block[2 * i + 1] = next;
        f.share.pushSound(block.data(), int32_t(frames), 48000, 2);
    };
    pushRamp(1920);
    f.pull();
    std::size_t before = 0;
    std::vector<float> out;
    do {
        pushRamp(1160); // 400 samples a block more than it plays
        before = f.share.queuedSamples();
        out = f.pull();
        ASSERT_EQ(before - f.share.queuedSamples(), before > 3840 + 3840 ? 1958u : 1920u) << before;
    } while (before <= 3840 + 3840);
    EXPECT_FLOAT_EQ(out[959 * 2] - out[0], 978.0f) << "the last frame of the block is the 979th";
    EXPECT_FLOAT_EQ(out[959 * 2 + 1] - out[1], 978.0f);
    // Nothing more comes: caught up at 979 frames a block down to 10 ms over the target.
    for (;;) {
        before = f.share.queuedSamples();
        f.pull();
        const std::size_t consumed = before - f.share.queuedSamples();
        if (before <= 3840 + 960) {
            EXPECT_EQ(consumed, 1920u) << before;
            break;
        }
        ASSERT_EQ(consumed, 1958u) << before;
    }
}

// A surplus that came in at once is a backlog let go in one rush: it is cut to the
// target, so the guest's voice is the cushion behind their picture, not up to 300 ms
// behind it for the ten seconds a 2 % catch-up would take.
TEST(LiveGuestShare, SoundThatRushesInIsCutToTheCushionTargetAtOnce)
{
    const struct {
        const char* name;
        std::function<void(ShareFixture&)> before;
    } rows[] = {
        {"the rush when the guest's media starts", [](ShareFixture& f) { f.push(14400); }},
        {"the rest of that rush just after the cushion primed",
         [](ShareFixture& f) {
             f.push(3840);
             f.pull();
             f.push(12000);
         }},
        {"the backlog after a stall",
         [](ShareFixture& f) {
             f.underrunOnce(); // the target grows to 5760
             f.push(14400);
         }},
        {"the backlog after a mute",
         [](ShareFixture& f) {
             f.push(3840);
             f.pull();
             f.share.muted = true;
             f.push(14400);
             f.pull();
             f.share.muted = false;
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ShareFixture f;
        row.before(f);
        const auto target = std::size_t(f.share.cushionTargetSamples());
        ASSERT_GT(f.share.queuedSamples(), target + 3840);
        EXPECT_FALSE(ShareFixture::silent(f.pull()));
        EXPECT_EQ(f.share.queuedSamples(), target - 1920) << "a block played from the target's cushion, no catch-up";
    }
}

// What lip sync takes for the sound's wait: from the newest sound's arrival to the pull
// that plays it, plus what was queued ahead of it; the queue alone would miss the first
// part, which the phase of the guest's packets against the desk's blocks fixes per call.
TEST(LiveGuestShare, TheCushionFigureIsHowLongTheNewestSoundWaitsToPlay)
{
    const struct {
        int64_t untilPullMs;
        std::size_t ahead; // samples queued before the newest push
        int32_t cushionMs;
    } rows[] = {{0, 1920, 20}, {5, 1920, 25}, {19, 1920, 39}, {12, 3840, 52}};
    for (const auto& row : rows) {
        ShareFixture f;
        f.push(row.ahead);
        f.push(3840);
        *f.now += row.untilPullMs;
        f.pull();
        EXPECT_EQ(f.share.cushionMs(), row.cushionMs) << row.untilPullMs << " ms, " << row.ahead << " ahead";
        // A pull with nothing new measures nothing.
        *f.now += 20;
        f.pull();
        EXPECT_EQ(f.share.cushionMs(), row.cushionMs);
    }
}

TEST(LiveGuestShare, MutedSoundStaysAliveAndStopsQueueingAt300ms)
{
    ShareFixture f;
    EXPECT_FALSE(f.share.soundAlive());
    f.share.muted = true;
    for (int i = 0; i < 20; ++i)
        f.push(1920);
    EXPECT_TRUE(f.share.soundAlive());
    EXPECT_EQ(f.share.queuedSamples(), LiveGuestSourceWin::kMaxQueuedSamples);
    EXPECT_TRUE(ShareFixture::silent(f.pull()));
    *f.now += 2999;
    EXPECT_TRUE(f.share.soundAlive());
    *f.now += 1;
    EXPECT_FALSE(f.share.soundAlive());
}

TEST(LiveGuestShare, HoldingTheSoundBackPlaysOneRunOfSilenceAndDroppingItIsAtOnce)
{
    ShareFixture f;
    f.push(1920, 1.0f);
    f.push(1920, 2.0f);
    std::vector<float> heard;
    for (int step = 1; step <= 25; ++step) {
        if (step == 10)
            f.share.setSyncDelays(100, 0);
        if (step == 20)
            f.share.setSyncDelays(0, 0);
        f.push(1920, float(step + 2));
        const std::vector<float> out = f.pull();
        ASSERT_EQ(out.front(), out.back()) << step;
        heard.push_back(out.front());
    }
    EXPECT_EQ(heard, (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 0, 0, 10, 11, 12, 13, 14, 20, 21, 22, 23,
                                         24, 25}));
}

TEST(LiveGuestShare, SoundOfOtherRatesAndLayoutsBecomes48kHzStereoWithoutGapsBetweenPushes)
{
    const struct {
        int32_t rate;
        int32_t channels;
        int32_t framesPerPush;
        std::size_t outFrames; // over 20 pushes
    } rows[] = {{48000, 1, 480, 9600}, {44100, 1, 441, 9600}, {44100, 2, 441, 9600}, {48000, 2, 480, 9600}};
    for (const auto& row : rows) {
        ShareFixture f;
        // Playing, with the queue just run empty, so the pull below takes the queue whole.
        f.push(3840);
        f.pull(1920);
        ASSERT_EQ(f.share.queuedSamples(), 0u);
        int64_t n = 0;
        for (int push = 0; push < 20; ++push) {
            std::vector<float> in(std::size_t(row.framesPerPush * row.channels));
            for (int32_t i = 0; i < row.framesPerPush; ++i, ++n)
                for (int32_t c = 0; c < row.channels; ++c)
                    in[std::size_t(i * row.channels + c)] = float(n) * 0.001f * (c ? -1.0f : 1.0f);
            f.share.pushSound(in.data(), row.framesPerPush, row.rate, row.channels);
        }
        const std::size_t frames = f.share.queuedSamples() / 2;
        EXPECT_NEAR(double(frames), double(row.outFrames), 1.0) << row.rate << "/" << row.channels;
        // One pull of everything hands the queue out unchanged: an even ramp, both
        // channels equal for mono, no step where one push meets the next.
        const std::vector<float> out = f.pull(int32_t(frames));
        const float step = 0.001f * float(row.rate) / 48000.0f;
        for (std::size_t i = 3; i + 1 < frames; ++i) { // past the ramp's start
            ASSERT_NEAR(out[i * 2] - out[(i - 1) * 2], step, 1e-4f) << row.rate << " frame " << i;
            ASSERT_FLOAT_EQ(out[i * 2 + 1], row.channels == 1 ? out[i * 2] : -out[i * 2]);
        }
    }
}

TEST(LiveGuestShare, CushionBoundsFollowTheGuestCushionSetting)
{
    const struct {
        const char* name;
        int64_t low;
    } rows[] = {{"low", 1920}, {"safe", 11520}, {"auto", 3840}, {"anything", 3840}};
    for (const auto& row : rows) {
        LiveGuestSourceWin::setGuestCushion(row.name);
        ShareFixture f;
        EXPECT_EQ(f.share.cushionTargetSamples(), row.low) << row.name;
    }
    LiveGuestSourceWin::setGuestCushion("auto");
}

std::vector<uint8_t> sharePixels(int32_t w, int32_t h, uint8_t value)
{
    return std::vector<uint8_t>(std::size_t(w) * std::size_t(h) * 4, value);
}

TEST(LiveGuestShare, PicturesAreTakenBySwapByCopyAndForTheTexture)
{
    ShareFixture f;
    const uint8_t* px = nullptr;
    int32_t w = 0, h = 0;
    EXPECT_FALSE(f.share.swapPicture(px, w, h)) << "no picture yet";

    const auto a = sharePixels(4, 2, 7);
    f.share.pushPicture(a.data(), 4, 2);
    f.share.pushPicture(a.data(), 0, 2);
    f.share.pushPicture(a.data(), LiveGuestSourceWin::kMaxSide + 1, 1);
    EXPECT_TRUE(f.share.newPicture.load());

    std::vector<uint8_t> copy;
    uint64_t seen = 0;
    ASSERT_TRUE(f.share.takePicture(copy, w, h, seen));
    EXPECT_EQ(copy, a);
    EXPECT_FALSE(f.share.takePicture(copy, w, h, seen)) << "nothing new since";

    ASSERT_TRUE(f.share.swapPicture(px, w, h));
    EXPECT_EQ(std::vector<uint8_t>(px, px + a.size()), a);
    EXPECT_EQ(w * h, 8) << "sides of 0 or past the limit were ignored";
    ASSERT_TRUE(f.share.swapPicture(px, w, h)) << "the taken picture stays";
    ASSERT_TRUE(f.share.takePictureForTexture(copy, w, h));
    EXPECT_EQ(copy, a);
    EXPECT_FALSE(f.share.newPicture.load());
}

TEST(LiveGuestShare, DelayedPicturesBecomeCurrentWhenDueAndAnOlderDueOneIsSkipped)
{
    ShareFixture f;
    f.share.setSyncDelays(0, 120);
    const int64_t t0 = f.now->load();
    const auto a = sharePixels(2, 2, 1), b = sharePixels(2, 2, 2), c = sharePixels(2, 2, 3);
    f.share.pushPicture(a.data(), 2, 2);
    *f.now = t0 + 50;
    f.share.pushPicture(b.data(), 2, 2);
    *f.now = t0 + 60;
    f.share.pushPicture(c.data(), 2, 2);
    const struct {
        int64_t at;
        bool found;
        uint8_t value;
    } rows[] = {{100, false, 0}, {170, true, 2}, {180, true, 3}};
    for (const auto& row : rows) {
        *f.now = t0 + row.at;
        const uint8_t* px = nullptr;
        int32_t w = 0, h = 0;
        EXPECT_EQ(f.share.swapPicture(px, w, h), row.found) << row.at;
        if (row.found) {
            EXPECT_EQ(px[0], row.value) << row.at;
        }
    }
    EXPECT_EQ(f.share.pictureWaitMs(), 0) << "taken the moment they became current";
}


// A broken link hides the last picture from every taker, drops the delayed ones from
// before the break, and the next picture shows again.
TEST(LiveGuestShare, AHiddenPictureIsTakenByNobodyUntilTheNextOneArrives)
{
    ShareFixture f;
    EXPECT_FALSE(f.share.showsPicture()) << "no picture yet";
    const auto a = sharePixels(2, 2, 1), b = sharePixels(2, 2, 2), c = sharePixels(2, 2, 3);
    f.share.pushPicture(a.data(), 2, 2);
    const uint8_t* px = nullptr;
    int32_t w = 0, h = 0;
    std::vector<uint8_t> copy;
    uint64_t seen = 0;
    ASSERT_TRUE(f.share.swapPicture(px, w, h));
    ASSERT_TRUE(f.share.takePicture(copy, w, h, seen));
    f.share.setSyncDelays(0, 120);
    f.share.pushPicture(b.data(), 2, 2); // waits for lip sync

    f.share.hidePicture();
    EXPECT_FALSE(f.share.showsPicture());
    EXPECT_FALSE(f.share.swapPicture(px, w, h)) << "the program engine";
    EXPECT_FALSE(f.share.takePicture(copy, w, h, seen)) << "the preview engine";
    EXPECT_FALSE(f.share.takePictureForTexture(copy, w, h)) << "the guest's texture";
    EXPECT_FALSE(f.share.newPicture.load());
    *f.now += 500;
    EXPECT_FALSE(f.share.swapPicture(px, w, h)) << "a picture from before the break never shows";

    f.share.setSyncDelays(0, 0);
    f.share.pushPicture(c.data(), 2, 2);
    EXPECT_TRUE(f.share.showsPicture());
    ASSERT_TRUE(f.share.takePicture(copy, w, h, seen));
    EXPECT_EQ(copy, c);
    ASSERT_TRUE(f.share.swapPicture(px, w, h));
    EXPECT_EQ(px[0], 3);
}

} // namespace
