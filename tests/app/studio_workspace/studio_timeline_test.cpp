// The motion timeline: keys at the playhead, dragging, the key menu, new and quick
// motions, deleting, and the key panel's title.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

#include "app/screens/live_studio_workspace/studio_num.h"
#include "app/screens/live_studio_workspace/studio_timeline.h"
#include "app/widgets/desk/zq_dialog.h"
#include "app/widgets/desk/zq_text.h"
#include "support/cut_text.h"
#include "support/dark_look.h"
#include "support/real_input.h"
#include "support/run_task.h"
#include "studio_workspace_fixture.h"

namespace {

using Sel = StudioWorkspaceModel::Sel;
using testsupport::run;

// Each test starts on the studio from the fixture, already open. motion() and cam() look the data
// up again on each call and return live references, so a test can write through them, but motion()
// dereferences without a check and needs a current motion.
class StudioTimelineTest : public StudioWorkspaceFixture {
protected:
    void SetUp() override { open(); }
    StudioTimeline& tl() { return ws()->timeline(); }
    Json& motion() { return *ws()->model().motion(); }
    Json& cam() { return motion()["cam"]; }
    bool panelShows(const QString& text)
    {
        // The text match ignores case and takes only labels visible within the workspace, so a
        // title left on a hidden panel does not count.
        testsupport::spin(10);  // widgets added to a shown layout show one turn later
        for (auto* l : ws()->findChildren<QLabel*>())
            if (l->isVisibleTo(ws()) && l->text().compare(text, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }
};

} // namespace

TEST_F(StudioTimelineTest, KeysLandOnTenthsReplaceANearKeyAndStretchTheMotion)
{
    // 2.04 rounds to 2.0, which lies between the studio's keys at 0 and 4, so the new key gets
    // index 1 of three.
    ws()->model().playhead = 2.04;
    tl().addKey("cam");
    ASSERT_EQ(cam().size(), 3u);
    EXPECT_EQ(cam()[1]["t"], 2.0);
    cam()[1]["ease"] = 2;
    // The ease set just above marks the old key. 2.03 also lands on 2.0, so the key is rewritten
    // in place: the count stays at three and the mark survives.
    ws()->model().playhead = 2.03;
    tl().addKey("cam");
    ASSERT_EQ(cam().size(), 3u) << "a key less than 0.05 s away is replaced";
    EXPECT_EQ(cam()[1]["ease"], 2) << "and keeps its ease";
    EXPECT_EQ(ws()->model().keyIndex, 1);

    // 7.2 is past the 4 second motion, so the length grows to hold the key. It sorts after 0, 2
    // and 4 and is therefore selected as index 3.
    ws()->model().playhead = 7.2;
    tl().addKey("cam");
    EXPECT_EQ(motion()["length"], 7.2);
    EXPECT_EQ(ws()->model().keyIndex, 3);
}

TEST_F(StudioTimelineTest, DraggingAKeyStopsAtZeroAndShiftKeepsFractions)
{
    // dragKey takes its distance in pixels, so multiplying by the scale lets the steps below be
    // written in seconds at whatever zoom the timeline opens with.
    const double px = tl().pxPerSec();
    // Key 1 sits at 4 s and would land at -996 s. It is held at 0, level with key 0, and still
    // answers to index 1 in the next drag.
    tl().dragKey("cam", 1, -1000 * px, false);
    EXPECT_EQ(cam()[1]["t"], 0.0) << "stops at 0";
    tl().dragKey("cam", 1, 1.234 * px, true);
    EXPECT_NEAR(cam()[1]["t"].get<double>(), 1.234, 1e-9) << "Shift keeps fractions";
    // The drag goes on from the stored 1.234, giving 1.254, and without Shift that rounds to 1.3.
    tl().dragKey("cam", 1, 0.02 * px, false);
    EXPECT_NEAR(cam()[1]["t"].get<double>(), 1.3, 1e-9);
    // The clock has not moved since the first drag, so the three drags count as one step and a
    // single undo returns to 4 instead of 1.234.
    ws()->undoStep();
    EXPECT_EQ(cam()[1]["t"], 4) << "the whole drag of one track is one undo step";

    // Dragged past the other key, the same key stays selected at its new place.
    const Json first = cam()[0]["pos"];
    // A second on the virtual clock sets this drag apart from the edits before it. Key 0 then goes
    // from 0 to 5, past the key at 4, so it becomes index 1. The copied position proves it is the
    // same key, since an index alone could not.
    clock.advance(1000);
    tl().dragKey("cam", 0, 5 * px, false);
    EXPECT_EQ(ws()->model().keyIndex, 1);
    EXPECT_EQ(cam()[1]["pos"], first);
    EXPECT_EQ(cam()[1]["t"], 5.0);
}

TEST_F(StudioTimelineTest, TheKeyMenuSetsEaseOrDeletesAndALateAnswerDoesNothing)
{
    // The prompt stands in for the popup menu. Its flag tells a camera key from other keys, and
    // the answer "s1" ends up as ease 1.
    tl().setKeyMenuPromptForTesting([](bool camera) -> QCoro::Task<std::optional<QString>> {
        co_return camera ? QStringLiteral("s1") : QStringLiteral("del");
    });
    run(tl().keyMenu("cam", 1));
    EXPECT_EQ(cam()[1]["ease"], 1);

    // The menu is answered after an undo took the key away.
    tl().newMotion();
    // The new motion gets one glow key, so index 0 is valid when the menu opens.
    ws()->model().playhead = 1;
    tl().addKey("glow");
    ASSERT_EQ(motion()["glow"].size(), 1u);
    // The undo runs inside the prompt, while keyMenu is suspended. When it resumes with "del", the
    // key it was opened for is gone, so it has to look again before it edits.
    tl().setKeyMenuPromptForTesting([this](bool) -> QCoro::Task<std::optional<QString>> {
        ws()->undoStep();
        co_return QStringLiteral("del");
    });
    run(tl().keyMenu("glow", 0));
    // Falling back to an empty array accepts both a glow track that is absent and one that is
    // there but holds no keys.
    EXPECT_TRUE(ws()->model().motion()->value("glow", Json::array()).empty());
    EXPECT_TRUE(ws()->canRedo()) << "nothing was edited after the undo";
}

TEST_F(StudioTimelineTest, QuickMotionNeedsTwoViewsAndStartsOnTheFirst)
{
    auto* quick = ws()->findChild<QWidget*>("quickMotion");
    ASSERT_TRUE(quick);
    EXPECT_TRUE(quick->isEnabled());
    // The answer names the two views by id, then the seconds between them: from "wide" to "close"
    // in 3.
    tl().setQuickPromptForTesting([]() -> QCoro::Task<std::optional<StudioTimeline::QuickAnswer>> {
        co_return StudioTimeline::QuickAnswer{"wide", "close", 3.0};
    });
    run(tl().quickMotion());
    // The motion's name joins the views' names, not their ids. Its second key falls at the full
    // length and takes the lens of "close", 40, where "wide" has 45.
    EXPECT_EQ(motion()["name"], "Wide to Close");
    EXPECT_EQ(motion()["length"], 3.0);
    EXPECT_EQ(motion()["cam"][1]["t"], 3.0);
    EXPECT_EQ(motion()["cam"][1]["fov"], 40);
    // "wide" stands at (0, 2, 8) and looks at (0, 1, 0), so the distance is the root of 1 + 64,
    // about 8.06. From "close" it would be about 3.
    EXPECT_NEAR(ws()->model().cur.distance, std::sqrt(1.0 + 64.0), 1e-6) << "the camera is on the first view";

    // One view is left, too few for a move between two. The button is looked up again because an
    // edit can build the header anew.
    ws()->edit([this] { ws()->asset()["shots"] = Json::array({ws()->asset()["shots"][0]}); });
    EXPECT_FALSE(ws()->findChild<QWidget*>("quickMotion")->isEnabled());
}

// In the dark studio of a light app the motion list and the Quick motion dialog's
// drop-downs take the workspace's dark control fill, not the app's light one.
TEST_F(StudioTimelineTest, MotionDropDownsTakeTheDarkStudiosLook)
{
    testsupport::AppearanceScope look(AppTheme::buildLight(), ThemeMode::dark);
    ws()->edit([this] { motion()["name"] = "Push in slowly"; });  // the header is built anew, now dark
    const QColor fill = ZqText::color(ZqColors::dark().control);
    // grab() paints the control into a picture, so this checks what is really drawn near the
    // corner, not just a style setting.
    auto filled = [&](QComboBox* combo) {
        const QImage picture = combo->grab().toImage();
        return QColor(picture.pixel(2, 2)) == fill;
    };
    auto* list = ws()->findChild<QComboBox*>("motionList");
    ASSERT_TRUE(list);
    EXPECT_TRUE(filled(list)) << "the motion list";

    testsupport::clickOn(ws()->findChild<QWidget*>("quickMotion"));
    std::vector<QComboBox*> combos;
    // The dialog opens some turns after the click, so its controls are polled for. The list is
    // cleared on each try; otherwise drop-downs found earlier would be counted twice and the size
    // would pass 2.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        combos.clear();
        for (auto* dialog : ws()->window()->findChildren<ZqDialog*>())
            if (dialog->isVisible())
                for (auto* combo : dialog->findChildren<QComboBox*>())
                    combos.push_back(combo);
        return combos.size() == 2;
    }));
    for (QComboBox* combo : combos)
        EXPECT_TRUE(filled(combo)) << combo->currentText().toStdString();
    // The dialog is still open here. Escape goes to the focused widget, as a real key press would,
    // or to the first drop-down when nothing has focus.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : combos[0], Qt::Key_Escape);
}

TEST_F(StudioTimelineTest, DeletingTheStartMotionClearsItAndNamesFallBackToIds)
{
    // Both changes share one edit: the motion becomes the start motion and loses its name, so the
    // list has only the id to show.
    ws()->edit([this] {
        ws()->asset()["startMotion"] = "motion_1";
        ws()->asset()["motions"][0].erase("name");
    });
    auto* list = ws()->findChild<QComboBox*>("motionList");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->currentText(), "motion_1");
    // This was the only motion, so nothing is left to select, and the start motion is emptied
    // instead of keeping the id of a deleted one.
    tl().deleteMotion();
    EXPECT_EQ(ws()->asset()["startMotion"], "");
    EXPECT_TRUE(ws()->model().motionId.isEmpty());
    EXPECT_TRUE(panelShows("Make a motion: New, or Quick motion between two views."));
}

TEST_F(StudioTimelineTest, ALightKeyOfAnUnnamedLightIsALightKeyAndTheScaleStaysInItsRange)
{
    // A light's track goes by the light's id, so the key can be added without a name, and the
    // panel titles it by its kind.
    ws()->edit([this] { ws()->asset()["lights"][0].erase("name"); });
    tl().addKey("light_1");
    EXPECT_EQ(ws()->model().sel, Sel::Key);
    EXPECT_TRUE(panelShows("Light key"));

    // Fifty large steps run far past each limit. Negative steps zoom in and stop at 300 pixels per
    // second; positive ones zoom out and stop at 20.
    for (int i = 0; i < 50; ++i)
        tl().zoom(-1000);
    EXPECT_EQ(tl().pxPerSec(), 300);
    for (int i = 0; i < 50; ++i)
        tl().zoom(1000);
    EXPECT_EQ(tl().pxPerSec(), 20);
}

TEST_F(StudioTimelineTest, TracksBeyondTheStripScrollWithTheirLabelsUnderTheRulerAndCamera)
{
    // With the light the studio already has, this makes four light tracks, enough to overflow the
    // strip.
    ws()->edit([this] {
        for (const char* id : {"light_2", "light_3", "light_4"})
            ws()->asset()["lights"].push_back({{"id", id}, {"name", std::string("Lamp ") + id}, {"pos", {0, 2, 1}}});
    });
    testsupport::spin(10);
    auto* tracksArea = ws()->findChild<QScrollArea*>("trackScroll");
    auto* labels = ws()->findChild<QWidget*>("trackLabels");
    ASSERT_TRUE(tracksArea && labels);
    QScrollBar* bar = tracksArea->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "six tracks do not fit the strip";
    QLabel* camera = nullptr;
    for (auto* l : ws()->findChildren<QLabel*>())
        if (l->text() == "Camera")
            camera = l;
    ASSERT_TRUE(camera);
    // The position is taken in workspace coordinates before scrolling, so any movement of the
    // camera row shows up in the later comparison.
    const QPoint cameraAt = camera->mapTo(ws(), QPoint(0, 0));
    // Only the tracks' own bar is moved. The labels are a separate widget and have to follow it
    // for the checks below to hold.
    bar->setValue(bar->maximum());
    testsupport::spin(10);
    EXPECT_EQ(camera->mapTo(ws(), QPoint(0, 0)), cameraAt) << "the camera track stays where it was";
    EXPECT_TRUE(camera->isVisibleTo(ws()));
    EXPECT_FALSE(labels->isAncestorOf(camera)) << "the camera's label does not scroll";
    QLabel* last = nullptr;
    for (auto* l : labels->findChildren<QLabel*>())
        if (l->text() == "Lamp light_4")
            last = l;
    ASSERT_TRUE(last);
    const QWidget* labelView = labels->parentWidget();
    // The two bottoms are measured in different views: the label row's within the widget that
    // clips the labels, the track's as content height less the scrolled distance. For example,
    // content 240 high scrolled by 60 ends at 180, and the label row must end at 180 too.
    const int labelBottom = last->parentWidget()->mapTo(labelView, QPoint(0, last->parentWidget()->height())).y();
    const int trackBottom = tracksArea->widget()->height() - bar->value();
    EXPECT_LE(labelBottom, labelView->height()) << "the last label row is in view";
    EXPECT_EQ(labelBottom, trackBottom) << "and level with its track";
    EXPECT_LE(trackBottom, tracksArea->viewport()->height()) << "the last track is shown whole";
}

TEST_F(StudioTimelineTest, NumberFieldsShowTheirDigitsWholeOnEveryTab)
{
    // The motion's length beside "s" drew as a row of dots: its line took the app's 12 px
    // form-field padding. Every tab, in the advanced view that shows the most fields.
    ASSERT_TRUE(qApp->styleSheet().contains(QStringLiteral("QLineEdit"))) << "the test main applies the app's look";
    advanced();
    auto* length = ws()->findChild<StudioNum*>(QStringLiteral("motionLength"));
    ASSERT_TRUE(length);
    EXPECT_EQ(length->text(), QStringLiteral("4.0"));
    for (const auto tab : {LiveStudioWorkspace::Tab::Look, LiveStudioWorkspace::Tab::People,
                           LiveStudioWorkspace::Tab::Lights, LiveStudioWorkspace::Tab::Camera}) {
        ws()->setTab(tab);
        testsupport::spin(10);
        // The names of cut fields are joined into one string, so a failure prints which fields
        // were cut and on which tab.
        EXPECT_EQ(testsupport::cutFields(ws()).join(QStringLiteral("; ")).toStdString(), "") << "tab " << int(tab);
    }
    // The longest length the field takes.
    length->setValue(600);
    EXPECT_EQ(testsupport::cutFields(length).join(QStringLiteral("; ")).toStdString(), "");
}

TEST_F(StudioTimelineTest, ThePlayheadFollowsPlaybackAndAStoppingMotionGivesBackPlay)
{
    ws()->edit([this] { motion()["end"] = 0; }); // "Stop" at the end
    auto* play = ws()->findChild<QPushButton*>("playMotion");
    ASSERT_TRUE(play);
    testsupport::clickOn(play);
    ASSERT_TRUE(ws()->model().playing);
    // The label is found afresh on each call, and a missing one gives an empty text, which fails
    // the comparison instead of crashing the test.
    auto headText = [this] {
        auto* head = ws()->findChild<QLabel*>("playheadText");
        return head ? head->text() : QString();
    };
    // 94 frames of 16 ms make 1504 ms, shown as 1.5 s. Time moves only through the virtual clock,
    // so the number is exact on a slow machine too.
    for (int i = 0; i < 94; ++i) { // a second and a half of frames
        clock.advance(16);
        ws()->tickForTesting();
    }
    EXPECT_EQ(headText(), "1.5 s") << "the playhead moves while the motion plays";
    // 200 more frames bring the total to 4704 ms, past the 4 s length, so the playhead must be
    // held at the end and not run on.
    for (int i = 0; i < 200; ++i) {
        clock.advance(16);
        ws()->tickForTesting();
    }
    EXPECT_FALSE(ws()->model().playing);
    EXPECT_EQ(headText(), "4.0 s") << "held at the end of the motion";
    // The button is looked up again, since the one clicked earlier may have been replaced when
    // playback changed.
    play = ws()->findChild<QPushButton*>("playMotion");
    ASSERT_TRUE(play);
    EXPECT_EQ(play->text(), "Play");
}
