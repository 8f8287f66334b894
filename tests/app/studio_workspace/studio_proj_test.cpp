// The viewport's projection and its camera commands.
#include <gtest/gtest.h>

#include "app/screens/live_studio_workspace/studio_proj.h"
#include "app/screens/live_studio_workspace/studio_workspace_model.h"

#include <cmath>
#include <numbers>

namespace {

using Json = nlohmann::ordered_json;

StudioWorkspaceModel studioOfRadius(double r)
{
    StudioWorkspaceModel m;
    // A cube of half side a has a bounding radius of a·√3.
    const double a = r / std::sqrt(3.0);
    m.asset = {{"bounds", {{"min", {-a, 0.0, -a}}, {"max", {a, 2 * a, a}}}}, {"slots", Json::array()}};
    m.goal.distance = 10;
    m.cur = m.goal;
    return m;
}

} // namespace

TEST(StudioProj, ProjectsRaysAndPlaneHitsAsTheViewportNeeds)
{
    const StudioProj p({0, 0, 0}, {0, 0, -5}, QSizeF(1600, 900), 45);
    EXPECT_FALSE(p.project({0, 0, -0.04}));
    const auto centre = p.project({0, 0, -0.05});
    ASSERT_TRUE(centre);
    EXPECT_NEAR(centre->x(), 800, 1e-6);
    EXPECT_NEAR(centre->y(), 450, 1e-6);

    // ray is the inverse of project for points in front.
    const StudioVec3 pt{1.2, -0.4, -3.0};
    const auto s = p.project(pt);
    const StudioVec3 dir = p.ray(*s);
    const StudioVec3 want = StudioVec::norm(StudioVec::sub(pt, p.eye()));
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(dir[i], want[i], 1e-9);

    // Looking straight down still has finite right and up vectors.
    const StudioProj down({0, 10, 0}, {0, 0, 0}, QSizeF(100, 100), 45);
    for (double v : {down.right()[0], down.right()[2], down.up()[0], down.up()[2]})
        EXPECT_TRUE(std::isfinite(v));
    EXPECT_TRUE(down.hitY(QPointF(50, 50), 0));

    // Field of view limits and a zero-high viewport.
    EXPECT_DOUBLE_EQ(StudioProj({0, 0, 1}, {0, 0, 0}, QSizeF(10, 10), 2).tanHalfFov(), std::tan(5 * std::numbers::pi / 360));
    EXPECT_DOUBLE_EQ(StudioProj({0, 0, 1}, {0, 0, 0}, QSizeF(10, 10), 170).tanHalfFov(), std::tan(150 * std::numbers::pi / 360));
    EXPECT_DOUBLE_EQ(StudioProj({0, 0, 1}, {0, 0, 0}, QSizeF(320, 0), 45).aspect(), 320);

    // hitY: a ray pointing up with the plane below gives nothing, as does a level ray.
    const StudioProj level({0, 1, 5}, {0, 1, 0}, QSizeF(100, 100), 45);
    EXPECT_FALSE(level.hitY(QPointF(50, 10), 0));
    EXPECT_FALSE(level.hitY(QPointF(50, 50), 0));
    const auto floor = level.hitY(QPointF(50, 90), 0);
    ASSERT_TRUE(floor);
    EXPECT_NEAR((*floor)[1], 0, 1e-9);
    EXPECT_NEAR(level.unitsPerPx(10), 10 * 2 * level.tanHalfFov() / 100, 1e-12);
}

TEST(StudioProj, CameraCommandsAimFrameAndZoom)
{
    StudioWorkspaceModel m = studioOfRadius(3);
    m.goal.yaw = 0.7;
    m.viewPreset("top");
    EXPECT_NEAR(m.goal.distance, 6.6, 1e-9);
    EXPECT_DOUBLE_EQ(m.goal.pitch, 1.45);
    EXPECT_DOUBLE_EQ(m.goal.yaw, 0.7);
    EXPECT_NEAR(m.goal.target[1], m.sphere().centre[1], 1e-9);

    // Without presenters the presenter preset changes nothing.
    const StudioCam before = m.goal;
    m.viewPreset("presenter");
    EXPECT_TRUE(m.goal.near(before));

    m = studioOfRadius(40);
    for (int i = 0; i < 5; ++i)
        m.zoom(0.8);
    EXPECT_NEAR(m.goal.distance, 3.2768, 1e-9);

    m.asset["slots"] = Json::array({{{"id", "anchor_1"}, {"type", "anchor"}, {"pos", {1.0, 0.0, 2.0}}, {"height", 2.0}}});
    m.sel = StudioWorkspaceModel::Sel::Slot;
    m.selId = "anchor_1";
    m.focusSelected();
    EXPECT_NEAR(m.goal.distance, 4.8, 1e-9);
    EXPECT_NEAR(m.goal.target[1], 1.2, 1e-9);

    // F with a view selected frames the whole studio instead.
    m.sel = StudioWorkspaceModel::Sel::View;
    m.focusSelected();
    StudioWorkspaceModel framed = studioOfRadius(40);
    framed.goal = m.goal;
    framed.frameAll();
    EXPECT_TRUE(m.goal.near(framed.goal));
    EXPECT_FALSE(std::abs(m.goal.distance - 4.8) < 1e-6);
}
