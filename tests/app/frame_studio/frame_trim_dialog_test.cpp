// "Trim frame": the strip's snapping and ruler as tables, then the dialog on a real
// 12 s clip (split at 10 s, the second part deleted, a 10.0 s clip built), the edge and
// one-part rules, an unplayable file that still builds, a failed build that keeps the
// dialog open and a dialog that will not close while it builds; a screenshot of three parts.
#include <QFile>
#include <QGuiApplication>
#include <QFileInfo>
#include <QLabel>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "app/screens/frame_trim_screen.h"
#include "app/screens/live_studio/frames/frame_trim_dialog.h"
#include "app/screens/live_studio/frames/frame_trim_player.h"
#include "app/screens/live_studio/frames/frame_trim_strip.h"
#include "app/services/live/live_frame_store.h"
#include "app/services/video_controller.h"
#include "app/widgets/desk/zq_button.h"
#include "support/dark_look.h"
#include "support/event_wait.h"
#include "support/ffmpeg_tool.h"
#include "support/isolated_home.h"
#include "support/run_task.h"
#include "support/test_paths.h"

using testsupport::waitUntil;

namespace {

// With 25 frames a second, "-g 25" puts key frames at most 1 s apart. The testsrc2 picture changes
// over time, which the test comparing pictures before and after a seek depends on.
bool makeTrimClip(const QString& path, double seconds)
{
    return testsupport::ffmpeg({"-f", "lavfi", "-i", QStringLiteral("testsrc2=s=320x180:r=25:d=%1").arg(seconds),
                                "-c:v", "libx264", "-g", "25", "-pix_fmt", "yuv420p", path});
}

// Reads the container's length from the file itself, independent of what the dialog reports.
// Output that is not a number becomes 0, so a failed probe fails the caller's comparison.
double probedSeconds(const QString& path)
{
    return testsupport::ffprobe({"-show_entries", "format=duration", "-of", "csv=p=0", path}).toDouble();
}

// Matches the exact button text, so a changed label gives nullptr; callers assert on that before
// using the button.
ZqButton* trimButton(FrameTrimDialog& dialog, const QString& label)
{
    for (ZqButton* b : dialog.findChildren<ZqButton*>())
        if (b->text() == label)
            return b;
    return nullptr;
}

// isVisibleTo leaves out labels hidden inside the dialog, so a message that exists but is not
// shown does not count.
bool trimDialogShows(FrameTrimDialog& dialog, const QString& text)
{
    for (QLabel* l : dialog.findChildren<QLabel*>())
        if (l->text() == text && l->isVisibleTo(&dialog))
            return true;
    return false;
}

} // namespace

TEST(FrameTrimStrip, APressSnapsToTheFirstCandidateInReach)
{
    // 12 s kept over 600 px, 50 px a second.
    const std::vector<StudioSegment> parts{{0, 5}, {7, 14}};
    // 4.1 s and 7.9 s also make 12 s. The first part ends at 205 px, so a press at 204 is 1 px
    // from that end and 4 px from the 4 s grid point at 200, yet the grid point must win.
    const std::vector<StudioSegment> nearEdge{{0, 4.1}, {6, 13.9}};
    struct Case {
        const char* what;
        std::vector<StudioSegment> parts;
        // x is in pixels and t in kept seconds, with the cut left out: a press at 596 gives 12,
        // not the clip time 14 where the last part ends.
        double x, t;
    };
    // At 50 px a second, 104 px is 2.08 s and 4 px from the grid point at 100, so it snaps to 2.
    // 91 px is 9 px away and stays at 91 / 50 = 1.82. 247 px is 3 px from the part end at 250 and
    // far from the grid points at 200 and 300.
    const std::vector<Case> cases = {
        {"within 8 px of a 2 s grid point", parts, 104, 2},
        {"9 px from it is out of reach", parts, 91, 1.82},
        {"the end", parts, 596, 12},
        {"a part's end", parts, 247, 5},
        {"left of the strip", parts, -20, 0},
        {"the grid point wins over a part end in reach", nearEdge, 204, 4},
        {"nothing kept", {}, 300, 0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(FrameTrimStrip::at(c.x, 600, c.parts), c.t, 1e-9) << c.what;
}

TEST(FrameTrimStrip, TheRulerStepAndTheRecommendedLength)
{
    struct Case {
        double total, width, step;
    };
    // The marks end up 100, 40, 50, 20 and 20 px apart. The last two cases both squeeze 6 s into a
    // pixel, so they must give the same step.
    for (const Case& c : std::vector<Case>{{12, 600, 2}, {60, 600, 4}, {120, 600, 10}, {3600, 600, 120}, {600, 100, 120}})
        EXPECT_DOUBLE_EQ(FrameTrimStrip::rulerStep(c.total, c.width), c.step) << c.total << " s over " << c.width;
    // 10 of 12 s over 600 px is 10 / 12 × 600 = 500. A total of 0 must give 0 rather than a
    // division by zero.
    EXPECT_DOUBLE_EQ(FrameTrimStrip::greenEnd(12, 600), 500) << "red from 10 s on";
    EXPECT_DOUBLE_EQ(FrameTrimStrip::greenEnd(10, 600), 600) << "no red bar at 10 s";
    EXPECT_DOUBLE_EQ(FrameTrimStrip::greenEnd(0, 600), 0);
}

class FrameTrimDialogReal : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so on other platforms none of
        // these tests makes a clip.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "plays on the real player (app_frame_studio_xvfb)";
    }
    // The folder is created first because saving a pixmap does not create it. The result of save
    // is ignored, so a missing screenshot does not fail the test.
    void shot(QWidget& w, const char* name)
    {
        const std::filesystem::path dir = testsupport::buildDir() / "test-output" / "live_frames";
        std::filesystem::create_directories(dir);
        w.grab().save(QString::fromStdString((dir / name).string()));
    }
    testsupport::IsolatedHome home;
};

TEST_F(FrameTrimDialogReal, SplitAtTenDeleteTheRestAndBuildATenSecondClip)
{
    const QString clip = home.path("trim source.mp4");
    ASSERT_TRUE(makeTrimClip(clip, 12));
    // The clip path is captured by value and the parts are moved on into the store, so the
    // callback leans on no local of the test while the build runs.
    FrameTrimDialog::Build build = [clip](std::vector<StudioSegment> parts, double clipSec,
                                          FrameTrimDialog::Progress progress) {
        return LiveFrameStore::commit(std::move(parts), clip, clipSec, std::move(progress));
    };
    FrameTrimDialog dialog(clip, 12, build);
    dialog.show();
    ASSERT_TRUE(waitUntil([&] { return dialog.player().ready(); }, 30000));
    ZqButton* remove = trimButton(dialog, QStringLiteral("Delete part"));
    ASSERT_NE(remove, nullptr);

    // 0.05 s is closer to the start than the 0.1 s limit, and 11.95 is equally close to the end at
    // 12, so both splits must leave the single part alone.
    dialog.seekTo(0.05);
    dialog.split();
    EXPECT_EQ(dialog.parts().size(), 1u) << "within 0.1 s of the start";
    dialog.seekTo(11.95);
    dialog.split();
    EXPECT_EQ(dialog.parts().size(), 1u) << "within 0.1 s of the end";
    dialog.pressAt(3);
    EXPECT_EQ(dialog.selected(), 0);
    EXPECT_FALSE(remove->isEnabled()) << "one part cannot be deleted";

    // Cuts at 4 and 7 leave 0..4, 4..7 and 7..12.
    dialog.seekTo(4);
    dialog.split();
    dialog.seekTo(7);
    dialog.split();
    ASSERT_EQ(dialog.parts().size(), 3u);
    testsupport::spin(50);
    shot(dialog, "trim_dialog_three_parts.png");

    // Back to two parts: 0..10 and 10..12, the second deleted.
    dialog.player().setSegments({{0, 10}, {10, 12}});
    // 11 s falls in 10..12, the part with index 1; with two parts present, deleting becomes
    // possible.
    dialog.pressAt(11);
    EXPECT_EQ(dialog.selected(), 1);
    EXPECT_TRUE(remove->isEnabled());
    dialog.deletePart();
    ASSERT_EQ(dialog.parts(), (std::vector<StudioSegment>{{0, 10}}));
    EXPECT_GE(FrameTrimStrip::greenEnd(10, 600), 600) << "the red bar is gone";

    // The spy has to exist before the build starts, or a quick finish could go uncounted.
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    // The task is not awaited: a QCoro task starts at once and runs to its first suspension, so
    // building() is already true here and the test can try to close the dialog meanwhile.
    dialog.buildClip();
    EXPECT_TRUE(dialog.building());
    dialog.reject();
    EXPECT_TRUE(dialog.isVisible()) << "no Escape or Cancel while building";
    ASSERT_TRUE(waitUntil([&] { return accepted.count() == 1; }, 60000));
    ASSERT_TRUE(dialog.built());
    // The reported length comes from the kept part 0..10 and is compared exactly; the encoded file
    // is allowed 0.1 s either way.
    EXPECT_DOUBLE_EQ(dialog.built()->seconds, 10);
    EXPECT_TRUE(QFileInfo(dialog.built()->path).fileName().startsWith(QLatin1String("frame_")));
    EXPECT_NEAR(probedSeconds(dialog.built()->path), 10.0, 0.1);
}

// Before anything is played the dialog already shows the clip's first picture, and a
// seek while paused shows the picture at the new place.
TEST_F(FrameTrimDialogReal, TheFirstPictureShowsBeforePlayAndASeekMovesIt)
{
    const QString clip = home.path("trim picture.mp4");
    ASSERT_TRUE(makeTrimClip(clip, 4));
    // The build callback is left empty, so this test must not call buildClip.
    FrameTrimDialog dialog(clip, 4, {});
    dialog.show();
    ASSERT_TRUE(waitUntil([&] { return dialog.player().ready(); }, 30000));
    auto* picture = dialog.findChild<QLabel*>(QStringLiteral("trimFramePicture"));
    ASSERT_TRUE(picture);
    ASSERT_TRUE(waitUntil([&] { return !picture->pixmap().isNull(); }, 10000)) << "a black box until Play";
    EXPECT_FALSE(dialog.player().playing());
    // Keeps its own image of the first picture, which stays the same when the label is given a new
    // pixmap.
    const QImage first = picture->pixmap().toImage();
    dialog.seekTo(2.5);
    EXPECT_TRUE(waitUntil([&] { return picture->pixmap().toImage() != first; }, 10000)) << "the seek showed nothing";
    EXPECT_FALSE(dialog.player().playing());
}

// Both trims on a real clip, in the light appearance and in the dark one (the app's
// Settings -> Appearance -> Dark and the studio's own Dark): the editor's trim keeps its
// black screen and the studio's dialog takes the studio's dark kit; every text reads.
TEST_F(FrameTrimDialogReal, BothTrimsReadInBothAppearances)
{
    const QString clip = home.path("trim look.mp4");
    ASSERT_TRUE(makeTrimClip(clip, 12));
    FrameTrimDialog::Build build = [](std::vector<StudioSegment>, double, FrameTrimDialog::Progress)
        -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    for (const bool dark : {false, true}) {
        // Declared ahead of the widgets, so the dark appearance is set before they are built and
        // ends only after they are destroyed, at the close of each pass.
        std::optional<testsupport::DarkAppearance> appearance;
        if (dark)
            appearance.emplace();
        const QString suffix = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
        {
            // Lives in an inner scope so that this screen and its player are gone before the
            // dialog opens the same clip.
            FrameTrimScreen screen(clip, 12, 10);
            screen.resize(900, 700);
            screen.show();
            ASSERT_TRUE(waitUntil([&] { return screen.ready(); }, 30000));
            testsupport::expectReadable(&screen, QStringLiteral("look_frame_trim") + suffix);
        }
        FrameTrimDialog dialog(clip, 12, build);
        dialog.show();
        ASSERT_TRUE(waitUntil([&] { return dialog.player().ready(); }, 30000));
        // A split at 4 and a press at 6 select the second part, so the readability check also
        // covers the strip with a selection.
        dialog.seekTo(4);
        dialog.split();
        dialog.pressAt(6);
        testsupport::expectReadable(&dialog, QStringLiteral("look_live_frame_trim") + suffix);
    }
}

TEST_F(FrameTrimDialogReal, AnUnplayableFileStillBuildsAndAFailedBuildKeepsTheDialog)
{
    const QString broken = home.path("broken.mp4");
    {
        // The inner scope closes the file, and so writes it out, before the dialog tries to open
        // it.
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a video at all");
    }
    int builds = 0;
    bool succeed = false;
    // Captures by reference, so changing `succeed` between two builds changes the next answer; the
    // counter and the flag are declared before the dialog and outlive it.
    FrameTrimDialog::Build build = [&](std::vector<StudioSegment>, double, FrameTrimDialog::Progress progress)
        -> QCoro::Task<std::optional<QString>> {
        ++builds;
        progress(0.5);
        co_return succeed ? std::optional<QString>(QStringLiteral("/frames/frame_1.mp4")) : std::nullopt;
    };
    FrameTrimDialog dialog(broken, 6, build);
    dialog.show();
    ASSERT_TRUE(waitUntil([&] { return dialog.player().failed(); }, 30000));
    EXPECT_TRUE(trimDialogShows(dialog, QStringLiteral("This video cannot be played here.")));
    ZqButton* done = trimButton(dialog, QStringLiteral("Done"));
    ASSERT_NE(done, nullptr);
    EXPECT_TRUE(done->isEnabled());

    // Here the task is run to its end, so the note and the building state can be checked straight
    // away.
    testsupport::run(dialog.buildClip());
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(dialog.note(), QStringLiteral("The frame could not be built. Please try again."));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.building());

    // The second try goes through the same dialog, so a failed build must have left it able to
    // start another.
    succeed = true;
    testsupport::run(dialog.buildClip());
    ASSERT_TRUE(dialog.built());
    // The file never yields a length, so 6 comes from the duration given to the constructor, kept
    // whole as one part.
    EXPECT_DOUBLE_EQ(dialog.built()->seconds, 6);
}
