// The Look tab and the model's objects: themes over the glow groups, glow rows, the whole
// studio levels, the rendering settings and the window's quality; the objects list, an
// object's override made on its first change, visibility, labels and the floor.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>

#include "app/screens/live_studio_workspace/studio_look_panel.h"
#include "app/screens/live_studio_workspace/studio_num.h"
#include "app/screens/live_studio_workspace/studio_objects_panel.h"
#include "app/widgets/desk/zq_segmented.h"
#include "app/widgets/desk/zq_switch.h"
#include "studio_workspace_fixture.h"
#include "support/real_input.h"

namespace {

using Sel = StudioWorkspaceModel::Sel;
using Tab = LiveStudioWorkspace::Tab;

// Opens the workspace on the Look tab with three known objects. The names are written straight
// into the model, not through edit(), so a test starts with nothing to undo; they are set before
// the tab is chosen so that it is built with them.
class StudioLookTest : public StudioWorkspaceFixture {
protected:
    void SetUp() override
    {
        open();
        ws()->model().asset["objectNames"] = Json::array({"Desk", "Ground", "Wall"});
        ws()->setTab(Tab::Look);
    }
    // Makes n groups named G0, G1 and so on, with strengths 1.0, 2.0 and up, so that a strength
    // tells which group it belongs to. Advancing the clock afterwards keeps the test's next change
    // from joining this edit as one undo step.
    void withGroups(int n)
    {
        ws()->edit([this, n] {
            Json groups = Json::array();
            for (int i = 0; i < n; ++i)
                groups.push_back({{"name", "G" + std::to_string(i)}, {"strength", 1.0 + i}});
            ws()->asset()["groups"] = groups;
        });
        clock.advance(1000);
    }
    // Visibility is asked relative to the workspace, so a label hidden by itself or by a parent
    // inside the workspace does not count, whatever the state of the window around it.
    bool hasText(const QString& text)
    {
        for (auto* l : ws()->findChildren<QLabel*>())
            if (l->text() == text && l->isVisibleTo(ws()))
                return true;
        return false;
    }
    // Typed into the number's field and taken with Return, as a user does.
    void type(StudioNum* n, const QString& text) { testsupport::typeAndReturn(n->lineEdit(), text); }
    QWidget* objectRow(const QString& name) { return ws()->findChild<QWidget*>("objectRow_" + name); }
    // Finds an object's override by name, or returns null. It searches with find on a const
    // reference, so looking never creates an empty "objects" entry, which some tests check is
    // absent. The pointer leads into the asset and must be fetched again after an edit.
    const Json* override(const char* name)
    {
        const Json& asset = ws()->asset();
        const auto list = asset.find("objects");
        if (list != asset.end() && list->is_array())
            for (const Json& o : *list)
                if (o.value("name", std::string()) == name)
                    return &o;
        return nullptr;
    }
};

} // namespace

TEST_F(StudioLookTest, ThemesColourTheGroupsInTurnAsOneUndoStep)
{
    EXPECT_FALSE(hasText("GLOWS")) << "a studio without groups has no glow rows";
    // Makes sure the undo state seen after the click comes from the theme and not from the setup.
    ASSERT_FALSE(ws()->canUndo());
    testsupport::clickOn(ws()->findChild<QPushButton*>("theme_Gold"));
    EXPECT_TRUE(ws()->canUndo()) << "a theme without groups is still a step";
    EXPECT_TRUE(ws()->isDirty());

    withGroups(4);
    EXPECT_TRUE(hasText("GLOWS"));
    testsupport::clickOn(ws()->findChild<QPushButton*>("theme_Red breaking"));
    // The theme has three colours for four groups, so the fourth group starts over with the first
    // colour.
    const std::vector<std::uint32_t> want = {0xFFFF2D2D, 0xFFFFFFFF, 0xFFFF8A00, 0xFFFF2D2D};
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(ws()->asset()["groups"][i]["color"], want[i]) << i;
        EXPECT_EQ(ws()->asset()["groups"][i]["strength"], 1.0 + double(i)) << "only colours change";
    }
    // One undo must take the colour off all four groups. Groups coloured in separate steps would
    // leave some of them still coloured here.
    ws()->undoStep();
    for (const Json& g : ws()->asset()["groups"])
        EXPECT_FALSE(g.contains("color"));
}

TEST_F(StudioLookTest, GlowNamesAreTrimmedAndStrengthsOfTwoGroupsAreStepsOfTheirOwn)
{
    withGroups(2);
    EXPECT_TRUE(hasText("G0")) << "Simple mode shows names as text";
    EXPECT_FALSE(ws()->findChild<QWidget*>("glowRow_0")->findChild<QLineEdit*>("glowName"));
    advanced();
    // Looked up after advanced(), because the name field exists in that mode and not in the Simple
    // one checked above.
    auto* row0 = ws()->findChild<QWidget*>("glowRow_0");
    auto* name = row0->findChild<QLineEdit*>("glowName");
    ASSERT_TRUE(name);
    testsupport::typeAndReturn(name, "  Logo  ");
    EXPECT_EQ(ws()->asset()["groups"][0]["name"], "Logo");

    // Separates the rename from the strength changes that follow, which would otherwise be close
    // enough in time to merge.
    clock.advance(1000);
    // Finds the field anew on each call, so no pointer is kept across a change or an undo that may
    // rebuild the rows.
    auto strengthOf = [this](int i) { return ws()->findChild<QWidget*>(QStringLiteral("glowRow_%1").arg(i))->findChild<StudioNum*>(); };
    type(strengthOf(0), "2.5");
    // The clock does not move between these two entries, so it is the different group, not the
    // time passed, that must make them two undo steps.
    type(strengthOf(1), "9");
    EXPECT_EQ(ws()->asset()["groups"][1]["strength"], 5.0) << "clamped to 0..5";
    ws()->undoStep();
    EXPECT_EQ(ws()->asset()["groups"][0]["strength"], 2.5) << "another group's name is another step";
    // Undo returns the second group to the 2.0 that withGroups gave it, shown with one decimal,
    // while the first keeps its 2.5.
    EXPECT_EQ(strengthOf(1)->text(), "2.0");
}

TEST_F(StudioLookTest, MissingSettingsShowDefaultsAndAreWrittenOnlyWhenChanged)
{
    advanced();
    struct Row {
        QString label;
        int nth;
        QString shown;
    };
    // None of these settings was written by the test, so the numbers shown are the panel's
    // defaults. The check after the loop makes sure that showing a default does not store it.
    for (const Row& r : std::vector<Row>{{"Exposure", 0, "0.00"}, {"Base light", 0, "0.75"}, {"Light from", 0, "35"},
                                         {"Light height", 0, "50"}, {"Reflection", 0, "0.35"}, {"Softness", 0, "0.25"},
                                         {"Bloom amount", 0, "0.60"}, {"Bloom from", 0, "0.75"}, {"Vignette", 0, "0.12"},
                                         {"Brightness", 0, "0.55"}, {"Glow strength", 0, "1.00"}}) {
        auto* n = inRow<StudioNum>(r.label, r.nth);
        ASSERT_TRUE(n) << r.label.toStdString();
        EXPECT_EQ(n->text(), r.shown) << r.label.toStdString();
    }
    EXPECT_FALSE(ws()->asset().contains("exposure"));
    // The "Reflection" row carries both a number and a switch, so the type passed to inRow decides
    // which of the two is returned.
    auto* reflectionOn = inRow<ZqSwitch>("Reflection");
    ASSERT_TRUE(reflectionOn);
    EXPECT_TRUE(reflectionOn->value());
    testsupport::clickOn(reflectionOn);
    // Switching off writes the one value that changed. Storing the default 0.35 beside it would
    // fix a value the user never chose.
    EXPECT_EQ(ws()->asset()["reflection"], Json({{"on", false}}));
    EXPECT_EQ(inRow<QComboBox>("Lighting")->currentText(), "Studio light");

    ws()->edit([this] { ws()->asset()["lighting"] = "sunny"; });
    EXPECT_EQ(inRow<QComboBox>("Lighting")->currentIndex(), -1) << "an unknown value shows nothing";
}

TEST_F(StudioLookTest, ABrightnessDragIsOneUndoStep)
{
    ws()->edit([this] { ws()->asset()["ambient"] = 0.4; });
    // Without this pause the drag could merge with the edit that set 0.4, and the undo below would
    // go back past it.
    clock.advance(1000);
    auto* slider = inRow<QSlider>("Brightness");
    ASSERT_TRUE(slider);
    // The handle dragged through these places to the end, the clock running between moves.
    testsupport::dragSliderThrough(slider, {100, 400, 800, 1000}, [this] { clock.advance(200); });
    EXPECT_DOUBLE_EQ(ws()->asset()["ambient"].get<double>(), 2.0);
    ws()->undoStep();
    EXPECT_DOUBLE_EQ(ws()->asset()["ambient"].get<double>(), 0.4);
}

TEST_F(StudioLookTest, FloorAndQualityChoicesWriteTheirOwnMaps)
{
    advanced();
    // Picks an entry by its text, so the test does not depend on the order of the list. The combo
    // box is looked up on each call because the previous pick may have rebuilt the row. A failed
    // ASSERT leaves just this lambda, and the test goes on.
    auto pick = [this](const char* label, const QString& item) {
        auto* combo = inRow<QComboBox>(label);
        ASSERT_TRUE(combo);
        const int i = combo->findText(item);
        ASSERT_GE(i, 0) << item.toStdString();
        ASSERT_TRUE(testsupport::pickComboItem(combo, i)) << item.toStdString();
    };
    pick("Floor", "None");
    EXPECT_EQ(ws()->asset()["floor"], "none");
    pick("Floor", "Automatic");
    // Automatic is stored as an empty string, distinct from "none", which means no floor at all.
    EXPECT_EQ(ws()->asset()["floor"], "");

    // A copy, not a reference, so that the comparison after the pick can notice any change to the
    // studio.
    const Json before = ws()->asset();
    pick("Quality", "High");
    EXPECT_EQ(ws()->inst()["quality"], 2);
    EXPECT_EQ(ws()->asset(), before) << "quality belongs to the window, not the studio";
    // The window's own settings share the undo history with the studio: quality returns from 2 to
    // 1.
    ws()->undoStep();
    EXPECT_EQ(ws()->inst()["quality"], 1);
}

TEST_F(StudioLookTest, SimpleModeShowsThemesGlowsAndTheWholeStudioOnly)
{
    withGroups(1);
    for (const char* shown : {"THEME", "GLOWS", "WHOLE STUDIO", "Brightness", "Glow strength"})
        EXPECT_TRUE(hasText(shown)) << shown;
    for (const char* hiddenRow : {"MORE", "Lighting", "Quality", "OBJECTS"})
        EXPECT_FALSE(hasText(hiddenRow)) << hiddenRow;
    EXPECT_FALSE(objectRow("Desk"));
    // The object list is hidden in Simple mode, so the selection is made directly, as a pick
    // outside the list would do it.
    ws()->select(Sel::Object, "Desk");
    EXPECT_TRUE(hasText("Shine")) << "a selected object's properties show in Simple mode too";
    EXPECT_FALSE(hasText("Use as floor"));
}

TEST_F(StudioLookTest, AnObjectGetsItsOverrideOnlyWhenAValueChanges)
{
    ws()->select(Sel::Object, "Desk");
    EXPECT_EQ(inRow<StudioNum>("Shine")->text(), "0.50");
    EXPECT_EQ(inRow<StudioNum>("Glow")->text(), "1.00");
    EXPECT_FALSE(buttonNamed("Original"));
    // Showing the default shine and glow must not create an override, or merely selecting an
    // object would change the studio.
    EXPECT_FALSE(ws()->asset().contains("objects"));

    type(inRow<StudioNum>("Shine"), "0.8");
    ASSERT_TRUE(override("Desk"));
    // Shine is stored the other way round, as roughness: 1 - 0.8 = 0.2.
    EXPECT_NEAR((*override("Desk"))["rough"].get<double>(), 0.2, 1e-9);
    EXPECT_EQ(override("Desk")->size(), 2u) << "the override holds its name and the changed value";

    // Adds a colour beside the stored roughness. The "Original" button was absent before and is
    // expected now that there is a colour to drop.
    ws()->edit([this] { ws()->asset()["objects"][0]["color"] = 0xFF112233u; });
    ASSERT_TRUE(hasText("Colour"));
    QPushButton* original = buttonNamed("Original");
    ASSERT_TRUE(original);
    testsupport::clickOn(original);
    EXPECT_FALSE(override("Desk")->contains("color"));
    EXPECT_TRUE(override("Desk")->contains("rough")) << "Original drops the colour only";
}

TEST_F(StudioLookTest, HidingFromTheListDimsTheRowAndTurnsVisibleOff)
{
    advanced();
    testsupport::clickOn(ws()->findChild<QToolButton*>("eye_Wall"));
    EXPECT_EQ(ws()->asset()["hidden"], Json::array({"Wall"}));
    // Fetched after the click, since hiding may rebuild the list and leave an earlier pointer
    // dangling.
    auto* eye = ws()->findChild<QToolButton*>("eye_Wall");
    ASSERT_TRUE(objectRow("Wall")) << "a hidden object keeps its row";
    EXPECT_EQ(eye->toolTip(), "Show");
    EXPECT_EQ(ws()->findChild<QToolButton*>("eye_Desk")->toolTip(), "Hide");

    // Two names in this order show that the switch takes out "Wall" alone. Hiding it again then
    // puts it after "Desk" instead of back in its old place.
    ws()->edit([this] { ws()->asset()["hidden"] = Json::array({"Wall", "Desk"}); });
    ws()->select(Sel::Object, "Wall");
    auto* visible = inRow<ZqSwitch>("Visible");
    ASSERT_TRUE(visible);
    EXPECT_FALSE(visible->value());
    testsupport::clickOn(visible);
    EXPECT_EQ(ws()->asset()["hidden"], Json::array({"Desk"}));
    testsupport::clickOn(ws()->findChild<QToolButton*>("eye_Wall"));
    EXPECT_EQ(ws()->asset()["hidden"], Json::array({"Desk", "Wall"})) << "hiding appends at the end";
}

TEST_F(StudioLookTest, TheFloorObjectReadsFloorUntilItHasALabel)
{
    // The scripted preview reports "Ground" as the floor it found; this is what an automatic floor
    // refers to in the cases below.
    previewFake.script("studioStatus", {Answer::of(std::string(R"({"state":"ready","floor":"Ground","floorY":0})"))});
    // Moves the clock on so that the status is asked for, then waits until the model has taken the
    // answer. The cases would otherwise run with no known floor.
    clock.advance(500);
    ASSERT_TRUE(testsupport::waitUntil([&] { return ws()->model().floorObject == "Ground"; }));
    advanced();
    struct Case {
        Json floor;
        Json labels;
        std::vector<QString> rows;
    };
    // An empty floor follows the preview, so "Ground" reads "Floor". "none" leaves each object its
    // own name, and choosing "Desk" moves the word there. A label beats it, giving "Stage", while
    // a label of spaces counts as no label, so "Wall" stays.
    for (const Case& k : std::vector<Case>{
             {"", Json::object(), {"Desk", "Floor", "Wall"}},
             {"none", Json::object(), {"Desk", "Ground", "Wall"}},
             {"Desk", Json::object(), {"Floor", "Ground", "Wall"}},
             {"", Json{{"Ground", "Stage"}, {"Wall", "  "}}, {"Desk", "Stage", "Wall"}},
         }) {
        ws()->edit([&] {
            ws()->asset()["floor"] = k.floor;
            ws()->asset()["labels"] = k.labels;
        });
        std::vector<QString> shown;
        for (const char* n : {"Desk", "Ground", "Wall"})
            for (auto* l : objectRow(n)->findChildren<QLabel*>())
                if (l->text() != "category")
                    shown.push_back(l->text());
        EXPECT_EQ(shown, k.rows) << k.floor.dump() << k.labels.dump();
    }

    ws()->edit([this] { ws()->asset()["labels"] = Json::object(); });
    ws()->select(Sel::Object, "Wall");
    QPushButton* useAsFloor = buttonNamed("Use as floor");
    ASSERT_TRUE(useAsFloor);
    testsupport::clickOn(useAsFloor);
    EXPECT_EQ(ws()->asset()["floor"], "Wall");
    EXPECT_EQ(ws()->model().label("Wall"), "Floor");
    auto* name = inRow<QLineEdit>("Name");
    ASSERT_TRUE(name);
    // Clearing the name stores an empty label instead of removing the entry. An empty label is
    // ignored when read, so the object shows "Floor" again because it is the chosen floor.
    testsupport::typeAndReturn(name, QString());
    EXPECT_EQ(ws()->asset()["labels"]["Wall"], "") << "a cleared name is stored empty";
    EXPECT_EQ(ws()->model().label("Wall"), "Floor");
}

TEST_F(StudioLookTest, MakeThisAScreenUsesThePickedPointOrTheView)
{
    ws()->select(Sel::Object, "Desk");
    // Stands for the point where the user hit the object; the new slot takes it over as its mark.
    ws()->model().objectHit = StudioVec3{1, 0.8, 0.5};
    ws()->look().objects().makeScreen("Desk");
    EXPECT_EQ(ws()->tab(), Tab::People);
    const Json made = ws()->asset()["slots"].back();
    EXPECT_EQ(made["object"], "Desk");
    EXPECT_EQ(made["mark"], Json::array({1.0, 0.8, 0.5}));

    // Making a screen switched to the People tab, so the test goes back before the second object.
    ws()->setTab(Tab::Look);
    ws()->select(Sel::Object, "Wall");
    ws()->look().objects().makeScreen("Wall");
    // "Wall" was selected without a picked point, and the one from "Desk" must not carry over. The
    // mark falls back to the point the goal camera looks at.
    EXPECT_EQ(ws()->asset()["slots"].back()["mark"], StudioCam::toJson(ws()->model().goal.target));
}
