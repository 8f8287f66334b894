// Source boxes into a keyed frame's places, the geometry and the filling: which places a
// box covers, the box a place gives inside the scene padding, which boxes are reused and
// in what order, and the places the engine answers that cannot take a box.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/frames/frame_placement.h"
#include "canvas_fixtures.h"

namespace {

using Edges = FramePlacement::Edges;
using canvasfixtures::canvasRect;

LiveScene placementScene(std::vector<SceneRect> boxes, LiveScene::Windows windows)
{
    LiveScene s(QStringLiteral("placed"), QStringLiteral("Placed"));
    s.customRects = std::move(boxes);
    s.windows = std::move(windows);
    s.framePath = QStringLiteral("/frames/keyed.mp4");
    return s;
}

void expectBoxAt(const SceneRect& box, double x, double y, double w, double h)
{
    EXPECT_NEAR(box.x, x, 1e-9);
    EXPECT_NEAR(box.y, y, 1e-9);
    EXPECT_NEAR(box.w, w, 1e-9);
    EXPECT_NEAR(box.h, h, 1e-9);
}

} // namespace

TEST(FramePlacement, ABoxCoversAPlaceWithMoreThanHalfOfIt)
{
    // Binary fractions, so that "exactly half" is exact.
    const Edges place{0.25, 0.25, 0.75, 0.75};
    struct Case {
        const char* what;
        Edges box;
        bool covers;
    };
    const std::vector<Case> cases = {
        {"exactly half is free", {0.25, 0.25, 0.5, 0.75}, false},
        {"a little more than half", {0.25, 0.25, 0.5078125, 0.75}, true},
        {"the whole place inside a larger box", {0, 0, 1, 1}, true},
        {"touching edges only", {0.75, 0.25, 0.9, 0.75}, false},
        {"apart", {0.7, 0.7, 0.9, 0.9}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FramePlacement::covers(c.box, place), c.covers) << c.what;
}

TEST(FramePlacement, BoxesSitInsideTheScenePadding)
{
    LiveScene scene = placementScene({canvasRect(0, 0, 0.5, 0.5)}, {std::nullopt});
    scene.padL = 0.1;
    scene.padT = 0.2;
    const Edges onCanvas = FramePlacement::boxCanvasRect(scene, (*scene.customRects)[0]);
    EXPECT_NEAR(onCanvas.left, 0.1, 1e-9);
    EXPECT_NEAR(onCanvas.top, 0.2, 1e-9);
    EXPECT_NEAR(onCanvas.right, 0.55, 1e-9);
    EXPECT_NEAR(onCanvas.bottom, 0.6, 1e-9);

    (*scene.customRects)[0].pinned = true;
    (*scene.customRects)[0].z = 3;
    FramePlacement::fitBoxToSlot(scene, 0, {0.1, 0.2, 0.55, 0.6});
    expectBoxAt((*scene.customRects)[0], 0, 0, 0.5, 0.5);
    EXPECT_TRUE((*scene.customRects)[0].pinned) << "a fitted box keeps its flags";
    EXPECT_EQ((*scene.customRects)[0].z, 3);
    FramePlacement::fitBoxToSlot(scene, 5, {0, 0, 1, 1});
    expectBoxAt((*scene.customRects)[0], 0, 0, 0.5, 0.5);
}

TEST(FramePlacement, FreePlacesTakeEmptyUnpinnedBoxesFirstThenNewOnes)
{
    const std::vector<Edges> places{{0, 0, 0.4, 0.4}, {0.5, 0, 0.9, 0.4}, {0, 0.5, 0.4, 0.9}};
    // Box 0 has a source on the first place; box 1 is empty on no place; box 2 is empty
    // and pinned; box 3 is empty and already on the third place.
    LiveScene scene = placementScene(
        {canvasRect(0, 0, 0.4, 0.4), canvasRect(0.8, 0.8, 0.1, 0.1), canvasRect(0.6, 0.6, 0.1, 0.1),
         canvasRect(0, 0.5, 0.4, 0.4)},
        {LiveSource(LiveSourceType::camera), std::nullopt, std::nullopt, std::nullopt});
    EXPECT_EQ(FramePlacement::placeBoxes(scene, places), 1);
    const auto& boxes = *scene.customRects;
    ASSERT_EQ(boxes.size(), 4u) << "the reusable box took the one free place";
    expectBoxAt(boxes[1], 0.5, 0, 0.4, 0.4);
    expectBoxAt(boxes[2], 0.6, 0.6, 0.1, 0.1);
    EXPECT_EQ(FramePlacement::placeBoxes(scene, places), 0) << "every place has its box now";

    LiveScene bare(QStringLiteral("bare"), QStringLiteral("Bare"));
    bare.customRects.reset();
    bare.windows.clear();
    EXPECT_EQ(FramePlacement::placeBoxes(bare, places), 3);
    ASSERT_TRUE(bare.customRects);
    ASSERT_EQ(bare.customRects->size(), 3u) << "a scene without custom boxes gets one per place";
    expectBoxAt((*bare.customRects)[2], 0, 0.5, 0.4, 0.4);
    EXPECT_EQ(bare.windows.size(), 3u);
}

TEST(FramePlacement, PlacesThatCannotTakeABoxAreSkipped)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<Edges> usable = FramePlacement::usablePlaces(
        {QRectF(nan, 0, 0.2, 0.2), QRectF(0, 0, 0, 0.2), QRectF(0, 0, 0.2, -1), QRectF(0, 0, inf, 0.2),
         QRectF(0.1, 0.2, 0.3, 0.4)});
    ASSERT_EQ(usable.size(), 1u);
    EXPECT_NEAR(usable[0].right, 0.4, 1e-9);
    EXPECT_NEAR(usable[0].bottom, 0.6, 1e-9);
}
