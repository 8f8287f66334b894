// Arranging the studio on the viewport: what a press grabs, what a drag changes, what a
// click asks the engine, the wheel, the add bar and drops.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMimeData>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <numbers>
#include <QDropEvent>

#include "app/screens/live_studio_workspace/studio_pointer.h"
#include "app/screens/live_studio_workspace/studio_viewport.h"
#include "support/run_task.h"
#include "studio_workspace_fixture.h"

namespace {

using Sel = StudioWorkspaceModel::Sel;
using Tab = LiveStudioWorkspace::Tab;
using testsupport::run;

// Feeds presses, moves, releases and wheel turns straight to the viewport's pointer handler and
// checks the model, the studio's JSON and the picks sent to the engine. Points in the studio are
// projected to pixels first, so a test can press exactly on a handle. The engine is a fake with
// scripted answers that arrive through the event loop, so tests wait before they look at a pick's
// result. Double clicks depend on the fake clock, which the tests move on by hand between clicks.
class StudioPointerTest : public StudioWorkspaceFixture {
protected:
    void SetUp() override
    {
        open();
        // Picks answer with the Desk wherever the click lands, even on the empty sky; later checks
        // rely on the hit's x of 0.5.
        previewFake.script("studioPick", {Answer::of(std::string(R"({"object":"Desk","hit":[0.5,0.8,0.2],"floor":[0.5,0,0.2]})"))});
    }
    StudioPointer& ptr() { return ws()->pointer(); }
    StudioWorkspaceModel& m() { return ws()->model(); }
    // The point must lie in front of the camera, since project gives nothing behind it. The pixel
    // holds only for the camera of this moment, so take it again after the camera moves.
    QPointF at(const StudioVec3& p) { return *m().proj().project(p); }
    // An empty spot of the picture: high above the studio.
    QPointF sky() { return QPointF(m().viewSize.width() * 0.5, 10); }
    void press(QPointF p, Qt::MouseButtons b = Qt::LeftButton, Qt::KeyboardModifiers mods = {})
    {
        ptr().down(p, int(b), mods);
    }
    void dragTo(QPointF p, Qt::KeyboardModifiers mods = {}) { ptr().move(p, mods); }
    void release(QPointF p) { ptr().up(p); }
    Json& slot(const char* id)
    {
        for (Json& s : ws()->asset()["slots"])
            if (s["id"] == id)
                return s;
        static Json none;
        return none;
    }
    // Used where a test must show that nothing happened, or that all late work is done: there is
    // no condition to wait for, so the event loop just runs for a while.
    void settle() { testsupport::spin(30); }
};

} // namespace

TEST_F(StudioPointerTest, AClickIsAPressThatStaysWithinThreePixels)
{
    struct Case {
        double moved;
        bool picks;
    };
    // The two distances sit on either side of the limit: exactly 3 pixels is still a click, 3.1 is
    // a drag.
    for (const Case c : {Case{3.0, true}, Case{3.1, false}}) {
        // The fake keeps counting over the whole test, so each case compares with the count before
        // its own press.
        const int picks = previewFake.count("studioPick");
        const double yaw = m().goal.yaw;
        press(sky());
        dragTo(sky() + QPointF(c.moved, 0));
        release(sky() + QPointF(c.moved, 0));
        settle();
        EXPECT_EQ(previewFake.count("studioPick") - picks, c.picks ? 1 : 0) << c.moved;
        EXPECT_EQ(m().goal.yaw == yaw, c.picks) << "only a drag turns the camera";
        clock.advance(1000);  // no double click next time
    }
}

TEST_F(StudioPointerTest, ButtonsAndModifiersChooseOrbitOrPan)
{
    struct Case {
        const char* what;
        Qt::MouseButtons buttons;
        Qt::KeyboardModifiers mods;
        bool panTool;
        const char* mode;
    };
    // Shift turns the rotate tool's left drag into a pan, Alt turns the pan tool's left drag into
    // an orbit, and the right button pans without a modifier.
    const Case cases[] = {
        {"left drag with the rotate tool", Qt::LeftButton, {}, false, "orbit"},
        {"right drag", Qt::RightButton, {}, false, "pan"},
        {"shift left drag", Qt::LeftButton, Qt::ShiftModifier, false, "pan"},
        {"alt left drag with the pan tool", Qt::LeftButton, Qt::AltModifier, true, "orbit"},
        {"left drag with the pan tool", Qt::LeftButton, {}, true, "pan"},
    };
    for (const auto& c : cases) {
        m().leftDragOrbits = !c.panTool;
        const StudioCam before = m().goal;
        press(sky(), c.buttons, c.mods);
        // The mode is settled by the press, before the pointer has moved.
        EXPECT_EQ(m().drag, c.mode) << c.what;
        dragTo(sky() + QPointF(30, 12), c.mods);
        release(sky() + QPointF(30, 12));
        const bool turned = std::abs(m().goal.yaw - before.yaw) > 1e-9;
        // Orbiting changes the yaw and panning moves the target. Both are checked in every case,
        // so a drag that did both would fail.
        const bool panned = StudioVec::len(StudioVec::sub(m().goal.target, before.target)) > 1e-9;
        EXPECT_EQ(turned, std::string(c.mode) == "orbit") << c.what;
        EXPECT_EQ(panned, std::string(c.mode) == "pan") << c.what;
        // Puts the camera back, so that one case's drag does not shift the start of the next.
        m().setGoal(before, true);
    }
}

// The rotate and pan tools of the viewport's bar, clicked: the one in use is the one
// marked, and it stays marked through edits made elsewhere.
TEST_F(StudioPointerTest, TheToolInUseIsTheMarkedOneOfTheViewportBar)
{
    // Finds the button by its tool tip and only if it is visible. The checks below call it again
    // after each edit instead of holding on to a button the bar may have replaced.
    const auto tool = [this](const char* tip) -> QToolButton* {
        for (QToolButton* b : ws()->viewport()->findChildren<QToolButton*>())
            if (b->toolTip() == QLatin1String(tip) && b->isVisible())
                return b;
        return nullptr;
    };
    // The mark is recognised by its colour in the style sheet, so a new highlight colour in the
    // bar has to be changed here too.
    const auto marked = [](const QToolButton* b) { return b->styleSheet().contains(QLatin1String("rgba(255,255,255,56)")); };
    const auto click = [this](QToolButton* b) {
        QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
        settle();
    };
    struct Step {
        const char* click;
        bool orbits;
    };
    // Pan is clicked twice in a row to show that clicking the tool in use keeps it and does not
    // switch back to Rotate.
    for (const Step step : {Step{"Pan (right drag)", false}, Step{"Pan (right drag)", false}, Step{"Rotate (left drag)", true}}) {
        QToolButton* b = tool(step.click);
        ASSERT_TRUE(b) << step.click;
        click(b);
        EXPECT_EQ(m().leftDragOrbits, step.orbits) << step.click;
        // The first round checks the marks right after the click, the second after an edit made
        // elsewhere.
        for (int edits = 0; edits < 2; ++edits) {
            QToolButton* rotate = tool("Rotate (left drag)");
            QToolButton* pan = tool("Pan (right drag)");
            ASSERT_TRUE(rotate && pan);
            EXPECT_EQ(marked(rotate), step.orbits) << step.click << " then " << edits << " edits";
            EXPECT_EQ(marked(pan), !step.orbits) << step.click << " then " << edits << " edits";
            EXPECT_FALSE(marked(tool("Zoom in (wheel)")));
            // The light's height is 1.0 in the first round and 2.0 in the second, so the second
            // edit is a real change too.
            ws()->edit([&] { ws()->asset()["lights"][0]["pos"] = {0.0, 1.0 + edits, 0.0}; });
            settle();
        }
        const QPointF start = sky();
        const StudioCam before = m().goal;
        press(start);
        // The marks alone could be wrong about the tool, so a real left press confirms which mode
        // it starts.
        EXPECT_EQ(m().drag, step.orbits ? "orbit" : "pan") << "a left drag after " << step.click;
        release(start);
        m().setGoal(before, true);
    }
}

TEST_F(StudioPointerTest, HandlesBelongToTheSelectedPlaceAndLaterPlacesAndLightsWin)
{
    const QPointF head = at({0, 1.75, 0});
    // The same pixel gives "move" here and "height" once the place is selected, so the selection
    // alone decides what the press grabs.
    EXPECT_EQ(ptr().hitHandle(head).kind, "move") << "an unselected place has no height handle";
    ws()->select(Sel::Slot, "anchor_1");
    EXPECT_EQ(ptr().hitHandle(head).kind, "height");
    EXPECT_EQ(ptr().hitHandle(*m().turnKnob(slot("anchor_1"), m().proj())).kind, "turn");

    ws()->edit([&] {
        // Only 0.05 away from anchor_1, so both places cover the tested pixel and their order in
        // the list has to decide.
        ws()->asset()["slots"].push_back({{"id", "anchor_2"}, {"type", "anchor"}, {"pos", {0.05, 0, 0}}});
    });
    // Clears the selection so that anchor_1's own handles cannot take the press.
    ws()->select(Sel::None);
    // The point lies on anchor_1's own axis, yet the later anchor_2 is returned: order in the list
    // counts, not the smaller distance.
    EXPECT_EQ(ptr().hitHandle(at({0, 0.9, 0})).id, "anchor_2");
    // Puts the light among the two places, where it has to win over both.
    ws()->edit([&] { ws()->asset()["lights"][0]["pos"] = {0.0, 1.0, 0.0}; });
    EXPECT_EQ(ptr().hitHandle(at({0, 1.0, 0})).kind, "light");

    // Pressing a light selects it and opens the Lights tab; a press on a handle never picks.
    const int picks = previewFake.count("studioPick");
    press(at({0, 1.0, 0}));
    release(at({0, 1.0, 0}));
    settle();
    EXPECT_EQ(m().sel, Sel::Light);
    EXPECT_EQ(ws()->tab(), Tab::Lights);
    EXPECT_EQ(previewFake.count("studioPick"), picks);
}

TEST_F(StudioPointerTest, DragsMoveTurnAndRaisePresenterPlacesWithinTheirLimits)
{
    ws()->select(Sel::Slot, "anchor_1");
    // Move with Control: x and z land on tenths, the height above the floor is kept.
    const QPointF body = at({0, 0.5, 0});
    press(body);
    dragTo(body + QPointF(37, 9), Qt::ControlModifier);
    release(body + QPointF(37, 9));
    const Json pos = slot("anchor_1")["pos"];
    // Entries 0 and 2 are x and z. A value on a tenth is a whole number after multiplying by 10,
    // within a tolerance because tenths are not exact in binary.
    for (int i : {0, 2})
        EXPECT_NEAR(pos[i].get<double>() * 10, std::round(pos[i].get<double>() * 10), 1e-9);
    EXPECT_EQ(pos[1], 0);
    // Without this a drag that did nothing would pass, as 0 is on a tenth as well.
    EXPECT_NE(pos[0], 0);
    ws()->undoStep();
    EXPECT_EQ(slot("anchor_1")["pos"][0], 0) << "one drag is one undo step";

    // Turn toward a point 12.5° off the z axis: yaw 15, no longer facing the camera.
    const double a = 12.5 * std::numbers::pi / 180;
    const QPointF knob = *m().turnKnob(slot("anchor_1"), m().proj());
    press(knob);
    // This first move of about 5.7 pixels leaves the click range of 3 pixels, so the press is a
    // drag before the pointer goes to its aim.
    dragTo(knob + QPointF(4, 4));
    dragTo(at({std::sin(a) * 2, 0, std::cos(a) * 2}));
    release(at({std::sin(a) * 2, 0, std::cos(a) * 2}));
    EXPECT_EQ(slot("anchor_1")["yaw"], 15);
    EXPECT_EQ(slot("anchor_1")["faceCam"], false);

    // Pixels count downward, so -4000 pulls the head up to the limit of 20 and +4000 pushes it
    // down to 0.2.
    for (const auto& [dy, want] : {std::pair{-4000.0, 20.0}, std::pair{4000.0, 0.2}}) {
        // Taken from the stored height in each round: the second press has to find the head at 20,
        // where the first drag left it.
        const QPointF head = at({0, StudioWorkspaceModel::heightOf(slot("anchor_1")), 0});
        press(head);
        dragTo(head + QPointF(0, dy > 0 ? 5 : -5));
        dragTo(head + QPointF(0, dy));
        release(head + QPointF(0, dy));
        EXPECT_NEAR(slot("anchor_1")["height"].get<double>(), want, 1e-9);
    }
}

TEST_F(StudioPointerTest, ClicksSelectObjectsByTabAndADoubleClickFocuses)
{
    ws()->setTab(Tab::Lights);
    ws()->select(Sel::Light, "light_1");
    press(sky());
    release(sky());
    // On the Lights tab a click clears the selection even though the engine answered with the
    // Desk.
    ASSERT_TRUE(testsupport::waitUntil([&] { return m().sel == Sel::None; }));

    // Moves the clock far enough that the next click is not the second half of a double click.
    clock.advance(1000);
    ws()->setTab(Tab::People);
    press(sky());
    release(sky());
    ASSERT_TRUE(testsupport::waitUntil([&] { return m().sel == Sel::Object; }));
    EXPECT_EQ(m().selId, "Desk");
    // Selecting an object also leaves the People tab for the Look tab.
    EXPECT_EQ(ws()->tab(), Tab::Look);

    // 300 ms later: the camera goes to the hit, the selection stays.
    clock.advance(300);
    press(sky());
    release(sky());
    // The selection is already the Desk, so only the camera target reaching the hit's x of 0.5
    // tells that the focus has happened.
    ASSERT_TRUE(testsupport::waitUntil([&] { return std::abs(m().goal.target[0] - 0.5) < 1e-9; }));
    EXPECT_EQ(m().sel, Sel::Object);

    // 400 ms apart both clicks select.
    clock.advance(400);
    // Cleared first, so that the Desk can be selected again only by the click below.
    ws()->select(Sel::None);
    press(sky());
    release(sky());
    ASSERT_TRUE(testsupport::waitUntil([&] { return m().sel == Sel::Object; }));
}

TEST_F(StudioPointerTest, PicksApplyInTheOrderOfTheirClicks)
{
    // Held answers stay open until release() is called, so both clicks can be waiting at the same
    // time.
    previewFake.script("studioPick", {Answer::held()});
    ws()->setTab(Tab::People);
    press(sky());
    release(sky());
    clock.advance(1000);
    ws()->setTab(Tab::Lights);
    press(sky());
    release(sky());
    // The second pick is sent without waiting for the first answer; only then can the order of
    // applying matter.
    ASSERT_TRUE(testsupport::waitUntil([&] { return previewFake.heldCount() == 2; }));
    // The engine answers the second click first: nothing applies until the first answers.
    // (release answers the oldest held call; answer both, the first with an object.)
    ASSERT_TRUE(previewFake.release("studioPick", std::string(R"({"object":"Desk","hit":[0,1,0]})")));
    // An empty answer means that no object was hit. Applied in click order, the Desk is selected
    // and then cleared; the other way round the Desk would stay selected.
    ASSERT_TRUE(previewFake.release("studioPick", std::string(R"({})")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return previewFake.heldCount() == 0; }));
    settle();
    EXPECT_EQ(m().sel, Sel::None) << "the second click, on the Lights tab, clears the selection last";
}

TEST_F(StudioPointerTest, TheWheelZoomsTowardThePointerAndControlChangesTheFieldOfView)
{
    const StudioVec3 target = m().goal.target;
    const double d = m().goal.distance;
    ptr().wheel(at({1.5, 0, 1}), 100, {});
    // A positive turn zooms out: 1.0015 to the power of 100 makes the distance about 1.16 times as
    // long.
    EXPECT_NEAR(m().goal.distance, d * std::pow(1.0015, 100), 1e-9);
    EXPECT_EQ(m().goal.target, target) << "zooming out never moves the target";
    ptr().wheel(at({1.5, 0, 1}), -100, {});
    EXPECT_GT(m().goal.target[0], target[0]) << "zooming in moves toward the floor point";
    // Only x and z may follow the pointer, so zooming never changes the height the camera looks
    // at.
    EXPECT_EQ(m().goal.target[1], target[1]);

    StudioCam atLimit = m().goal;
    // At a distance of 0.3 the camera comes no closer, so further turns must not pull the target
    // toward the pointer either.
    atLimit.distance = 0.3;
    m().setGoal(atLimit, true);
    const StudioVec3 held = m().goal.target;
    ptr().wheel(at({1.5, 0, 1}), -100, {});
    EXPECT_EQ(m().goal.target, held);

    const double fov = m().goal.fov;
    ptr().wheel(sky(), 100, Qt::ControlModifier);
    // With Control, 100 wheel units add 2 degrees to the field of view.
    EXPECT_NEAR(m().goal.fov, fov + 2, 1e-9);
}

TEST_F(StudioPointerTest, AddedPlacesAndLightsTakeTheirDefaults)
{
    // A light with no presenter place: aims at the centre, 1.3 × 1.75 above the floor.
    ws()->edit([&] {
        // Leaves anchor_1 free while one place exists, so the new presenter gets the free id
        // anchor_1 but the name "Presenter 2" by count.
        ws()->asset()["slots"] = Json::array({{{"id", "anchor_2"}, {"type", "anchor"}, {"pos", {1, 0, 0}}}});
        ws()->asset()["lights"].push_back({{"id", "light_2"}, {"pos", {0, 2, 0}}});
    });
    ptr().addPresenter(std::nullopt);
    EXPECT_EQ(ws()->asset()["slots"].back()["id"], "anchor_1");
    EXPECT_EQ(ws()->asset()["slots"].back()["name"], "Presenter 2");
    EXPECT_EQ(m().selId, "anchor_1");
    EXPECT_EQ(ws()->tab(), Tab::People);

    // With no places left, the new light has no presenter to aim at and falls back to the centre.
    ws()->edit([&] { ws()->asset()["slots"] = Json::array(); });
    ptr().addLight(std::nullopt);
    const Json light = ws()->asset()["lights"].back();
    EXPECT_EQ(light["name"], "Light 3");
    EXPECT_EQ(light["aim"], "centre");
    // 1.3 × 1.75 = 2.275, measured from the light's target and not from zero.
    EXPECT_NEAR(light["pos"][1].get<double>() - light["target"][1].get<double>(), 2.275, 1e-9);
    EXPECT_EQ(ws()->tab(), Tab::Lights);

    ptr().addLight(std::nullopt);
    // Four lights is the limit. The test stops here if it is not reached, since the refusal below
    // would then prove nothing.
    ASSERT_EQ(ws()->asset()["lights"].size(), 4u);
    ptr().addLight(std::nullopt);
    EXPECT_EQ(ws()->asset()["lights"].size(), 4u) << "a fifth light is refused";
    // The add bar follows the studio only after the event loop has run.
    testsupport::spin(10);
    auto* item = ws()->viewport()->addBar()->findChild<QWidget*>("Light");
    ASSERT_TRUE(item);
    EXPECT_FALSE(item->isEnabled());
}

TEST_F(StudioPointerTest, DropsOfEachKindLandWhereTheDiscIs)
{
    QString screenMadeOf;
    // Replaces the callback, so the test records which object was chosen without a slot being
    // made.
    ptr().makeScreen = [&](const QString& object, const StudioVec3&) { screenMadeOf = object; };
    // Drops so that the disc's centre is on the given point. With the pointer 10, 30 from the
    // corner and the centre at 22, 22, the pointer is 12 left of the centre and 8 below it.
    auto dropAt = [&](const char* kind, QPointF centre) {
        QMimeData data;
        data.setData(StudioViewport::kAddMime, kind);
        data.setData(StudioViewport::kHotSpotMime, "10,30");
        // The pointer holds the disc 10, 30 from its corner; its centre is 12 right, 8 up.
        EXPECT_TRUE(ws()->viewport()->dropItem(&data, centre + QPointF(-12, 8)));
    };
    const QPointF floorPoint = at({1.0, 0, 1.0});
    dropAt("presenter", floorPoint);
    const Json placed = ws()->asset()["slots"].back();
    EXPECT_EQ(placed["type"], "anchor");
    // The point goes to pixels and back to the floor, so it returns with a small rounding error.
    EXPECT_NEAR(placed["pos"][0].get<double>(), 1.0, 1e-6);
    EXPECT_NEAR(placed["pos"][2].get<double>(), 1.0, 1e-6);

    dropAt("light", floorPoint);
    // For a light the drop sets what it shines at, so the target is checked and not the lamp's own
    // position.
    EXPECT_NEAR(ws()->asset()["lights"].back()["target"][0].get<double>(), 1.0, 1e-6);

    // A screen dropped on nothing asks for a click; the next click on an object makes it.
    previewFake.script("studioPick", {Answer::of(std::string("{}")),
                                      Answer::of(std::string(R"({"object":"Wall","hit":[0,2,-2]})"))});
    dropAt("screen", floorPoint);
    // The click must wait for this state; before it, the press would be an ordinary pick and not
    // the choice of a screen.
    ASSERT_TRUE(testsupport::waitUntil([&] { return m().placing == "screen"; }));
    press(sky());
    release(sky());
    ASSERT_TRUE(testsupport::waitUntil([&] { return screenMadeOf == "Wall"; }));
    // Placing ends with the screen made, so the next click is an ordinary one again.
    EXPECT_TRUE(m().placing.isEmpty());
}
