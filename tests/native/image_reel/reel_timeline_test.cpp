// The reel's time rules without OpenGL: picture spans, progress, keys, transitions,
// the pan-and-zoom window and the incoming picture's placement.
#include <gtest/gtest.h>

#include "plugins/image_reel/reel_compose.h"
#include "plugins/image_reel/reel_export.h"
#include "plugins/image_reel/reel_timeline.h"

using namespace tarnwick;

namespace {

// Checks the timeline's arithmetic with hand-worked numbers, without drawing anything. This helper
// builds a reel from durations alone and fills in the rest with defaults, a 160 x 90 output among
// them. Most tests then walk a table of inputs and expected results, and ask the timeline which
// picture, key or transition applies at a time. The window and placement tests go one step
// further, to the rectangles the compositor draws from and to, and the last one covers the frame
// count of an export.
void buildReel(ReelTimeline& tl, std::vector<double> durations, std::vector<int32_t> codes = {},
               double transition = 0.5, std::vector<std::vector<PanZoomKey>> keys = {},
               int32_t w = 160, int32_t h = 90)
{
    // The count must be read before the durations are moved away below. The name is only a
    // placeholder; no such picture is made here.
    std::vector<std::string> paths(durations.size(), "p.png");
    // build takes the keys before the codes, the reverse of this helper's own order.
    tl.build(paths, std::move(durations), keys, codes, transition, w, h);
}

} // namespace

TEST(ReelTimeline, PictureSpansUseFlooredDurationsAndTheNextPictureAtEachEnd)
{
    ReelTimeline tl;
    buildReel(tl, {2.0, 0.0, 3.0});
    // 2 + 0.01 + 3: the zero duration is raised to 0.01 s.
    EXPECT_NEAR(tl.total(), 5.01, 1e-9);
    // A span includes its start but not its end: 2.0 already belongs to picture 1, and 2.01 to
    // picture 2. Times before the reel give the first picture, times at or after its end the last.
    struct Case {
        double t;
        int32_t image;
    } cases[] = {{-1.0, 0}, {0.0, 0}, {1.999, 0}, {2.0, 1}, {2.005, 1}, {2.01, 2}, {5.01, 2}, {99.0, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(tl.imageIndexAt(c.t), c.image) << c.t;

    // Progress is measured within the picture's own span and held to 0 to 1: before the span it is
    // 0, after it 1. An index outside the reel gives 0.
    EXPECT_DOUBLE_EQ(tl.localProgress(0, 1.0), 0.5);
    EXPECT_NEAR(tl.localProgress(1, 2.005), 0.5, 1e-9) << "a duration of 0 counts as 0.01 s";
    EXPECT_DOUBLE_EQ(tl.localProgress(2, 99.0), 1.0);
    EXPECT_DOUBLE_EQ(tl.localProgress(2, 0.0), 0.0);
    EXPECT_DOUBLE_EQ(tl.localProgress(7, 1.0), 0.0);
}

TEST(ReelTimeline, KeysInterpolateInListOrder)
{
    const PanZoomKey a{0.0, 0.2, 0.4, 1.0}, b{1.0, 0.6, 0.8, 2.0};
    ReelTimeline tl;
    // Picture 0 has its keys in time order, picture 1 has the same keys reversed, and picture 2
    // has none.
    buildReel(tl, {2.0, 2.0, 2.0}, {}, 0.5, {{a, b}, {b, a}, {}});

    // A quarter of the way from a to b: scale 1 + 0.25 * 1 = 1.25, centre x 0.2 + 0.25 * 0.4 =
    // 0.3, centre y 0.4 + 0.25 * 0.4 = 0.5. The returned key carries the time asked for.
    PanZoomKey k = tl.keyAt(0, 0.25);
    EXPECT_DOUBLE_EQ(k.scale, 1.25);
    EXPECT_DOUBLE_EQ(k.centerX, 0.3);
    EXPECT_DOUBLE_EQ(k.centerY, 0.5);
    EXPECT_DOUBLE_EQ(k.timeSec, 0.25);
    // Outside the keys nothing is extrapolated: the last key holds after the end and the first
    // before the start.
    EXPECT_DOUBLE_EQ(tl.keyAt(0, 1.5).scale, 2.0);
    EXPECT_DOUBLE_EQ(tl.keyAt(0, -1.0).scale, 1.0);

    // Out of order (timeSec 1 then 0): the first key up to 1, the last one after.
    EXPECT_DOUBLE_EQ(tl.keyAt(1, 0.5).scale, 2.0);
    // The first key's own time still counts as "up to", so the jump to the other key comes just
    // after 1 and nothing is blended.
    EXPECT_DOUBLE_EQ(tl.keyAt(1, 1.0).scale, 2.0);
    EXPECT_DOUBLE_EQ(tl.keyAt(1, 1.2).scale, 1.0);

    // No keys, or an index outside the reel: the centred, unzoomed default.
    for (int32_t image : {2, 3, -1}) {
        k = tl.keyAt(image, 0.5);
        EXPECT_DOUBLE_EQ(k.centerX, 0.5);
        EXPECT_DOUBLE_EQ(k.scale, 1.0);
    }
    // Keys can be replaced after the build. A single key holds at every time asked here, even at 0
    // before its own time of 1, and an empty list brings the default back.
    EXPECT_TRUE(tl.setKeys(2, {b}));
    EXPECT_DOUBLE_EQ(tl.keyAt(2, 0.0).scale, 2.0);
    EXPECT_TRUE(tl.setKeys(2, {}));
    EXPECT_DOUBLE_EQ(tl.keyAt(2, 0.0).scale, 1.0);
    // An index outside the reel is refused through the return value.
    EXPECT_FALSE(tl.setKeys(7, {b}));
}

TEST(ReelTimeline, TransitionsTakeAtMostHalfOfEitherPicture)
{
    // The transition lasts the shortest of the set time and half of each picture, and ends with
    // the outgoing one. For durations 0.4 and 3 with 1.0 set, that is 0.2 s, from 0.2 to 0.4, so
    // 0.3 is half-way. For 3 and 0.4 it runs from 2.8 to 3.0.
    struct Case {
        const char* what;
        std::vector<double> durations;
        // One code per picture, read from the incoming one; the first picture's code therefore has
        // no effect.
        std::vector<int32_t> codes;
        double transition;
        int32_t image;
        double t;
        bool active;
        int32_t code;
        double progress;
    } cases[] = {
        {"fade half-way", {2, 2}, {0, 1}, 0.5, 0, 1.75, true, kReelFade, 0.5},
        {"before the fade", {2, 2}, {0, 1}, 0.5, 0, 1.49, false, 0, 0},
        {"short first picture", {0.4, 3}, {0, 2}, 1.0, 0, 0.2, true, kReelZoomIn, 0.0},
        {"short first picture, end", {0.4, 3}, {0, 2}, 1.0, 0, 0.3, true, kReelZoomIn, 0.5},
        {"short first picture, before", {0.4, 3}, {0, 2}, 1.0, 0, 0.19, false, 0, 0},
        {"short next picture", {3, 0.4}, {0, 5}, 1.0, 0, 2.9, true, kReelSlideUp, 0.5},
        {"a cut", {2, 2}, {0, 0}, 0.5, 0, 1.9, false, 0, 0},
        {"first code ignored", {2, 2}, {1, 0}, 0.5, 0, 1.9, false, 0, 0},
        {"no transition time", {2, 2}, {0, 1}, 0.0, 0, 1.9, false, 0, 0},
        {"last picture", {2, 2}, {0, 1}, 0.5, 1, 3.9, false, 0, 0},
        {"codes missing", {2, 2}, {}, 0.5, 0, 1.9, false, 0, 0},
    };
    for (const Case& c : cases) {
        ReelTimeline tl;
        buildReel(tl, c.durations, c.codes, c.transition);
        const ReelTransition tr = tl.transitionAt(c.image, c.t);
        EXPECT_EQ(tr.active, c.active) << c.what;
        // Code and progress are compared only while a transition is active; the zeros in the other
        // rows are fillers.
        if (c.active) {
            EXPECT_EQ(tr.code, c.code) << c.what;
            EXPECT_NEAR(tr.progress, c.progress, 1e-9) << c.what;
        }
    }
}

TEST(ReelTimeline, TransitionNamesAreExact)
{
    // Case matters: "ZOOMIN" and "Fade" are unknown names and give 0, the code that makes a plain
    // cut.
    struct Case {
        const char* name;
        int32_t code;
    } cases[] = {{"none", 0},      {"fade", 1},       {"zoomIn", 2},     {"ZOOMIN", 0},
                 {"slideLeft", 3}, {"slideRight", 4}, {"slideUp", 5},    {"Fade", 0},
                 {"", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(parseReelTransition(c.name), c.code) << c.name;
}

TEST(ReelTimeline, PanZoomWindowKeepsTheOutputAspectInsideThePicture)
{
    // The wanted rectangle is in picture pixels. A 160 x 160 picture allows a 160 x 90 window,
    // centred at y = (160 - 90) / 2 = 35. With scale 2 about the left edge of a 320-wide picture
    // the window would start at -80 and is moved to 0; at the right edge it stops at 320 - 160 =
    // 160.
    struct Case {
        const char* what;
        int32_t pw, ph;
        PanZoomKey key;
        ReelSourceRect want;
    } cases[] = {
        {"square picture, default key", 160, 160, {}, {0, 35, 160, 90}},
        {"wide picture, default key", 320, 90, {}, {80, 0, 160, 90}},
        {"same aspect", 320, 180, {}, {0, 0, 320, 180}},
        {"scale 2 at the left edge", 320, 180, {0, 0.0, 0.5, 2.0}, {0, 45, 160, 90}},
        {"scale 2 at the right edge", 320, 180, {0, 1.0, 0.5, 2.0}, {160, 45, 160, 90}},
        {"scale 2 top left quarter", 320, 180, {0, 0.25, 0.25, 2.0}, {0, 0, 160, 90}},
        {"scale below 1 acts as 1", 320, 180, {0, 0.5, 0.5, 0.5}, {0, 0, 320, 180}},
    };
    for (const Case& c : cases) {
        ReelTimeline tl;
        // A single key holds from progress 0, so the window reflects exactly the key in the table.
        buildReel(tl, {1.0}, {}, 0.5, {{c.key}});
        const ReelSourceRect r = reelSourceRect(tl, c.pw, c.ph, 0, 0.0);
        // Fractions of the picture are truncated to pixels: one pixel either way.
        EXPECT_NEAR(r.x, c.want.x, 1) << c.what;
        EXPECT_NEAR(r.y, c.want.y, 1) << c.what;
        EXPECT_NEAR(r.width, c.want.width, 1) << c.what;
        EXPECT_NEAR(r.height, c.want.height, 1) << c.what;
    }
}

TEST(ReelTimeline, IncomingPictureMovesByCode)
{
    // Placements are in output pixels, with q running from 0 to 1. zoomIn starts at 55 percent: 88
    // x 49, cut from 49.5, and centred at (36, 20). slideLeft at 0.25 still has three quarters of
    // the width to go, so x = 120. In these cases the slides stay opaque while fade and zoomIn
    // take q as their alpha.
    struct Case {
        int32_t code;
        double q;
        ReelPlacement want;
    } cases[] = {
        {kReelFade, 0.5, {0, 0, 160, 90, 0.5f}},
        {kReelZoomIn, 0.0, {36, 20, 88, 49, 0.0f}},
        {kReelZoomIn, 1.0, {0, 0, 160, 90, 1.0f}},
        {kReelSlideLeft, 0.25, {120, 0, 160, 90, 1.0f}},
        {kReelSlideRight, 0.0, {-160, 0, 160, 90, 1.0f}},
        {kReelSlideUp, 0.5, {0, 45, 160, 90, 1.0f}},
    };
    for (const Case& c : cases) {
        const ReelPlacement p = reelIncomingPlacement(c.code, c.q, 160, 90);
        EXPECT_EQ(p.x, c.want.x) << c.code << " " << c.q;
        EXPECT_EQ(p.y, c.want.y) << c.code << " " << c.q;
        EXPECT_EQ(p.width, c.want.width) << c.code << " " << c.q;
        EXPECT_EQ(p.height, c.want.height) << c.code << " " << c.q;
        EXPECT_FLOAT_EQ(p.alpha, c.want.alpha) << c.code << " " << c.q;
    }
}

TEST(ReelTimeline, ExportFrameCountRoundsToTheNearestFrame)
{
    // Seconds times frames per second, then rounded: 0.02 * 30 = 0.6 gives 1, but 0.01 * 30 = 0.3
    // gives 0, so a very short reel can have no frames at all.
    EXPECT_EQ(reelFrameCount(6.0, 30), 180);
    EXPECT_EQ(reelFrameCount(0.02, 30), 1);
    EXPECT_EQ(reelFrameCount(0.01, 30), 0);
    EXPECT_EQ(reelFrameCount(0.05, 30), 2) << "1.5 frames round away from zero";
}
