// Saved camera views: the strip and the Camera panel, going to, saving, re-taking and
// deleting a view, and their thumbnails.
#include <gtest/gtest.h>

#include <QImage>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include "app/widgets/desk/zq_switch.h"

#include "app/screens/live_studio_workspace/studio_num.h"
#include "app/screens/live_studio_workspace/studio_views.h"
#include "support/run_task.h"
#include "studio_workspace_fixture.h"
#include "support/real_input.h"

namespace {

using Sel = StudioWorkspaceModel::Sel;
using testsupport::run;

// A pulled engine picture: width and height as little-endian 32-bit integers, then RGBA.
std::vector<uint8_t> enginePicture(int w, int h)
{
    // Eight bytes of header, then four for each pixel: 640 by 360 gives 921608 bytes. Widening w
    // first keeps the whole product in size_t.
    std::vector<uint8_t> bytes(8 + std::size_t(w) * h * 4);
    // The lowest byte comes first: a width of 640 is written as 128, 2, 0, 0.
    for (int i = 0; i < 4; ++i) {
        bytes[i] = uint8_t(w >> (8 * i));
        bytes[4 + i] = uint8_t(h >> (8 * i));
    }
    // Red and green change with the offset and wrap at 256, so the picture has many colours, while
    // the alpha of 255 keeps each pixel opaque.
    for (std::size_t p = 8; p < bytes.size(); p += 4) {
        bytes[p] = uint8_t(p * 7);
        bytes[p + 1] = uint8_t(p / 13);
        bytes[p + 2] = 90;
        bytes[p + 3] = 255;
    }
    return bytes;
}

// Opens on the Camera tab, where the view panel is. shots() is a live reference into the studio's
// data, so writing through it skips edit(), and the widgets don't follow until an edit runs.
class StudioViewsTest : public StudioWorkspaceFixture {
protected:
    void SetUp() override
    {
        open();
        ws()->setTab(LiveStudioWorkspace::Tab::Camera);
    }
    StudioViews& views() { return ws()->views(); }
    Json& shots() { return ws()->asset()["shots"]; }
    // Tiles are found by an object name built from the view's id. A view without a tile gives an
    // empty text.
    QString tip(const QString& id)
    {
        auto* tile = ws()->viewsStripSlot()->findChild<QWidget*>(QStringLiteral("viewTile_") + id);
        return tile ? tile->toolTip() : QString();
    }
};

} // namespace

TEST_F(StudioViewsTest, SavedViewsAreNumberedAndTheirThumbnailsTakenAfterTheSave)
{
    // A single scripted answer has to serve both grabs below, one for each saved view.
    previewFake.script("grabPreview", {Answer::of(enginePicture(640, 360))});
    // Without the studio's own three views, the numbering starts from 1.
    shots() = Json::array();
    // Opening the workspace may already have waited on this clock, so only the waits recorded
    // after this mark are compared.
    const auto waitsBefore = clock.waits.size();
    run(views().saveView());
    run(views().saveView());
    ASSERT_EQ(shots().size(), 2u);
    EXPECT_EQ(shots()[0]["id"], "view_1");
    EXPECT_EQ(shots()[0]["name"], "View 1");
    EXPECT_EQ(shots()[1]["id"], "view_2");
    EXPECT_EQ(shots()[1]["name"], "View 2");
    EXPECT_EQ(shots()[1]["moveMs"], 1500);
    // Each save asks for one wait of 180 ms. On the virtual clock this is only recorded, so the
    // test can check the exact delays.
    EXPECT_EQ(std::vector<int>(clock.waits.begin() + long(waitsBefore), clock.waits.end()), (std::vector<int>{180, 180}));
    EXPECT_EQ(previewFake.count("grabPreview"), 2);
    for (const char* id : {"view_1", "view_2"}) {
        const QImage thumb(LSS::viewThumbPath(folder, id));
        ASSERT_FALSE(thumb.isNull()) << id;
        // The engine's picture is 640 wide, so a longest side of at most 200 shows that the
        // thumbnail was scaled down.
        EXPECT_LE(std::max(thumb.width(), thumb.height()), 200);
    }
    EXPECT_EQ(ws()->tab(), LiveStudioWorkspace::Tab::Camera);
    EXPECT_EQ(ws()->model().selId, "view_2");
}

TEST_F(StudioViewsTest, ANewViewNeverShowsTheThumbnailOfADeletedOneWithItsId)
{
    previewFake.script("grabPreview", {Answer::of(enginePicture(64, 36))});
    shots() = Json::array();
    run(views().saveView());
    ASSERT_TRUE(QFileInfo::exists(LSS::viewThumbPath(folder, "view_1")));
    views().deleteView("view_1");
    EXPECT_TRUE(QFileInfo::exists(LSS::viewThumbPath(folder, "view_1"))) << "the deleted view's file stays for its undo";
    // From here the engine answers with no picture, so the next save cannot overwrite the old
    // file. If the file were left in place, the new view would show the deleted view's picture.
    previewFake.script("grabPreview", {Answer::of(engine::EncodableValue())});
    run(views().saveView());
    // With no views left the id view_1 is given out again, which is what makes the old file a
    // hazard. Both the file and the thumbnails held in memory have to be gone.
    EXPECT_EQ(shots()[0]["id"], "view_1");
    EXPECT_FALSE(QFileInfo::exists(LSS::viewThumbPath(folder, "view_1")));
    EXPECT_TRUE(ws()->viewThumbs().empty());
}

TEST_F(StudioViewsTest, DeletingAndTheStartViewSwitchKeepAStartView)
{
    ws()->asset()["startShot"] = "wide";
    // The order is wide, close, side, so deleting the start view passes the role to "close".
    // Deleting "side" next leaves the start view alone.
    views().deleteView("wide");
    EXPECT_EQ(ws()->asset()["startShot"], "close") << "the first remaining view";
    views().deleteView("side");
    views().deleteView("close");
    EXPECT_EQ(ws()->asset()["startShot"], "") << "no view left";
    // One undo brings back only the last deletion, so there is one view, not three.
    ws()->undoStep();
    EXPECT_EQ(shots().size(), 1u);

    // Switching "Start view" off stores "wide", whether or not such a view exists.
    ws()->edit([&] { ws()->asset()["startShot"] = "close"; });
    // Going to a view selects it, and that puts its "Start view" row in the panel.
    views().goView("close");
    auto* start = inRow<ZqSwitch>("Start view");
    ASSERT_TRUE(start);
    testsupport::clickOn(start);
    EXPECT_EQ(ws()->asset()["startShot"], "wide");
}

TEST_F(StudioViewsTest, TheTenthViewHasNoNumberAndTheCaptionsFollowNames)
{
    // Seven more views join the three there are, which makes ten and puts v10 at index 9.
    for (int i = 4; i <= 10; ++i)
        shots().push_back({{"id", "v" + std::to_string(i)}, {"name", "Shot " + std::to_string(i)},
                           {"pos", {0, 2, 8}}, {"target", {0, 1, 0}}});
    shots()[0].erase("name");
    // The views above were changed in place, so this empty edit is what brings the strip up to
    // date before the tiles are read.
    ws()->edit([] {});
    EXPECT_EQ(tip("wide"), "1 · wide") << "a view without a name shows its id";
    EXPECT_EQ(tip("v9"), "9 · Shot 9");
    EXPECT_EQ(tip("v10"), "Shot 10");
    // rowLabel counts from 0: index 1 gets the number 2, while index 9, the tenth view, gets none.
    EXPECT_EQ(StudioViews::rowLabel(9, "Shot 10"), "Shot 10");
    EXPECT_EQ(StudioViews::rowLabel(1, "Close"), "2  Close");
}

TEST_F(StudioViewsTest, TheViewPanelEditsOneStepEachAndTheLensOnlyInAdvanced)
{
    views().goView("close");
    // The row is searched for at each call, so the lookup still works after the panel has been
    // rebuilt.
    auto numIn = [&](const char* label) { return inRow<StudioNum>(label); };
    ASSERT_TRUE(numIn("Move time (s)"));
    EXPECT_FALSE(numIn("Lens")) << "Simple mode has no More group";

    // 2.3456 s typed → 2346 ms; a run of slider moves is one undo step.
    StudioNum* move = numIn("Move time (s)");
    testsupport::typeAndReturn(move->lineEdit(), "2.3456");
    EXPECT_EQ(shots()[1]["moveMs"], 2346);
    clock.advance(1000);  // a later drag is a step of its own
    // The slider shares a row with the number field, so it is reached through the field's parent.
    auto* slider = move->parentWidget()->findChild<QSlider*>();
    ASSERT_TRUE(slider);
    // The handle dragged through these places to the middle of the groove (6 s): the
    // value where it is let go, within the values one pixel of the groove spans.
    testsupport::dragSliderThrough(slider, {400, 500, 600}, [this] { clock.advance(100); });
    // The length of the groove in pixels, kept to at least 1 because the next line divides by it.
    const int groove = std::max(1, slider->orientation() == Qt::Horizontal ? slider->width() : slider->height());
    // Rounded up, so the tolerance is never below one pixel's worth: a range of 1000 over 300
    // pixels gives (1000 + 299) / 300 = 4.
    const int perPixel = (slider->maximum() - slider->minimum() + groove - 1) / groove;
    EXPECT_NEAR(slider->value(), 600, perPixel);
    // One slider unit is 10 ms, so a value of 600 stands for 6000 ms.
    EXPECT_EQ(shots()[1]["moveMs"], slider->value() * 10) << "the time follows the handle";
    EXPECT_NEAR(shots()[1]["moveMs"].get<double>(), 6000, perPixel * 10);
    ws()->undoStep();
    EXPECT_EQ(shots()[1]["moveMs"], 2346) << "the whole drag is one step";
    // A drag past the end of the groove stops at its end (10 s).
    clock.advance(1000);
    testsupport::dragSliderThrough(slider, {700, 1000}, [this] { clock.advance(100); });
    EXPECT_EQ(shots()[1]["moveMs"], 10000);
    ws()->undoStep();
    EXPECT_EQ(shots()[1]["moveMs"], 2346);
    // 2346 ms is 2.346 s, and the field shows two decimals.
    EXPECT_EQ(move->text(), "2.35") << "the field follows the undo";

    // Going to a view stops a playing motion.
    ws()->model().play();
    ASSERT_TRUE(ws()->model().playing);
    views().goView("side");
    EXPECT_FALSE(ws()->model().playing);
}

TEST_F(StudioViewsTest, GoingToAViewStopsPlaybackAndUpdateStoresTheShownPoseWhileItEases)
{
    ws()->model().play();
    ASSERT_TRUE(ws()->model().playing);
    views().goView("side");
    EXPECT_FALSE(ws()->model().playing);
    views().goView("close");
    ws()->model().zoom(2.0);  // the goal moves; the shown camera eases toward it
    // One tick moves the shown camera only part of the way, so it now differs from the goal.
    ws()->tickForTesting();
    const Json shown = ws()->model().cur.pose();
    // If the two poses were equal, the last check could not tell which of them was stored.
    ASSERT_NE(shown, ws()->model().goal.pose());
    ASSERT_TRUE(buttonNamed("Update to this camera"));
    testsupport::clickOn(buttonNamed("Update to this camera"));
    EXPECT_EQ(shots()[1]["pos"], shown["pos"]);
}
