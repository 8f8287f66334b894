// The per-frame rules of the graphic layers, stickers, text items and covers, fed with
// times and sizes in tables.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "live/engine/cover_timelines.h"
#include "live/engine/item_timelines.h"
#include "live/engine/layer_timelines.h"

using namespace tarnwicklive;

namespace {

// Checks the pure rules that turn a time, a size or a style into what a layer shows, without an
// engine, a canvas or a real clock. Nearly all times are passed in as numbers, so a boundary can
// be hit to the millisecond. The table cases name the input in their failure message, which tells
// the rows apart. A few rules carry state between calls, the fade level and the clip's loop count,
// and there the order of the calls is part of the check.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(LiveLayerRules, FrameRectangleFallsBackToTheWholeCanvas)
{
    // One unusable fraction discards the whole rectangle, not just the bad side: a width of 0, NaN
    // or a negative height all give 0, 0, 1280, 720. A tiny but positive width is kept and raised
    // to one pixel: 0.0001 of 1280 is 0.128, which becomes 1.
    struct Case {
        double x, y, w, h;
        LiveBox want;
    } cases[] = {
        {0.5, 0.5, 0.5, 0.5, {640, 360, 640, 360}},
        {0.5, 0.5, 0.0, 0.5, {0, 0, 1280, 720}},
        {0.5, 0.5, kNaN, 0.5, {0, 0, 1280, 720}},
        {0.1, 0.1, 0.5, -1.0, {0, 0, 1280, 720}},
        {0.25, 0.0, 0.0001, 0.5, {320, 0, 1, 360}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(frameRectPixels(1280, 720, frameRectFractions(c.x, c.y, c.w, c.h)), c.want)
            << c.x << "," << c.y << "," << c.w << "," << c.h;
    // Calls frameRectPixels directly with a NaN that frameRectFractions would have replaced,
    // because converting NaN to an integer is undefined in C++ and the pixel step must guard
    // itself.
    const LiveBox nan = frameRectPixels(1280, 720, {float(kNaN), 0.0f, 1.0f, 1.0f});
    EXPECT_EQ(nan.x, 0) << "a NaN corner never reaches the renderer as an undefined pixel";
}

TEST(LiveLayerRules, ScrollOffsetMovesBySpeedAndWrapsAtStripPlusBand)
{
    // The offset grows by speed times the elapsed seconds: 120 pixels a second over 1/30 s is 4
    // pixels.
    EXPECT_NEAR(scrollAdvance(0.0, 1.0 / 30.0, 120.0, 1000, 1280), 4.0, 1e-9);
    EXPECT_NEAR(scrollAdvance(2276.0, 1.0 / 30.0, 120.0, 1000, 1280), 0.0, 1e-6) << "wraps at 2280 px";
    // The remainder survives the wrap: 2278 + 4 is 2282, and less the period of 1000 + 1280 that
    // leaves 2, so the text does not jump at the seam.
    EXPECT_NEAR(scrollAdvance(2278.0, 1.0 / 30.0, 120.0, 1000, 1280), 2.0, 1e-6);
    EXPECT_NEAR(scrollAdvance(1.0, 1.0 / 30.0, -120.0, 1000, 1280), 2277.0, 1e-6) << "a negative speed wraps too";
    // A NaN frame time resets the offset to 0, dropping the 5 it stood at. If NaN were added
    // instead, it would stay in the offset for good.
    EXPECT_EQ(scrollAdvance(5.0, kNaN, 120.0, 1000, 1280), 0.0);

    // The band is measured from the bottom and both sides: y is 720 - 60 - 20 = 640, x is the left
    // gap of 100, and the width is 1280 - 100 - 80 = 1100.
    const LiveScrollBand band = scrollBand(1280, 720, 60, 20, 100, 80);
    EXPECT_EQ(band.y, 640);
    EXPECT_EQ(band.x, 100);
    EXPECT_EQ(band.width, 1100);
    EXPECT_EQ(scrollTextX(0.0, false, 1000, band), 1200) << "right to left enters at the band's right edge";
    // The starting point lies a whole strip outside the band, 100 - 1000 = -900, so the text
    // enters from nothing in this direction too.
    EXPECT_EQ(scrollTextX(0.0, true, 1000, band), -900) << "left to right enters at its left edge";
    // The gaps of 160 and 156 would leave 320 - 316 = 4 pixels, so both gaps are dropped together.
    const LiveScrollBand narrow = scrollBand(320, 180, 30, 0, 160, 156);
    EXPECT_EQ(narrow.x, 0) << "a band under 8 px uses the whole width";
    EXPECT_EQ(narrow.width, 320);
}

// The level moves by the frame time over the fade time, here (1/30) / 0.6, about 0.056 a frame.
// Nine frames reach 0.5 and nine more lead back to 0, since the way back starts from the present
// level.
TEST(LiveLayerRules, FadeToBlackRampsFromWhereItStands)
{
    float level = 0.0f;
    for (int i = 0; i < 9; ++i)
        level = fadeToBlackStep(level, true, 1.0 / 30.0, 600);
    EXPECT_NEAR(level, 0.5f, 1e-4) << "half of 600 ms after 300 ms";
    float back = level;
    for (int i = 0; i < 8; ++i)
        back = fadeToBlackStep(back, false, 1.0 / 30.0, 600);
    // Eight frames back leave one step of about 0.056, which shows that the ramp is even and has
    // not ended early.
    EXPECT_GT(back, 0.03f);
    back = fadeToBlackStep(back, false, 1.0 / 30.0, 600);
    EXPECT_NEAR(back, 0.0f, 1e-5) << "back from half-way in half the time";
    EXPECT_EQ(fadeToBlackStep(back, false, 1.0 / 30.0, 600), 0.0f);
    // Forty frames are far more than the eighteen a full ramp takes, so the exact comparison with
    // 1 checks the clamp.
    for (int i = 0; i < 40; ++i)
        level = fadeToBlackStep(level, true, 1.0 / 30.0, 600);
    EXPECT_EQ(level, 1.0f) << "never past the target";
}

TEST(LiveLayerRules, SmallRulesOfStampAdvertisementAndFrameStatus)
{
    // A preview lasts at least 500 ms: 100 and -5 both end at 10500, while 2000 is taken as given.
    EXPECT_EQ(adPreviewUntilMs(10000, 100), 10500);
    EXPECT_EQ(adPreviewUntilMs(10000, 2000), 12000);
    EXPECT_EQ(adPreviewUntilMs(10000, -5), 10500);
    // The fractions name the stamp's centre: 0.12 * 320 - 50 is about -12 and 0.1 * 180 - 20 is
    // -2, and both are raised to 0.
    EXPECT_EQ(stampCorner(320, 180, 0.12, 0.1, 100, 40), (std::array<int32_t, 2>{0, 0})) << "kept inside";
    EXPECT_EQ(stampCorner(320, 180, 0.5, 0.5, 100, 40), (std::array<int32_t, 2>{110, 70}));
    // A stamp wider than the canvas cannot fit, so its left edge wins and x is 0. Vertically 180 -
    // 20 = 160 is pulled back to 180 - 40 = 140.
    EXPECT_EQ(stampCorner(320, 180, 1.0, 1.0, 400, 40), (std::array<int32_t, 2>{0, 140}));
    EXPECT_EQ(frameStatusText(0, 0, false), "0,0,0");
    EXPECT_EQ(frameStatusText(1500, 10000, true), "1500,10000,1");
    // The width is a fraction of the canvas and the height follows the picture's ratio: 0.25 *
    // 1280 = 320 and 320 * 200 / 400 = 160, centred on 640, 180.
    EXPECT_EQ(aspectPlacedBox(1280, 720, 0.5, 0.25, 0.25, 400, 200), (LiveBox{480, 100, 320, 160}));
}

// Sets the timing fields the tables vary and leaves position, scale and animations at their
// defaults.
LiveStickerSpec sticker(bool loop, bool once, int64_t delay, int64_t stay, int64_t cycle)
{
    LiveStickerSpec s;
    s.path = "a.png";
    s.loop = loop;
    s.once = once;
    s.delayMs = delay;
    s.stayMs = stay;
    s.cycleMs = cycle;
    return s;
}

// The end of a showing is exclusive and its start inclusive, hence the pairs one millisecond
// apart. A cycle shorter than the stay is stretched to it, so 3000/1000 repeats without a gap. A
// stay of 50 is raised to 100, and a sticker shown once counts its stay from the end of its delay:
// 2000 + 3000 = 5000.
TEST(LiveStickerTimeline, VisibilityTable)
{
    struct Case {
        const char* what;
        LiveStickerSpec s;
        int64_t e;
        bool visible;
    } cases[] = {
        {"loop 3000/5000 at 0", sticker(true, false, 0, 3000, 5000), 0, true},
        {"loop 3000/5000 at 2999", sticker(true, false, 0, 3000, 5000), 2999, true},
        {"loop 3000/5000 at 3000", sticker(true, false, 0, 3000, 5000), 3000, false},
        {"loop 3000/5000 at 4999", sticker(true, false, 0, 3000, 5000), 4999, false},
        {"loop 3000/5000 at 5000", sticker(true, false, 0, 3000, 5000), 5000, true},
        {"loop ignores its delay", sticker(true, false, 4000, 3000, 5000), 10, true},
        {"cycle 1000 never hides", sticker(true, false, 0, 3000, 1000), 2999, true},
        {"cycle 1000 at 3000", sticker(true, false, 0, 3000, 1000), 3000, true},
        {"once stay 50 at 99", sticker(false, true, 0, 50, 5000), 99, true},
        {"once stay 50 at 100", sticker(false, true, 0, 50, 5000), 100, false},
        {"once delay 2000 at 1999", sticker(false, true, 2000, 3000, 5000), 1999, false},
        {"once delay 2000 at 2000", sticker(false, true, 2000, 3000, 5000), 2000, true},
        {"once delay 2000 at 4999", sticker(false, true, 2000, 3000, 5000), 4999, true},
        {"once delay 2000 at 5000", sticker(false, true, 2000, 3000, 5000), 5000, false},
        {"neither at 1 h", sticker(false, false, 500, 3000, 5000), 3600000, true},
        {"neither before its delay", sticker(false, false, 500, 3000, 5000), 499, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stickerFrame(c.s, c.e).visible, c.visible) << c.what;
}

TEST(LiveStickerTimeline, EntranceAndExitAnimations)
{
    // With the cycle raised to the 3000 ms stay, time 3250 lies 250 ms into the second showing,
    // half-way through the entrance.
    LiveStickerSpec looped = sticker(true, false, 0, 3000, 1000);
    looped.inAnim = "zoomin";
    EXPECT_FLOAT_EQ(stickerFrame(looped, 3250).progress, 0.5f) << "the entrance replays every 3 s";

    LiveStickerSpec s = sticker(false, true, 0, 3000, 5000);
    s.inAnim = "smoothleft";
    s.outAnim = "fade";
    LiveItemFrame f = stickerFrame(s, 250);
    EXPECT_EQ(f.anim, "smoothleft");
    EXPECT_FLOAT_EQ(f.progress, 0.5f) << "smoothstep of 0.5 is 0.5";
    // At 100 ms the linear share is 0.2, and the smoothstep t * t * (3 - 2t) makes it 0.04 * 2.6 =
    // 0.104.
    f = stickerFrame(s, 100);
    EXPECT_NEAR(f.progress, (3 - 2 * 0.2) * 0.04, 1e-6);
    // The exit fills the end of the stay and its progress runs down: 250 ms before 3000 it stands
    // at 0.5.
    f = stickerFrame(s, 2750);
    EXPECT_EQ(f.anim, "fade");
    EXPECT_FLOAT_EQ(f.progress, 0.5f);
    // Between the two animations the entrance name stays with progress 1, the resting state.
    f = stickerFrame(s, 1500);
    EXPECT_EQ(f.anim, "smoothleft");
    EXPECT_FLOAT_EQ(f.progress, 1.0f);

    LiveStickerSpec forever = sticker(false, false, 0, 3000, 5000);
    forever.outAnim = "fade";
    f = stickerFrame(forever, 2900);
    EXPECT_EQ(f.anim, "");
    EXPECT_FLOAT_EQ(f.progress, 1.0f) << "without loop or once there is no exit";
}

TEST(LiveStickerTimeline, AnimatedDrawPlacesAndClips)
{
    // The moved box and the scissor are separate: the picture travels by (1 - 0.5) * 80 = 40
    // pixels while the scissor stays on its resting place, so nothing is drawn outside it. The
    // smooth form also fades, the slide form keeps full alpha.
    LiveAnimatedDraw d = animatedDraw(100, 50, 80, 40, "smoothleft", 0.5f);
    EXPECT_TRUE(d.draw && d.clipped);
    EXPECT_EQ(d.box, (LiveBox{140, 50, 80, 40})) << "shifted right by half its width";
    EXPECT_EQ(d.scissor, (LiveBox{100, 50, 80, 40}));
    EXPECT_FLOAT_EQ(d.alpha, 0.5f);
    d = animatedDraw(100, 50, 80, 40, "slideleft", 0.5f);
    EXPECT_EQ(d.box.x, 140);
    EXPECT_FLOAT_EQ(d.alpha, 1.0f);
    EXPECT_FALSE(animatedDraw(100, 50, 80, 40, "zoomin", 0.0f).draw);
    d = animatedDraw(100, 50, 80, 40, "zoomin", 0.5f);
    EXPECT_EQ(d.box, (LiveBox{108, 54, 64, 32})) << "80 % of the box, centred";
    EXPECT_FLOAT_EQ(d.alpha, 0.5f);
    // A wipe leaves the box alone and opens the scissor from the far edge: a quarter of 80 is 20
    // pixels, starting at 100 + 60 = 160.
    d = animatedDraw(100, 50, 80, 40, "wipeleft", 0.25f);
    EXPECT_EQ(d.scissor, (LiveBox{160, 50, 20, 40}));
    // 0.001 of 40 rows is less than one, so a single row is kept, the lowest at 50 + 40 - 1 = 89.
    d = animatedDraw(100, 50, 80, 40, "wipeup", 0.001f);
    EXPECT_EQ(d.scissor, (LiveBox{100, 89, 80, 1}));
    d = animatedDraw(100, 50, 80, 40, "spin", 0.3f);
    EXPECT_EQ(d.box, (LiveBox{100, 50, 80, 40})) << "an unknown name fades";
    EXPECT_FLOAT_EQ(d.alpha, 0.3f);
    EXPECT_FALSE(animatedDraw(100, 50, 80, 40, "none", 0.0f).clipped);

    LiveStickerSpec s;
    s.scale = 0.25;
    // The scale is a fraction of the canvas width: 0.25 * 320 = 80, and the 20 x 10 picture makes
    // that 40 high, centred by default.
    EXPECT_EQ(stickerBox(320, 180, s, 20, 10), (LiveBox{120, 70, 80, 40}));
}

// Broken JSON, a value that is no array and entries without a path all yield an empty list, not an
// error. A missing stay gets the default of 3000, whereas a present but unusable number becomes 0.
TEST(LiveStickerTimeline, ListReading)
{
    EXPECT_TRUE(parseStickerList("[{\"path\":").empty());
    EXPECT_TRUE(parseStickerList("{\"path\":\"a.png\"}").empty());
    EXPECT_TRUE(parseStickerList("[1, \"a\", {\"cx\":0.2}]").empty());
    const auto list = parseStickerList(
        "[{\"path\":\"a.png\",\"loop\":true,\"once\":true,\"delayMs\":-5,\"stayMs\":1e99,\"inAnim\":\"zoomin\"},"
        "{\"path\":\"b.png\",\"once\":true,\"cx\":0.25}]");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_TRUE(list[0].loop);
    EXPECT_FALSE(list[0].once) << "once is read only without loop";
    EXPECT_EQ(list[0].delayMs, 0);
    EXPECT_EQ(list[0].stayMs, 0) << "an out-of-range number gives 0, not undefined behaviour";
    EXPECT_EQ(list[0].inAnim, "zoomin");
    EXPECT_TRUE(list[1].once);
    EXPECT_DOUBLE_EQ(list[1].cx, 0.25);
    EXPECT_EQ(list[1].stayMs, 3000);
}

TEST(LiveTextItemTimeline, LinesFollowTheClock)
{
    struct Case {
        int64_t now;
        int32_t line;
        int64_t since;
    } clock[] = {{0, 0, 0}, {1999, 0, 0}, {2000, 1, 2000}, {4000, 2, 4000}, {6500, 0, 6000}, {20001, 1, 20000}};
    for (const Case& c : clock) {
        const LiveTextLinePick p = textLineByClock(c.now, 123, 2000, 0, 3);
        EXPECT_TRUE(p.show);
        EXPECT_EQ(p.line, c.line) << c.now;
        EXPECT_EQ(p.shownSinceMs, c.since) << c.now;
    }
    EXPECT_EQ(textLineByClock(50000, 123, 2000, 0, 1).shownSinceMs, 123) << "one line: the item's start";

    // In-time: nothing before it, then the lines from its end; the entrance starts with each line.
    EXPECT_FALSE(textLineByClock(2999, 1000, 2000, 2000, 3).show);
    LiveTextLinePick p = textLineByClock(3000, 1000, 2000, 2000, 3);
    EXPECT_TRUE(p.show);
    EXPECT_EQ(p.line, 0);
    EXPECT_EQ(p.shownSinceMs, 3000);
    // The slots count from the end of the in-time at 1000 + 2000 = 3000: 5500 lies 2500 past it,
    // so slot 1 began at 5000.
    p = textLineByClock(5500, 1000, 2000, 2000, 3);
    EXPECT_EQ(p.line, 1);
    EXPECT_EQ(p.shownSinceMs, 5000);
    EXPECT_EQ(textLineByClock(9000, 1000, 2000, 2000, 1).shownSinceMs, 3000);
}

TEST(LiveTextItemTimeline, LinesFollowTheFrameClipAcrossItsLoops)
{
    // textClipStep keeps the last position and the loop count in these two variables, so the calls
    // below must stay in this order. The -1 stands for no position yet, and the first step counts
    // no loop.
    int64_t last = -1;
    int32_t loops = 0;
    EXPECT_EQ(textClipStep(5000, 10000, last, loops), 5000);
    EXPECT_EQ(loops, 0);
    // Position 5000 is 3000 past the in-time, which is slot 1. That slot began 1000 ms ago, so the
    // shown-since time is 77000 - 1000.
    LiveTextLinePick p = textLineByClip(77000, 5000, 10000, loops, 2000, 2000, 4);
    EXPECT_EQ(p.line, 1);
    EXPECT_EQ(p.shownSinceMs, 76000) << "line 1 began at clip position 4000";
    // The position falling from 5000 to 300 is what counts as a wrap. A loop holds (10000 - 2000)
    // / 2000 = 4 slots, which is the 4 added to the line number below.
    EXPECT_EQ(textClipStep(300, 10000, last, loops), 300);
    EXPECT_EQ(textClipStep(5000, 10000, last, loops), 5000);
    EXPECT_EQ(loops, 1) << "the clip wrapped once";
    EXPECT_EQ(textLineByClip(0, 5000, 10000, loops, 2000, 2000, 4).line, 1) << "(1 + 4) mod 4";
    EXPECT_EQ(textLineByClip(0, 5000, 10000, loops, 2000, 2000, 3).line, 2) << "(1 + 4) mod 3";
    EXPECT_EQ(textLineByClip(0, 9999, 10000, 0, 2000, 2000, 5).line, 3) << "the last slot stays to the end";
    EXPECT_FALSE(textLineByClip(0, 1999, 10000, 0, 2000, 2000, 4).show) << "before the in-time";
    EXPECT_FALSE(textLineByClip(0, 5000, 2000, 0, 2000, 2000, 4).show) << "a clip no longer than the in-time";
    EXPECT_EQ(textClipStep(20000, 10000, last, loops), 10000) << "capped at the duration";
    EXPECT_EQ(textClipStep(0, 10000, last, loops), 0);
}

TEST(LiveTextItemTimeline, EntranceLengthsAndStripSignature)
{
    // With 500 ms given, fadefast takes half of it and fadeslow twice as long. A length of 0 or a
    // negative elapsed time counts as finished, so the text is shown in full.
    EXPECT_FLOAT_EQ(textEntranceProgress("fadefast", 500, 125), 0.5f);
    EXPECT_FLOAT_EQ(textEntranceProgress("fadefast", 500, 250), 1.0f) << "fadefast is over at 250 ms";
    EXPECT_FLOAT_EQ(textEntranceProgress("fadeslow", 500, 500), 0.5f);
    EXPECT_LT(textEntranceProgress("fadeslow", 500, 999), 1.0f);
    EXPECT_FLOAT_EQ(textEntranceProgress("fadeslow", 500, 1000), 1.0f);
    EXPECT_FLOAT_EQ(textEntranceProgress("smoothup", 500, 100), (3 - 2 * 0.2f) * 0.04f);
    EXPECT_FLOAT_EQ(textEntranceProgress("none", 500, 0), 1.0f);
    EXPECT_FLOAT_EQ(textEntranceProgress("slideup", 0, 0), 1.0f);
    EXPECT_FLOAT_EQ(textEntranceProgress("slideup", 500, -1), 1.0f);

    LiveTextStyle style;
    // An empty signature means that no strip is to be rendered for the item, as for the default
    // style here and for a grouped fill below.
    EXPECT_EQ(textStripSignature(style), "") << "no fill of its own";
    style.fillMode = 2;
    style.fillColor = 0xFF000001u;
    style.fillColor2 = 2;
    style.fillAngle = 45.5f;
    style.width = 300;
    style.height = 60;
    style.fillImage = "p.png";
    style.fillImageTile = true;
    // Colours are written as unsigned decimals, so 0xFF000001 reads 4278190081 and not a negative
    // number.
    EXPECT_EQ(textStripSignature(style), "2|4278190081|2|45.500000|0.000000|300x60|p.png|tile");
    style.fillGroup = true;
    EXPECT_EQ(textStripSignature(style), "");
}

// The band grows from the right with a slowing curve: at 75 of 150 ms it covers 1 - 0.5 * 0.5 =
// 0.75 of 320, which is 240. The way out takes the last 350 ms, but a 300 ms wipe still gets 50 ms
// of full cover and leaves from 200. At 120 ms the duration ends the wipe while it is still coming
// in.
TEST(LiveCoverTimeline, ColourWipePhases)
{
    using P = LiveWipeFrame::Phase;
    struct Case {
        int32_t d;
        int64_t e;
        bool ended;
        P phase;
        int32_t x, width;
    } cases[] = {
        {1500, 0, false, P::In, 320, 0},       {1500, 75, false, P::In, 80, 240},
        {1500, 150, false, P::Full, 0, 320},   {1500, 1149, false, P::Full, 0, 320},
        {1500, 1150, false, P::Out, 0, 320},   {1500, 1325, false, P::Out, 80, 240},
        {1500, 1500, true, P::In, 0, 0},       {300, 149, false, P::In, 0, 320},
        {300, 150, false, P::Full, 0, 320},    {300, 199, false, P::Full, 0, 320},
        {300, 200, false, P::Out, 0, 320},     {300, 299, false, P::Out, 313, 7},
        {300, 300, true, P::In, 0, 0},         {120, 119, false, P::In, 14, 306},
        {120, 120, true, P::In, 0, 0},
    };
    for (const Case& c : cases) {
        const LiveWipeFrame f = wipeFrame(c.e, c.d, 320);
        EXPECT_EQ(f.ended, c.ended) << c.d << " ms at " << c.e;
        // An ended frame has no meaningful phase or box, so those columns of its rows are
        // placeholders.
        if (c.ended)
            continue;
        EXPECT_EQ(f.phase, c.phase) << c.d << " ms at " << c.e;
        EXPECT_NEAR(f.x, c.x, 1) << c.d << " ms at " << c.e;
        EXPECT_NEAR(f.width, c.width, 1) << c.d << " ms at " << c.e;
    }
    // Streaks sweep leftwards over the first 500 ms of the full phase, then lie off the canvas.
    const LiveWipeFrame early = wipeFrame(150, 1500, 320), late = wipeFrame(650, 1500, 320);
    EXPECT_TRUE(early.streaks);
    EXPECT_EQ(wipeStreakX(early, 0, 320), 320);
    EXPECT_EQ(wipeStreakX(late, 0, 320), -320);
    // A higher streak number runs behind: at the same moment streak 3 is still further right than
    // streak 0.
    EXPECT_GT(wipeStreakX(wipeFrame(400, 1500, 320), 3, 320), wipeStreakX(wipeFrame(400, 1500, 320), 0, 320));
    // The pattern counts from the start of the cover, not of the full phase: 900 / 1800 * 320 =
    // 160.
    EXPECT_EQ(wipeFrame(900, 1500, 320).scroll, 160) << "the pattern moves a canvas width every 1800 ms";
    EXPECT_FALSE(wipeFrame(100, 1500, 320).streaks);
}

TEST(LiveCoverTimeline, FadeLevelAndClipCoverEnd)
{
    EXPECT_FLOAT_EQ(fadeCoverAlpha(500, 1000), 0.5f);
    EXPECT_FLOAT_EQ(fadeCoverAlpha(0, 1000), 1.0f);
    EXPECT_FLOAT_EQ(fadeCoverAlpha(1000, 1000), 0.0f);
    // Both limits are exclusive, so a cover at exactly 60000 or 3000 ms still runs. The third
    // flag, a picture already shown, chooses between the two.
    EXPECT_FALSE(clipCoverEnds(true, false, true, 60000));
    EXPECT_TRUE(clipCoverEnds(true, false, true, 60001)) << "a 90 s clip is cut at 60 s";
    EXPECT_FALSE(clipCoverEnds(true, false, false, 3000));
    EXPECT_TRUE(clipCoverEnds(true, false, false, 3001)) << "no first picture within 3 s";
    EXPECT_TRUE(clipCoverEnds(true, true, true, 10));
    // With the first flag clear the cover ends at once, at time 0.
    EXPECT_TRUE(clipCoverEnds(false, false, false, 0));
}

} // namespace
