// The People tab: slot rows and their pictures, presenter and screen properties, deleting
// a slot with the lights that aim at it, and making an object a screen.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "app/screens/live_studio_workspace/studio_num.h"
#include "app/screens/live_studio_workspace/studio_people_panel.h"
#include "app/widgets/desk/zq_segmented.h"
#include "studio_workspace_fixture.h"
#include "support/real_input.h"

namespace {

using Sel = StudioWorkspaceModel::Sel;
using Tab = LiveStudioWorkspace::Tab;

// Works the People tab as a user would and reads the result back from the workspace's JSON. Each
// test starts with an open workspace on that tab, changes slots through edit(), typed text,
// drop-down choices or calls on the panel, and then compares asset(), which holds slots, lights
// and labels, and inst(), which binds slots to windows. Choices can rebuild the panel, so rows are
// looked up again after a change instead of keeping old pointers.
class StudioPeopleTest : public StudioWorkspaceFixture {
protected:
    void SetUp() override
    {
        open();
        ws()->setTab(Tab::People);
    }
    StudioPeoplePanel& people() { return ws()->people(); }
    // Types a value into a number field as a user does: select what is there, type, Enter.
    static void typeInto(StudioNum* field, const char* text)
    {
        QLineEdit* edit = field->lineEdit();
        edit->setFocus();
        // Selecting everything first makes the typed text replace the old value instead of being
        // added to it.
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, QString::fromLatin1(text));
        QTest::keyClick(edit, Qt::Key_Return);
    }
    // Returns the live entry, so assigning through it inside edit() changes the studio itself.
    // Fetch it again after slots are added, removed or undone, since the old reference may no
    // longer be valid.
    Json& slot(const char* id)
    {
        for (Json& s : ws()->asset()["slots"])
            if (s["id"] == id)
                return s;
        // An unknown id gives a null value, so a comparison in a test fails instead of the lookup
        // crashing.
        static Json none;
        return none;
    }
};

} // namespace

TEST_F(StudioPeopleTest, ListEntriesOfCropAndPositionAreReadWholeAndWrittenWhole)
{
    ws()->edit([this] {
        // Both lists are too short on purpose: crop needs four entries and pos needs three.
        slot("anchor_1")["crop"] = {0.1, 0.2};
        slot("anchor_1")["pos"] = {1, 2};
    });
    // Simple mode does not show the Z row, so the test has to switch before looking for it.
    advanced();
    ws()->select(Sel::Slot, "anchor_1");
    StudioNum* top = inRow<StudioNum>("Crop top");
    ASSERT_TRUE(top);
    EXPECT_EQ(top->text(), "0.00") << "a crop that is not four entries reads as zeros";
    typeInto(top, "0.7");
    // The typed 0.7 is held to 0.45 and stored at index 1, the top. The other three entries are
    // written as zeros, so the stored list is whole again.
    EXPECT_EQ(slot("anchor_1")["crop"], Json::array({0.0, 0.45, 0.0, 0.0}));

    StudioNum* z = inRow<StudioNum>("Z");
    ASSERT_TRUE(z);
    typeInto(z, "3");
    // The old 1 and 2 are not merged in: a position of two entries reads as zeros, so only the
    // typed Z is left.
    EXPECT_EQ(slot("anchor_1")["pos"], Json::array({0.0, 0.0, 3.0}));
}

TEST_F(StudioPeopleTest, TurnShowsOnlyWhileNotFacingTheCameraAndSimpleModeHasNoMore)
{
    ws()->select(Sel::Slot, "anchor_1");
    EXPECT_FALSE(inRow<StudioNum>("Turn"));
    EXPECT_FALSE(inRow<StudioNum>("Z")) << "Simple mode has no More group";
    ws()->edit([this] { slot("anchor_1")["faceCam"] = false; });
    // The row appears only after the event loop has run, because the panel follows the edit later.
    testsupport::spin(5);
    ASSERT_TRUE(inRow<StudioNum>("Turn"));
    EXPECT_EQ(inRow<StudioNum>("Turn")->text(), "0.00");
}

TEST_F(StudioPeopleTest, DeletingAPresenterReaimsItsLightsInOneUndoStep)
{
    ws()->edit([this] {
        // Two lights aim at the same presenter, so re-aiming only the first one found would fail
        // the test.
        ws()->asset()["lights"] = Json::array({{{"id", "light_1"}, {"aim", "anchor_1"}, {"pos", {1, 2, 1}}},
                                               {{"id", "light_2"}, {"aim", "anchor_1"}, {"pos", {-1, 2, 1}}}});
    });
    people().deleteSlot("anchor_1");
    EXPECT_EQ(ws()->asset()["lights"][0]["aim"], "centre");
    EXPECT_EQ(ws()->asset()["lights"][1]["aim"], "centre");
    EXPECT_FALSE(ws()->inst()["slots"].contains("anchor_1"));
    // A single undo has to bring back the slot, its binding to window 5 and the aims of the lights
    // together.
    ws()->undoStep();
    EXPECT_EQ(slot("anchor_1")["type"], "anchor");
    EXPECT_EQ(ws()->inst()["slots"]["anchor_1"], 5);
    EXPECT_EQ(ws()->asset()["lights"][1]["aim"], "anchor_1");
}

TEST_F(StudioPeopleTest, PicturesBindBoxesAndListRowsNameTheirBox)
{
    EXPECT_EQ(people().sourceLabel("screen_1"), "Camera 1") << "the label before \" · \"";
    ws()->select(Sel::Slot, "screen_1");
    auto* picture = inRow<QComboBox>("Picture");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->currentText(), "Camera 1");
    ASSERT_TRUE(testsupport::pickComboItem(picture, 0));  // "None", clicked in the open list
    // Choosing "None" removes the key from the bindings; no empty value is stored for it.
    EXPECT_FALSE(ws()->inst()["slots"].contains("screen_1"));
    // The panel was built anew after the choice; the drop-down that made it is gone only
    // once its own signal is over, and the new one shows the choice.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(inRow<QComboBox>("Picture"));
    EXPECT_EQ(inRow<QComboBox>("Picture")->currentText(), "None");
    ASSERT_TRUE(testsupport::pickComboItem(inRow<QComboBox>("Picture"), 2));  // "Guest"
    EXPECT_EQ(ws()->inst()["slots"]["screen_1"], 5);
    EXPECT_EQ(people().sourceLabel("screen_1"), "Guest");
    ASSERT_TRUE(testsupport::pickComboItem(inRow<QComboBox>("Picture"), 0));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(people().sourceLabel("screen_1"), "");

    ws()->edit([this] { ws()->inst()["slots"]["screen_2"] = 4; });
    ws()->select(Sel::Slot, "screen_2");
    // Index -1 is a combo box with no choice, which differs from "None" at index 0: the slot is
    // still bound, to window 4.
    EXPECT_EQ(inRow<QComboBox>("Picture")->currentIndex(), -1) << "a window no box has shows nothing";
}

TEST_F(StudioPeopleTest, MakingAScreenTakesTheFreeIdAndSelectsAnExistingOne)
{
    ws()->edit([this] {
        // The ids leave a gap at 2, which separates the two rules: the id takes the first free
        // number, screen_2, while the name counts the screens and becomes "Screen 3".
        ws()->asset()["slots"] = Json::array({{{"id", "screen_1"}, {"type", "screen"}, {"object", "Wall"}},
                                              {{"id", "screen_3"}, {"type", "screen"}, {"object", "Desk"}}});
    });
    people().makeScreen("Panel", {1, 2, 3});
    const Json made = ws()->asset()["slots"].back();
    EXPECT_EQ(made["id"], "screen_2");
    EXPECT_EQ(made["name"], "Screen 3");
    EXPECT_EQ(made["mark"], Json::array({1.0, 2.0, 3.0}));
    EXPECT_EQ(ws()->asset()["labels"]["Panel"], "Screen 3");
    EXPECT_EQ(ws()->model().selId, "screen_2");

    const auto count = ws()->asset()["slots"].size();
    const bool couldRedo = ws()->canRedo();
    // screen_1 already stands for "Wall", so the call only selects it: no slot is added and the
    // redo state stays as it was.
    people().makeScreen("Wall", {0, 0, 0});
    EXPECT_EQ(ws()->asset()["slots"].size(), count);
    EXPECT_EQ(ws()->model().selId, "screen_1");
    EXPECT_EQ(ws()->canRedo(), couldRedo);
}
