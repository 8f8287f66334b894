// The Lights tab: presets around the presenter, the light circle, and a light id that a
// new light takes over.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <cmath>
#include <numbers>

#include "app/screens/live_studio_workspace/studio_lights_panel.h"
#include "app/screens/live_studio_workspace/studio_timeline.h"
#include "studio_workspace_fixture.h"

namespace {

using Sel = StudioWorkspaceModel::Sel;

// Opens the workspace on its Lights tab before each test. list() looks the array up again on each
// call, which matters because edits and undo can replace the data a kept reference points to.
class StudioLightsTest : public StudioWorkspaceFixture {
protected:
    void SetUp() override
    {
        open();
        ws()->setTab(LiveStudioWorkspace::Tab::Lights);
    }
    StudioLightsPanel& lights() { return ws()->lights(); }
    Json& list() { return ws()->asset()["lights"]; }
};

} // namespace

TEST_F(StudioLightsTest, PresetsStandAroundThePresenterAtItsHeight)
{
    // The presenter at the origin faces the start view ("wide", on +z).
    struct Case {
        const char* preset;
        std::vector<std::pair<const char*, double>> lights;  // name, angle
    };
    const Case cases[] = {
        {"soft", {{"Front", 0}}},
        {"studio", {{"Key", 35}, {"Fill", -40}, {"Back", 180}}},
        {"side", {{"Side", 90}, {"Back", 200}}},
        {"neon", {{"Blue", 100}, {"Pink", -100}}},
        {"none", {}},
    };
    for (const auto& c : cases) {
        // The presets run one after another on the same workspace, so the size check below also
        // shows that a preset replaces the previous lights instead of adding to them, and that ids
        // start again at light_1.
        lights().applyPreset(c.preset);
        ASSERT_EQ(list().size(), c.lights.size()) << c.preset;
        for (std::size_t i = 0; i < c.lights.size(); ++i) {
            const Json& l = list()[i];
            EXPECT_EQ(l["id"], "light_" + std::to_string(i + 1)) << c.preset;
            EXPECT_EQ(l["name"], c.lights[i].first) << c.preset;
            // Angles are measured from +z towards +x, which is why x comes first in the atan2
            // below. A light at 90 degrees therefore stands on +x.
            const double x = l["pos"][0].get<double>(), z = l["pos"][2].get<double>();
            EXPECT_NEAR(std::hypot(x, z), 2.8, 1e-9) << c.preset;
            const double angle = std::atan2(x, z) * 180 / std::numbers::pi;
            // remainder folds an angle into -180 to 180, so 200 becomes -160, the form atan2
            // gives. The difference is folded once more below, because 180 and -180 are the same
            // direction.
            const double want = std::remainder(c.lights[i].second, 360.0);
            EXPECT_NEAR(std::remainder(angle - want, 360.0), 0, 1e-6) << c.preset << " " << c.lights[i].first;
            // The range is three times the distance to the presenter: 3 * 2.8 = 8.4.
            EXPECT_NEAR(l["range"].get<double>(), 8.4, 1e-9);
            EXPECT_EQ(l["aim"], "anchor_1");
        }
        // A preset leaves one of its lights selected. "none" leaves nothing to select, so the
        // selection must be cleared too.
        EXPECT_EQ(ws()->model().sel, c.lights.empty() ? Sel::None : Sel::Light) << c.preset;
    }
}

TEST_F(StudioLightsTest, ANewLightUnderAnOldIdStartsWithoutItsKeys)
{
    lights().applyPreset("soft");
    ws()->model().playhead = 1;
    // The key is stored in the motion under the light's id, apart from the light itself. That is
    // why it can outlive the light and meet a new one with the same id.
    ws()->timeline().addKey("light_1");
    ASSERT_EQ(ws()->asset()["motions"][0]["lights"]["light_1"].size(), 1u);
    ws()->select(Sel::Light, "light_1");
    ws()->deleteSelected();
    EXPECT_EQ(ws()->asset()["motions"][0]["lights"]["light_1"].size(), 1u) << "removing a light keeps its keys";
    // This preset creates light_1 afresh. Keys left from the deleted light would move the new one,
    // so they go in the same edit, and a single undo brings them back.
    lights().applyPreset("studio");
    EXPECT_FALSE(ws()->asset()["motions"][0]["lights"].contains("light_1"));
    ws()->undoStep();
    EXPECT_EQ(ws()->asset()["motions"][0]["lights"]["light_1"].size(), 1u) << "one undo brings the keys back";
}

TEST_F(StudioLightsTest, WithoutAPresenterPresetsGoAroundTheCentreAndTheCircleHides)
{
    // Emptying the slots takes the presenter away, leaving presets with nobody to aim at.
    ws()->edit([this] { ws()->asset()["slots"] = Json::array(); });
    lights().applyPreset("soft");
    EXPECT_EQ(list()[0]["aim"], "centre");
    // The light's height is still worked out from the floor: 1.2 * 1.75 = 2.1 above it.
    EXPECT_NEAR(list()[0]["pos"][1].get<double>(), ws()->model().floorY + 1.2 * 1.75, 1e-9);
    testsupport::spin(5);
    EXPECT_FALSE(ws()->findChild<QWidget*>("lightCircle"));
}

TEST_F(StudioLightsTest, TheCircleTurnsALightAroundThePresenterAtLeastOneMetreAway)
{
    ws()->edit([this] { list() = Json::array({{{"id", "light_1"}, {"pos", {0, 3, 0}}}}); });
    EXPECT_EQ(lights().toCircle({0, 3, 0}), QPointF(95, 95)) << "a light straight above is at the centre";
    ws()->select(Sel::Light, "light_1");
    // One metre from the presenter is drawn 76 from the circle's centre, as the last check shows,
    // so a press at 50 asks for a place that is too near. The light is put at 1.0 m in the pressed
    // direction, and its height of 3 stays.
    lights().circlePress({95 + 50, 95});  // toward the presenter's right
    const Json pos = list()[0]["pos"];
    EXPECT_NEAR(std::hypot(pos[0].get<double>(), pos[2].get<double>()), 1.0, 1e-9);
    EXPECT_EQ(pos[1], 3.0);
    EXPECT_NEAR(lights().toCircle(StudioCam::vec3(pos)).x(), 95 + 76, 1e-9);
}

// A pick in the light's "More" group adds a row (a spot's width) and builds the panel
// anew, at the place the user had scrolled it to, not back at its top.
TEST_F(StudioLightsTest, APickInTheMoreGroupKeepsThePanelScrolledWhereItWas)
{
    // The window is made low so that the panel's content cannot fit and there is something to
    // scroll.
    nav.resize(1280, 520);
    lights().applyPreset("soft");
    advanced();
    QComboBox* type = nullptr;
    // Looked up repeatedly until it exists, since switching to the advanced view has to put the
    // row there first.
    ASSERT_TRUE(testsupport::waitUntil([&] { return (type = inRow<QComboBox>(QStringLiteral("Type"))) != nullptr; }));
    auto* panel = ws()->findChild<QScrollArea*>(QStringLiteral("studioPanel"));
    ASSERT_TRUE(panel);
    QScrollBar* bar = panel->verticalScrollBar();
    ASSERT_TRUE(testsupport::waitUntil([&] { return bar->maximum() > 40; })) << "the panel scrolls at this height";
    bar->setValue(bar->maximum());
    const int scrolled = bar->value();
    // Taken before the pick, so that the wait below can tell the newly built panel from the old
    // one. Checking the scroll position too early would pass on the old content.
    const int builds = ws()->panelBuilds();
    type->setFocus();
    QTest::keyClick(type, Qt::Key_Down);
    ASSERT_TRUE(testsupport::waitUntil([&] { return ws()->panelBuilds() > builds && inRow<QWidget>(QStringLiteral("Spot width")); }))
        << "Spot adds its width";
    EXPECT_EQ(ws()->asset()["lights"][0]["type"], 1);
    // The position is polled because it may be restored some time after the rows appear. The
    // scroll area found earlier is still used here, so it has to survive the rebuild of its
    // content.
    EXPECT_TRUE(testsupport::waitUntil([&] { return panel->verticalScrollBar()->value() == scrolled; }, 2000))
        << "at " << panel->verticalScrollBar()->value() << ", scrolled to " << scrolled;
    // Another tab starts at its top.
    ws()->setTab(LiveStudioWorkspace::Tab::Camera);
    EXPECT_TRUE(testsupport::waitUntil([&] { return panel->verticalScrollBar()->value() == 0; }, 2000));
}
