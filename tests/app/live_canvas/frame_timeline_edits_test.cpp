// The frame timeline's lane edits: a text dragged near the play head lands on it while
// its group keeps the offsets within the length, the drawn rectangle with and without
// Ctrl, "Start here" and its refusals, boxes moved inside their own group with every z
// rewritten, the zoom's limits and fit, and the wheel.
#include <gtest/gtest.h>

#include <vector>

#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/frames/frame_timeline_edits.h"
#include "canvas_fixtures.h"

namespace {

LiveScene timelineTexts(std::vector<int> startsMs)
{
    LiveScene s(QStringLiteral("tl"), QStringLiteral("Timeline"));
    int n = 0;
    for (int ms : startsMs) {
        LiveText t = canvasfixtures::canvasText(QStringLiteral("t%1").arg(++n), 0.1, 0.1);
        t.inTimeMs = ms;
        s.texts.push_back(t);
    }
    return s;
}

std::vector<int> timelineStarts(const LiveScene& s)
{
    std::vector<int> out;
    for (const LiveText& t : s.texts)
        out.push_back(t.inTimeMs);
    return out;
}

} // namespace

// groupMove takes the pixels since the last call, not since groupStart, so the moves below build
// on each other and their order matters.
TEST(FrameTimelineEdits, ADraggedGroupKeepsItsOffsetsAndTheDraggedTextSnapsToTheHead)
{
    LiveScene scene = timelineTexts({1000, 2500, 4000});
    scene.texts[2].pinned = true;
    FrameTimelineEdits e;
    e.zoom = 100;   // 100 px a second: 6 px is 60 ms
    e.picked = {0, 1, 2};
    e.groupStart(scene, 0);
    // The dragged text would reach 1000 + 1950 = 2950 ms. The head at 3000 is within the 60 ms, so
    // the move becomes 2000 ms and the second text gets the same, from 2500 to 4500.
    EXPECT_TRUE(e.groupMove(scene, 0, 195, 3.0, 10));   // 1.95 s, 50 ms short of the head at 3 s
    EXPECT_EQ(timelineStarts(scene), (std::vector<int>{3000, 4500, 4000})) << "snapped; the pinned text stays";
    // Counted from the unsnapped 2950, not from the 3000 shown: 2950 - 1500 = 1450. If the snap
    // stayed in the sum, the text would land on 1500 and lag the pointer by 50 ms.
    e.groupMove(scene, 0, -150, 3.0, 10);
    EXPECT_EQ(timelineStarts(scene), (std::vector<int>{1450, 2950, 4000})) << "away from the head the offsets hold";
    // 20 s more takes both texts past the length. The limit holds for each text by itself, so the
    // 1500 ms between them is lost here.
    e.groupMove(scene, 0, 2000, 3.0, 10);
    EXPECT_EQ(timelineStarts(scene), (std::vector<int>{10000, 10000, 4000})) << "nothing past the length";
    e.groupMove(scene, 0, -5000, 3.0, 10);
    EXPECT_EQ(timelineStarts(scene), (std::vector<int>{0, 0, 4000})) << "nor below 0";
    e.groupEnd();
    EXPECT_FALSE(e.groupMove(scene, 0, 100, 3.0, 10)) << "no group after the end";

    e.picked = {1};
    e.groupStart(scene, 0);
    EXPECT_EQ(e.picked, (std::set<int>{0})) << "a drag on an unpicked text takes only it";
}

TEST(FrameTimelineEdits, TheDrawnRectanglePicksTextLanesItCrosses)
{
    LiveScene scene = timelineTexts({0, 0, 8000});
    FrameTimelineEdits e;
    e.zoom = 50;
    const FrameTimelineEdits::Axis axis{0, 10, 30, 0};
    // Rows: text 0 at 50..76, text 1 at 76..102, text 2 at 102..128; text 2's bar starts
    // at 104 + 30 + 8 × 50 = 534.
    e.picked = {2};
    // The last two arguments are the start of a drag and Ctrl. A drag started without Ctrl drops
    // the earlier pick, here text 2.
    e.marqueeStep(scene, {200, 60}, axis, true, false);
    e.marqueeStep(scene, {300, 80}, axis, false, false);
    EXPECT_EQ(e.picked, (std::set<int>{0, 1}));
    ASSERT_TRUE(e.marquee);
    e.marqueeStep(scene, {300, 60}, axis, false, false);
    EXPECT_EQ(e.picked, (std::set<int>{0, 1})) << "one drag only adds";
    e.marqueeEnd();
    EXPECT_FALSE(e.marquee);

    // Both ends lie in row 2, so only x decides: 520 stops short of the bar at 534, and 540
    // reaches it.
    e.marqueeStep(scene, {400, 110}, axis, true, true);
    e.marqueeStep(scene, {520, 120}, axis, false, true);
    EXPECT_EQ(e.picked, (std::set<int>{0, 1})) << "left of text 2's bar";
    e.marqueeStep(scene, {540, 120}, axis, false, true);
    EXPECT_EQ(e.picked, (std::set<int>{0, 1, 2})) << "with Ctrl the picks add up";
}

// The refusals show what the flags mean: `locked` marks a text of the frame design, while the
// message about unlocking belongs to `pinned`. Swapping the flags in the set-up would swap the two
// expected messages.
TEST(FrameTimelineEdits, StartHereMovesThePickedTextsAndRefusesFrameAndLockedOnes)
{
    LiveScene scene = timelineTexts({0, 500, 900, 1200});
    scene.texts[2].locked = true;
    scene.texts[3].pinned = true;
    FrameTimelineEdits e;
    EXPECT_EQ(e.startHere(scene, 2), std::nullopt) << "no current text: nothing";
    e.tapText(scene, 0, false);
    e.tapText(scene, 3, true);
    e.tapText(scene, 1, true);
    // Without an index the picked texts move, 2.3456 s being rounded to 2346 ms. Text 3 is picked
    // too, but it is pinned and keeps its 1200 with no refusal returned; only a call that names a
    // text gives a reason.
    EXPECT_EQ(e.startHere(scene, 2.3456), std::nullopt);
    EXPECT_EQ(timelineStarts(scene), (std::vector<int>{2346, 2346, 900, 1200}));
    EXPECT_EQ(e.startHere(scene, 1, 2), QStringLiteral("This text belongs to the frame design."));
    EXPECT_EQ(e.startHere(scene, 1, 3), QStringLiteral("This text is locked. Unlock it first."));
    e.tapText(scene, 1, true);
    EXPECT_EQ(e.picked, (std::set<int>{0, 3})) << "Ctrl takes a picked text out";
}

TEST(FrameTimelineEdits, BoxesMoveWithinTheirGroupAndEveryZIsItsDrawPosition)
{
    LiveScene scene(QStringLiteral("boxes"), QStringLiteral("Boxes"));
    scene.customRects = std::vector<SceneRect>{canvasfixtures::canvasRect(0, 0, 0.9, 0.9),
                                               canvasfixtures::canvasRect(0.1, 0.1, 0.5, 0.5),
                                               canvasfixtures::canvasRect(0.2, 0.2, 0.2, 0.2)};
    (*scene.customRects)[2].kind = QStringLiteral("sticker");
    scene.windows = {std::nullopt, std::nullopt, std::nullopt};
    // Drawn: 0, 1 (sources, larger first), then the sticker box 2.
    EXPECT_FALSE(FrameTimelineEdits::sourceCanMove(scene, 1, +1, false)) << "never into the sticker group";
    EXPECT_FALSE(FrameTimelineEdits::sourceCanMove(scene, 0, -1, false));
    EXPECT_FALSE(FrameTimelineEdits::sourceCanMove(scene, 2, -1, false));
    ASSERT_TRUE(FrameTimelineEdits::sourceMove(scene, 0, +1, false));
    // Each z ends as the box's place in the order: box 1 has 0, box 0 has 1, box 2 has 2. That
    // lets the larger box 0 be drawn over box 1, against the rule that larger ones go first.
    const std::vector<int> order = scene.drawOrder(false);
    EXPECT_EQ(order, (std::vector<int>{1, 0, 2}));
    for (std::size_t pos = 0; pos < order.size(); ++pos)
        EXPECT_EQ((*scene.customRects)[std::size_t(order[pos])].z, int(pos));

    LiveScene preset(QStringLiteral("preset"), QStringLiteral("Preset"), SceneLayout::dual);
    EXPECT_FALSE(FrameTimelineEdits::sourceCanMove(preset, 0, +1, false)) << "a preset layout has no own boxes";
}

TEST(FrameTimelineEdits, ZoomLimitsFitAndTheWheel)
{
    FrameTimelineEdits e;
    e.zoom = 100;
    // Forty steps run well past both limits: from 100 the fifth factor of 1.4 would give about
    // 538, and from 480 the ninth factor of 0.7 about 19.4.
    for (int i = 0; i < 40; ++i)
        e.zoomBy(1.4);
    EXPECT_DOUBLE_EQ(e.zoom, 480);
    for (int i = 0; i < 40; ++i)
        e.zoomBy(0.7);
    EXPECT_DOUBLE_EQ(e.zoom, 20);
    EXPECT_DOUBLE_EQ(FrameTimelineEdits::fitZoom(1000, 10), 80) << "the length in 80 % of the lane";
    EXPECT_DOUBLE_EQ(FrameTimelineEdits::fitZoom(1000, 1000), 20);

    EXPECT_DOUBLE_EQ(FrameTimelineEdits::wheelDelta({0, -120}, {}), 50) << "a notch towards the user";
    EXPECT_DOUBLE_EQ(FrameTimelineEdits::wheelDelta({0, 120}, {0, 30}), -30) << "the pixel delta, negated";
    EXPECT_DOUBLE_EQ(FrameTimelineEdits::wheelDelta({-120, 0}, {}), 50) << "Alt turns it sideways";

    struct Case {
        const char* what;
        double d;
        bool ctrl, shift;
        double y;
        bool clip;
        std::optional<double> zoom, seek;
    };
    // With Ctrl or Shift the pointer may be as low as 200. Without them its height decides: 30
    // still seeks, 52 no longer does.
    const std::vector<Case> cases = {
        {"Ctrl towards the user zooms out", 50, true, false, 200, true, 0.89, std::nullopt},
        {"Ctrl away zooms in", -50, true, false, 200, true, 1.12, std::nullopt},
        {"Shift seeks anywhere", 50, false, true, 200, true, std::nullopt, 0.2},
        {"plain over the ruler seeks", -50, false, false, 30, true, std::nullopt, -0.2},
        {"plain lower down only scrolls", 50, false, false, 52, true, std::nullopt, std::nullopt},
        {"no clip: inert", 50, true, true, 10, false, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const FrameTimelineEdits::WheelStep step = FrameTimelineEdits::wheel(c.d, c.ctrl, c.shift, c.y, 100, c.clip);
        EXPECT_EQ(step.zoomFactor, c.zoom) << c.what;
        // Checked before the value is read: ASSERT leaves the test when only one side is set, so
        // the dereference below cannot meet an empty optional.
        ASSERT_EQ(step.seekBy.has_value(), c.seek.has_value()) << c.what;
        if (c.seek) {
            EXPECT_DOUBLE_EQ(*step.seekBy, *c.seek) << c.what;
        }
    }
}
