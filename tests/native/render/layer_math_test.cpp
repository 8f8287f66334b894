// Timing and placement rules of the render engine's layers.
#include <gtest/gtest.h>

#include "core/render/layer_math.h"

using namespace tarnwick;

namespace {

// The repeat value is the gap before the band shows, not the length of the whole cycle: bandJob(5,
// 10) makes a 15 s cycle.
ExportStepParams bandJob(double repeat, double stay, bool animate = false)
{
    ExportStepParams j;
    j.lbandW = 0;
    j.lbandH = 40;
    j.lbandRepeatSec = repeat;
    j.lbandStaySec = stay;
    j.lbandAnimate = animate;
    return j;
}

} // namespace

TEST(LbandTiming, GapThenStayEveryCycle)
{
    ExportStepParams j = bandJob(5, 10);
    double total = 0;
    auto cycles = lbandCycles(j, 1, &total);
    ASSERT_DOUBLE_EQ(total, 15);
    // The end of the stay is exclusive: 15.0 already belongs to the next gap, and 30.5 is 0.5 s
    // into the third cycle.
    for (double t : {0.0, 4.9, 15.0, 19.9, 30.5})
        EXPECT_EQ(lbandAt(cycles, total, t, j, 160, {160}, {40}).index, -1) << t;
    for (double t : {5.0, 10.0, 14.9, 20.0, 29.9})
        EXPECT_EQ(lbandAt(cycles, total, t, j, 160, {160}, {40}).index, 0) << t;
}

TEST(LbandTiming, AnimationRampsOverTheFirstAndLastMoments)
{
    ExportStepParams j = bandJob(5, 10, true);
    double total = 0;
    auto cycles = lbandCycles(j, 1, &total);
    EXPECT_NEAR(lbandAt(cycles, total, 5.0, j, 160, {160}, {40}).e, 0.0f, 1e-6);
    // The ramp reaches its middle 0.175 s into the stay that starts at 5 s. At 14.9 only 0.1 s of
    // the stay is left, so the way out must already be below half.
    const float mid = lbandAt(cycles, total, 5.175, j, 160, {160}, {40}).e;
    EXPECT_NEAR(mid, 0.5f, 1e-3);
    EXPECT_NEAR(lbandAt(cycles, total, 8.0, j, 160, {160}, {40}).e, 1.0f, 1e-6);
    EXPECT_LT(lbandAt(cycles, total, 14.9, j, 160, {160}, {40}).e, 0.5f);
}

TEST(LbandTiming, PerBandListsAndUnstretchedBannerHeight)
{
    ExportStepParams j = bandJob(1, 1);
    // The lists take the place of the single values: band 0 shows at once for 1 s, band 1 waits
    // from 1 to 3 s and shows until 4 s. The single values would also total 4 s, so it is the
    // check at 0.5 that tells them apart, as that time would then fall in a gap.
    j.lbandRepeatSecs = {0, 2};
    j.lbandStaySecs = {1, 1};
    j.lbandStretch = {0, 1};
    j.lbandBannerTop = true;
    double total = 0;
    auto cycles = lbandCycles(j, 2, &total);
    ASSERT_DOUBLE_EQ(total, 4);
    LbandFrame first = lbandAt(cycles, total, 0.5, j, 160, {320, 320}, {40, 40});
    EXPECT_EQ(first.index, 0);
    EXPECT_FALSE(first.stretched);
    EXPECT_EQ(first.bh, 20); // 40 * 160 / 320
    EXPECT_TRUE(first.bannerTop);
    EXPECT_EQ(lbandAt(cycles, total, 2.0, j, 160, {320, 320}, {40, 40}).index, -1);
    EXPECT_EQ(lbandAt(cycles, total, 3.5, j, 160, {320, 320}, {40, 40}).index, 1);
}

struct PageCase {
    const char* name;
    double t;
    int page;
    bool visible;
    bool transition;
};

class TextPagesWithoutLoop : public ::testing::TestWithParam<PageCase> {};

TEST_P(TextPagesWithoutLoop, CyclesPagesFromTheInTime)
{
    TextInputSpec text;
    text.stayTimeSec = 2;
    text.inTimeSec = 1;
    text.fadeDurationSec = 0.5;
    const PageCase& c = GetParam();
    TextPageChoice got = textPageAt(text, 3, c.t, 0, 0);
    EXPECT_EQ(got.visible, c.visible);
    // A hidden text has no meaningful page or transition, so those fields of a hidden case are not
    // compared.
    if (c.visible) {
        EXPECT_EQ(got.page, c.page);
        EXPECT_EQ(got.transition, c.transition);
    }
}

// The page is the whole number of 2 s stays since the 1 s in time, modulo 3. At 3.2 that is 2.2 /
// 2, page 1, and 0.2 s into it the 0.5 s fade still runs; at 4.0 it is over. At 7.1 the count is
// 3, back to page 0, now with a transition because a page came before it.
INSTANTIATE_TEST_SUITE_P(
    Pages, TextPagesWithoutLoop,
    ::testing::Values(PageCase{"BeforeIn", 0.5, 0, false, false},
                      PageCase{"FirstShowingNoTransition", 1.1, 0, true, false},
                      PageCase{"SecondPageFades", 3.2, 1, true, true},
                      PageCase{"SecondPageSettled", 4.0, 1, true, false},
                      PageCase{"Third", 5.5, 2, true, false},
                      PageCase{"BackToFirstWithTransition", 7.1, 0, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A 6 s loop leaves 5 s after the in time, room for two whole 2 s pages. Each loop waits out the
// in time again, so 6.5 is hidden, and the second loop goes on with page 2 instead of starting
// over.
TEST(TextPagesWithLoop, TwoPagesPerLoopContinueInTheNextLoop)
{
    TextInputSpec text;
    text.stayTimeSec = 2;
    text.inTimeSec = 1;
    text.animation = "none";
    EXPECT_EQ(textPageAt(text, 5, 1.5, 10, 6.0).page, 0);
    EXPECT_EQ(textPageAt(text, 5, 3.5, 10, 6.0).page, 1);
    EXPECT_EQ(textPageAt(text, 5, 5.5, 10, 6.0).page, 1); // j capped at m - 1
    EXPECT_FALSE(textPageAt(text, 5, 6.5, 10, 6.0).visible);
    EXPECT_EQ(textPageAt(text, 5, 7.5, 10, 6.0).page, 2);
    EXPECT_EQ(textPageAt(text, 5, 9.5, 10, 6.0).page, 3);
}

TEST(Ticker, MovesAtItsSpeedAndWraps)
{
    // Starting at the right edge, 160 - 0.5 * 100 = 110. The reversed direction starts fully
    // outside on the left: -40 + 50 = 10. The second argument is added to the time, so 0.0 with
    // 0.5 equals 0.5 with 0.
    EXPECT_DOUBLE_EQ(tickerX(0.5, 0, 100, 40, 160, false), 110);
    EXPECT_DOUBLE_EQ(tickerX(2.5, 0, 100, 40, 160, false), 110); // period (160 + 40) / 100
    EXPECT_DOUBLE_EQ(tickerX(0.5, 0, 100, 40, 160, true), 10);
    EXPECT_DOUBLE_EQ(tickerX(0.0, 0.5, 100, 40, 160, false), 110);
}

TEST(Stickers, PlacementFollowsScaleAndCrop)
{
    StickerInputSpec s;
    s.scale = 0.2;
    s.posX = 0.5;
    s.posY = 0.5;
    // Scale is a share of the canvas width: 0.2 * 1080 = 216. The height 216 * 300 / 500 = 129.6
    // comes out as the even 128, and the position names the sticker's centre.
    LayerRect r = placeSticker(s, 500, 300, 1080, 1920);
    EXPECT_EQ(r.w, 216);
    EXPECT_EQ(r.h, 128);
    EXPECT_EQ(r.x, 540 - 108);
    EXPECT_EQ(r.y, 960 - 64);
}

struct ModeCase {
    const char* name;
    const char* mode;
    double t;
    bool sticker;
    bool templateSticker;
};

class StickerModes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(StickerModes, ShownWhenTheModeSays)
{
    StickerInputSpec s;
    s.displayMode = GetParam().mode;
    s.inDelay = 1;
    s.stayTime = 2;
    s.repeatTime = 5;
    LayerRect r{0, 0, 10, 10};
    EXPECT_EQ(stickerPoseAt(s, r, GetParam().t, 20, 100, 100).shown, GetParam().sticker);
    EXPECT_EQ(templateStickerPoseAt(s, r, GetParam().t, 20).shown, GetParam().templateSticker);
}

// "once" shows from the delay at 1 s until 3 s. "loop" repeats every 5 s: 6.0 is 1 s into its
// cycle and within the 2 s stay, 8.0 is 3 s in and past it. "static" is where the two pose
// functions must differ.
INSTANTIATE_TEST_SUITE_P(
    Modes, StickerModes,
    ::testing::Values(ModeCase{"OnceBefore", "once", 0.5, false, false},
                      ModeCase{"OnceDuring", "once", 2.0, true, true},
                      ModeCase{"OnceAfter", "once", 3.5, false, false},
                      ModeCase{"LoopInStay", "loop", 6.0, true, true},
                      ModeCase{"LoopInGap", "loop", 8.0, false, false},
                      ModeCase{"StaticStickerAlwaysTemplateNever", "static", 8.0, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Stickers, ZeroStayAndRepeatAreLimited)
{
    StickerInputSpec s;
    s.displayMode = "loop";
    s.stayTime = 0;
    s.repeatTime = 0;
    LayerRect r{0, 0, 10, 10};
    // Zero times must neither hide the sticker for good nor divide by zero: a short stay remains,
    // over by 0.15, and 0.21 is 0.01 s into the second cycle.
    EXPECT_TRUE(stickerPoseAt(s, r, 0.05, 10, 100, 100).shown);
    EXPECT_FALSE(stickerPoseAt(s, r, 0.15, 10, 100, 100).shown);
    EXPECT_TRUE(stickerPoseAt(s, r, 0.21, 10, 100, 100).shown); // cycle 0.2
}

TEST(Stickers, FadeAndSlideIn)
{
    StickerInputSpec s;
    s.displayMode = "once";
    s.inDelay = 1;
    s.stayTime = 4;
    s.inAnimation = "fade";
    s.inAnimDuration = 1;
    LayerRect r{10, 10, 20, 20};
    // 1.5 is half a second after the delay, half way through the 1 s entry.
    EXPECT_NEAR(stickerPoseAt(s, r, 1.5, 10, 100, 100).alpha, 0.5f, 1e-5);
    s.inAnimation = "slideleft";
    StickerPose p = stickerPoseAt(s, r, 1.5, 10, 100, 100);
    // Half of a 100-pixel travel is still to go, which matches the canvas width rather than the
    // sticker's 20. A slide leaves alpha alone.
    EXPECT_EQ(p.rect.x, 10 - 50);
    EXPECT_FLOAT_EQ(p.alpha, 1.0f);
}

TEST(Fit, WidePictureInTallBox)
{
    LayerRect r = fitRect({0, 0, 1080, 1920}, 1920.0f / 1080.0f);
    EXPECT_EQ(r.w, 1080);
    // 1080 * 1080 / 1920 = 607.5 is cut to 607, with no rounding to even as for stickers; the
    // centring (1920 - 607) / 2 = 656.5 is cut as well.
    EXPECT_EQ(r.h, 607);
    EXPECT_EQ(r.y, 656);
}

TEST(Tracking, InterpolatesAndHoldsOutsideKeyframes)
{
    TrackingSpec t;
    t.enabled = true;
    t.startSec = 1;
    t.endSec = 100;
    TrackingKeyframeSpec a, b;
    a.timeSec = 0;
    a.x = 0.0;
    b.timeSec = 2;
    b.x = 1.0;
    t.keyframes = {a, b};
    // Keyframe times count from startSec, so 2.0 is 1 s in, midway between the keys at 0 and 2.
    EXPECT_NEAR(trackingSampleAt(t, 2.0).x, 0.5, 1e-9);
    EXPECT_NEAR(trackingSampleAt(t, 1.0).x, 0.0, 1e-9);
    EXPECT_NEAR(trackingSampleAt(t, 50.0).x, 1.0, 1e-9);
    EXPECT_FALSE(trackingSampleAt(t, 0.5).found);
    // Windows are in the same time as the argument, not in keyframe time: 3.0 lies outside, though
    // its keyframe time of 2.0 would lie inside.
    t.windows = {{1.5, 2.5}};
    EXPECT_FALSE(trackingSampleAt(t, 3.0).found);
}

TEST(StudioSegments, MapLiveTimeIntoKeptParts)
{
    std::vector<TimeWindowSpec> segs = {{2, 4}, {10, 11}};
    // The kept parts play back to back, 2 s and then 1 s, and repeat after 3 s. So 2.5 is 0.5 s
    // into the second part, and 3.2 wraps to 0.2 s into the first. A list with no length to play
    // passes the time through unchanged.
    SegmentTime a = studioSegmentTime(segs, 0, 2.5);
    EXPECT_EQ(a.index, 1);
    EXPECT_NEAR(a.sourceSec, 10.5, 1e-9);
    SegmentTime b = studioSegmentTime(segs, 0, 3.2);
    EXPECT_EQ(b.index, 0);
    EXPECT_NEAR(b.sourceSec, 2.2, 1e-9);
    SegmentTime c = studioSegmentTime({{3, 3}}, 0, 7.0);
    EXPECT_NEAR(c.sourceSec, 7.0, 1e-9);
}

TEST(FrameRates, BlendOnlyWhenRatesDoNotDivide)
{
    EXPECT_TRUE(needsBlend(29.97, 30));
    // A whole ratio either way needs no blending: 25 into 50 shows each picture twice, 60 into 30
    // takes every second one.
    EXPECT_FALSE(needsBlend(25, 50));
    EXPECT_FALSE(needsBlend(60, 30));
    EXPECT_TRUE(isStandardRate(29.97)); // standard, yet blended into 30
    EXPECT_FALSE(isStandardRate(23.5));
    EXPECT_TRUE(isStandardRate(25.02));
    // 45 pictures over 3 s make 15 per second.
    EXPECT_EQ(loopFrameIndex(1.0, 45, 3.0), 15);
}

TEST(Watermark, FixedAndScrolling)
{
    WatermarkSpec wm;
    wm.scale = 0.5;
    wm.posX = 0.5;
    wm.posY = 0.5;
    // The scale is a share of the box width, 0.5 * 200 = 100, and the height keeps the picture's
    // 2:1 shape.
    LayerRect r = watermarkRect(wm, {0, 0, 200, 100}, 50, 25, 0);
    EXPECT_EQ(r.w, 100);
    EXPECT_EQ(r.h, 50);
    EXPECT_EQ(r.x, 50);
    wm.behavior = 1;
    wm.scrollSpeed = 1080;
    // Speed is relative to a width of 1080, so 1080 crosses this 200-pixel box in one second: half
    // a second moves the mark 100 pixels in from the right edge.
    EXPECT_EQ(watermarkRect(wm, {0, 0, 200, 100}, 50, 25, 0.5).x, 200 - 100);
}
