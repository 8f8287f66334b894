// The frame studio's pure rules: how a moving or resized item snaps (distance in screen
// pixels, zoom, which pair wins, centre guides, the guide signature and its single
// click), the resize limits including stored items that already break them, and how a
// stored frame's rect and text maps are read back (defaults, colours, wrong types).
#include <gtest/gtest.h>

#include "app/screens/studio_editor/frame_box_editor.h"
#include "app/screens/studio_editor/frame_snap_geometry.h"
#include "app/screens/studio_editor/studio_editor_controller.h"

namespace {

using G = FrameSnapGeometry;

const QSizeF kCanvas(1000, 500); // 1 px = 0.001 across, 0.002 down

G::Targets canvasOnly()
{
    return G::snapTargets({}, {}, std::nullopt, std::nullopt);
}

TEST(FrameSnap, DistanceZoomAndWhichPairWins)
{
    // Another box whose right edge is at 0.40 and whose left edge is at 0.20.
    const G::Targets t = G::snapTargets({}, {QRectF(0.2, 0.8, 0.2, 0.1)}, std::nullopt, std::nullopt);
    struct Case {
        const char* name;
        QRectF start;
        double dx;
        double zoom;
        std::optional<double> left; // snapped left, none: no vertical guide
    };
    const Case cases[] = {
        {"9 px away snaps", {0.409, 0.3, 0.05, 0.05}, 0.0, 1, 0.40},
        {"11 px away does not", {0.411, 0.3, 0.05, 0.05}, 0.0, 1, std::nullopt},
        {"zoom 2: 4.5 px of canvas is 9 on screen", {0.4045, 0.3, 0.05, 0.05}, 0.0, 2, 0.40},
        {"zoom 2: 6 px of canvas is too far", {0.406, 0.3, 0.05, 0.05}, 0.0, 2, std::nullopt},
        {"the step moves the raw rect first", {0.30, 0.3, 0.05, 0.05}, 0.105, 1, 0.40},
    };
    for (const Case& c : cases) {
        const G::Step s = G::dragMove(c.start, t, kCanvas, c.zoom, c.dx, 0);
        const bool vertical = !s.guides.empty() && s.guides.front().vertical;
        EXPECT_EQ(vertical, c.left.has_value()) << c.name;
        if (c.left)
            EXPECT_NEAR(s.result.x(), *c.left, 1e-12) << c.name;
        else
            EXPECT_NEAR(s.result.x(), c.start.x() + c.dx, 1e-12) << c.name;
        EXPECT_NEAR(s.raw.x(), c.start.x() + c.dx, 1e-12) << c.name << ": the raw rect is never snapped";
    }
    // Left edge 4 px from 0.40, right edge 3 px from 0.55: the right edge wins.
    const G::Targets two = G::snapTargets({}, {QRectF(0.2, 0.8, 0.2, 0.1), QRectF(0.55, 0.8, 0.1, 0.1)}, std::nullopt, std::nullopt);
    EXPECT_NEAR(G::dragMove({0.404, 0.3, 0.143, 0.05}, two, kCanvas, 1, 0, 0).result.x(), 0.407, 1e-12);
    // Equal distances: the first pair found (targets in order, then candidates).
    const auto firstTarget = G::nearestSnap({0.25, 0.5}, {0.3125, 0.4375}, 0.1);
    ASSERT_TRUE(firstTarget);
    EXPECT_EQ(firstTarget->target, 0.3125);
    const auto firstCandidate = G::nearestSnap({0.25, 0.5}, {0.375}, 0.2);
    ASSERT_TRUE(firstCandidate);
    EXPECT_EQ(firstCandidate->delta, 0.125);
    EXPECT_TRUE(G::nearestSnap({0.5}, {0.75}, 0.25)) << "exactly at the distance counts";
    EXPECT_FALSE(G::nearestSnap({0.5}, {0.750001}, 0.25));
    // An item is never its own target, but the item of the other kind with that index is.
    const std::vector<QRectF> texts{{0.1, 0.1, 0.2, 0.1}, {0.5, 0.6, 0.1, 0.1}, {0.7, 0.2, 0.1, 0.1}};
    const std::vector<QRectF> boxes{{0.05, 0.05, 0.1, 0.1}, {0.15, 0.15, 0.1, 0.1}, {0.33, 0.33, 0.1, 0.1}};
    const G::Targets skipText2 = G::snapTargets(texts, boxes, std::nullopt, 2);
    EXPECT_EQ(std::count(skipText2.xs.begin(), skipText2.xs.end(), 0.7), 0);
    EXPECT_EQ(std::count(skipText2.xs.begin(), skipText2.xs.end(), 0.33), 1);
    const G::Targets skipBox2 = G::snapTargets(texts, boxes, 2, std::nullopt);
    EXPECT_EQ(skipBox2.xs.size(), 3u + 3 * 3 + 3 * 2);
    EXPECT_DOUBLE_EQ(skipBox2.xs[3], 0.1) << "canvas first, then texts, then boxes";
}

TEST(FrameSnap, CentreGuidesKeyAndOneClick)
{
    const G::Step centre = G::dragMove({0.296, 0.1, 0.4, 0.3}, canvasOnly(), kCanvas, 1, 0, 0);
    ASSERT_EQ(centre.guides.size(), 1u);
    EXPECT_TRUE(centre.guides[0].vertical && centre.guides[0].middle);
    EXPECT_NEAR(centre.result.x(), 0.3, 1e-12);

    StudioEditorModel model;
    model.frameStudio = true;
    model.boxes = Json::array({{{"x", 0.62}, {"y", 0.15}, {"w", 0.2}, {"h", 0.1}}});
    StudioEditorController controller(std::move(model));
    FrameBoxEditor ed(controller);
    int clicks = 0;
    ed.onGuideClick = [&] { ++clicks; };
    // The centre comes within 1 px of 0.5 and the top within 0.25 px of the other box's
    // bottom (0.25): two guides at once.
    ed.beginDrag({0.299, 0.2505, 0.4, 0.2});
    ed.dragMove(kCanvas, 1, 0, 0, -1, -1);
    EXPECT_EQ(ed.guideKey(), "true0.5000false0.2500");
    EXPECT_EQ(ed.guides().size(), 2u);
    ed.dragMove(kCanvas, 1, 0.0002, 0, -1, -1);
    EXPECT_EQ(clicks, 1) << "the same guides again: no second click";
    ed.dragMove(kCanvas, 1, 0.25, 0.1, -1, -1);
    EXPECT_TRUE(ed.guides().empty());
    EXPECT_EQ(clicks, 1) << "none when they disappear";
    ed.endDrag();
    EXPECT_EQ(ed.guideKey(), "");
    // An update without a begin starts from a zero rectangle at the origin.
    EXPECT_EQ(ed.dragMove(kCanvas, 1, 0.3, 0.3, -1, -1).topLeft(), QPointF(0.3, 0.3));
}

TEST(FrameSnap, MoveAndResizeLimits)
{
    // Far past the right edge the box touches it; the raw position stops at 1.5.
    const G::Step far = G::dragMove({0.5, 0.2, 0.3, 0.2}, canvasOnly(), kCanvas, 1, 5, 0);
    EXPECT_DOUBLE_EQ(far.result.x(), 0.7);
    EXPECT_DOUBLE_EQ(far.raw.x(), 1.5);

    struct Case {
        const char* name;
        QRectF r;
        double dx, dy;
        int sx, sy;
        QRectF want;
    };
    const Case cases[] = {
        {"left edge in", {0.2, 0.2, 0.4, 0.4}, 0.1, 0, -1, 0, {0.3, 0.2, 0.3, 0.4}},
        {"left edge stops 0.08 from the right", {0.2, 0.2, 0.4, 0.4}, 0.5, 0, -1, 0, {0.52, 0.2, 0.08, 0.4}},
        {"left edge stops at 0", {0.2, 0.2, 0.4, 0.4}, -0.5, 0, -1, 0, {0.0, 0.2, 0.6, 0.4}},
        {"right edge stops at 1", {0.2, 0.2, 0.4, 0.4}, 0.9, 0, 1, 0, {0.2, 0.2, 0.8, 0.4}},
        {"right edge keeps 0.08", {0.2, 0.2, 0.4, 0.4}, -0.9, 0, 1, 0, {0.2, 0.2, 0.08, 0.4}},
        {"bottom edge", {0.2, 0.2, 0.4, 0.4}, 0, 0.1, 0, 1, {0.2, 0.2, 0.4, 0.5}},
        {"top edge stops at 0", {0.2, 0.2, 0.4, 0.4}, 0, -0.3, 0, -1, {0.2, 0.0, 0.4, 0.6}},
        {"sx = 0 changes nothing", {0.2, 0.2, 0.4, 0.4}, 0.3, 0.3, 0, 0, {0.2, 0.2, 0.4, 0.4}},
        // Stored items beyond the limits: the moving edge stays put.
        {"narrow item at the left, left edge", {0.01, 0.2, 0.05, 0.4}, -0.01, 0, -1, 0, {0.01, 0.2, 0.05, 0.4}},
        {"item beyond 0.92, right edge", {0.95, 0.2, 0.04, 0.4}, 0.02, 0, 1, 0, {0.95, 0.2, 0.04, 0.4}},
        {"item beyond 0.92, bottom edge", {0.2, 0.95, 0.4, 0.03}, 0, -0.01, 0, 1, {0.2, 0.95, 0.4, 0.03}},
        {"narrow item at the top, top edge", {0.2, 0.02, 0.4, 0.05}, 0, 0.01, 0, -1, {0.2, 0.02, 0.4, 0.05}},
    };
    for (const Case& c : cases) {
        const QRectF got = G::resizeRect(c.r, c.dx, c.dy, c.sx, c.sy);
        EXPECT_NEAR(got.x(), c.want.x(), 1e-12) << c.name;
        EXPECT_NEAR(got.y(), c.want.y(), 1e-12) << c.name;
        EXPECT_NEAR(got.width(), c.want.width(), 1e-12) << c.name;
        EXPECT_NEAR(got.height(), c.want.height(), 1e-12) << c.name;
    }
    // A snapped edge goes through the same limits, with a guide at its target.
    const G::Step edge = G::dragEdge({0.2, 0.2, 0.293, 0.2}, canvasOnly(), 1, 0, kCanvas, 1, 0.003, 0);
    EXPECT_NEAR(edge.result.right(), 0.5, 1e-12);
    ASSERT_EQ(edge.guides.size(), 1u);
    EXPECT_TRUE(edge.guides[0].middle);
}

TEST(FrameSeed, RectAndTextMapsReadBack)
{
    const Json boxes = FrameBoxEditor::boxesFromRects(Json::parse(R"([{"kind":"logo"},{"x":"wide","y":1,"w":null}])"));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(FrameBoxEditor::boxRect(boxes[0]), QRectF(0.25, 0.25, 0.4, 0.4));
    EXPECT_EQ(boxes[0]["kind"], "logo");
    EXPECT_EQ(FrameBoxEditor::boxRect(boxes[1]), QRectF(0.25, 1, 0.4, 0.4)) << "wrong types take the defaults";
    EXPECT_EQ(boxes[1]["kind"], "video");
    EXPECT_EQ(FrameBoxEditor::boxesFromRects(Json("not a list")).size(), 0u);

    struct Colour {
        Json value;
        std::uint32_t want;
    };
    const Colour colours[] = {
        {"#ff0000", 0xFFFF0000u}, {"#80ff0000", 0x80FF0000u}, {" 00ff00 ", 0xFF00FF00u}, {"", 0xFFFFFFFFu},
        {"zz", 0xFFFFFFFFu},      {"#1234567", 0x01234567u},  {12, 0xFFFFFFFFu},        {Json(), 0xFFFFFFFFu},
    };
    for (const Colour& c : colours) {
        const Json t = FrameBoxEditor::textsFromMaps(Json::array({{{"textColor", c.value}}}), 1);
        EXPECT_EQ(t[0]["textColor"].get<std::uint32_t>(), c.want) << c.value.dump();
    }
    const std::pair<Json, const char*> aligns[] = {{"left", "left"}, {"right", "right"}, {"centre", "center"},
                                                   {Json(), "center"}, {3, "center"}};
    for (const auto& [value, want] : aligns)
        EXPECT_EQ(FrameBoxEditor::textsFromMaps(Json::array({{{"textAlign", value}}}), 1)[0]["textAlign"], want)
            << value.dump();

    // Wrong types everywhere: defaults, no throw.
    const Json odd = Json::parse(R"([{"items":"one","fontFamily":7,"sizeFrac":"big","textType":[1],"x":{},
                                      "inTimeMs":"soon","stayMs":true},{},{"items":[1,null,"b"]}])");
    Json texts;
    ASSERT_NO_THROW(texts = FrameBoxEditor::textsFromMaps(odd, 42));
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0]["fontFamily"], "Poppins");
    EXPECT_EQ(texts[0]["sizeFrac"], 0.06);
    EXPECT_EQ(texts[0]["items"], Json::array());
    EXPECT_EQ(texts[0]["textType"], "single");
    EXPECT_EQ(texts[0]["animation"], "slideleft");
    EXPECT_EQ(FrameBoxEditor::textRect(texts[0]), QRectF(0.15, 0.4, 0.6, 0.16));
    EXPECT_EQ(texts[0]["inTimeMs"], 0);
    EXPECT_EQ(texts[0]["staySec"], 3.0);
    EXPECT_EQ(texts[2]["items"], Json::array({"1", "null", "b"}));
    // Two texts of one opening share the stamp and differ in the trailing number.
    EXPECT_EQ(texts[0]["id"], "ftx_42_0");
    EXPECT_EQ(texts[1]["id"], "ftx_42_1");
}

} // namespace
