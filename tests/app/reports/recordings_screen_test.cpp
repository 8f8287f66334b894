// The reporter recordings screen over a real folder: names, facts from ffprobe of
// lavfi clips (a stream-copied rotation included), rename and delete.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>

#include <nlohmann/json.hpp>

#include "app/screens/reporter_recordings_screen.h"
#include "app/widgets/notice.h"
#include "app/widgets/report_dialogs.h"
#include "engine_qt/embedding.h"
#include "frame_forge/frame_forge.h"
#include "reports_test_fixture.h"
#include "support/ffmpeg_tool.h"
#include "support/test_paths.h"

using namespace reportstest;

namespace {

TEST(RecordingTexts, NamesDurationsSizesAndRotations)
{
    // A rec_ name is read as date and time and shown day first with the seconds dropped:
    // 20240305_090712 becomes 05-03-2024 09:07. Other names lose only their last extension, a bare
    // ".mp4" stays whole so the label is not empty, and a backslash counts as a path separator.
    const std::vector<std::pair<const char*, const char*>> names = {
        {"/r/rec_20240305_090712.mp4", "Recording 05-03-2024 09:07"}, {"/r/interview.final.mp4", "interview.final"},
        {"/r/.mp4", ".mp4"}, {"C:\\r\\clip.mp4", "clip"}};
    for (const auto& [path, shown] : names)
        EXPECT_EQ(ReporterRecordingsScreen::friendlyName(QString::fromUtf8(path)), QString::fromUtf8(shown)) << path;
    // Zero shows as dashes. Minutes never roll over into hours (3725000 ms is 3725 s, 62 * 60 +
    // 5), and part seconds are cut off, so 999 ms stays 00:00.
    const std::vector<std::pair<qint64, const char*>> durations = {{0, "--:--"}, {75000, "01:15"}, {3725000, "62:05"}, {999, "00:00"}};
    for (const auto& [ms, shown] : durations)
        EXPECT_EQ(ReporterRecordingsScreen::fmtDur(ms), QString::fromUtf8(shown)) << ms;
    // Units are 1024-based and rounded: 1000 bytes is 0.98 KB and shows as 1 KB, while 3565158 /
    // 1048576 gives 3.4 MB. Zero gives an empty text.
    const std::vector<std::pair<qint64, const char*>> sizes = {{0, ""}, {1000, "1 KB"}, {1048576, "1.0 MB"}, {3565158, "3.4 MB"}};
    for (const auto& [bytes, shown] : sizes)
        EXPECT_EQ(ReporterRecordingsScreen::fmtSize(bytes), QString::fromUtf8(shown)) << bytes;
    using J = nlohmann::ordered_json;
    // A quarter turn in either direction swaps the sides before they are compared, so 1920x1080 at
    // 90 or -90 is portrait, while 180 keeps it landscape. A failed probe or a zero size falls
    // back to not portrait.
    const std::vector<std::pair<J, bool>> probes = {
        {{{"width", 1080}, {"height", 1920}}, true},   {{{"width", 1920}, {"height", 1080}, {"rotation", 90}}, true},
        {{{"width", 1920}, {"height", 1080}, {"rotation", -90}}, true}, {{{"width", 1920}, {"height", 1080}, {"rotation", 180}}, false},
        {{{"error", "x"}}, false}, {{{"width", 0}, {"height", 0}}, false}};
    for (const auto& [probe, portrait] : probes)
        EXPECT_EQ(ReporterRecordingsScreen::metaFromProbe(probe, 0).portrait, portrait) << probe.dump();
}

class Recordings : public ReportsFixture {
protected:
    void SetUp() override
    {
        ReportsFixture::SetUp();
        // The frame extractor makes the cards' thumbnails.
        FrameForgePluginRegisterWithRegistrar(embedding.pluginRegistry()->registrarForPlugin("FrameForgePlugin"));
        dir = ReporterRecordingsScreen::recordingsDir();
        QDir().mkpath(dir);
        // Choice dialogs are answered with 1 at once, so the deletion below needs no user.
        ReportDialogs::seam().choose = [](QWidget*, const ReportChoice&) { return 1; };
        // Reads the member at call time, so a test sets formAnswer just before each rename; until
        // then it is empty.
        ReportDialogs::seam().form = [this](QWidget*, const ReportForm&) { return formAnswer; };
    }
    void TearDown() override
    {
        // The form lambda holds this fixture's pointer, so the seam must be reset before the
        // fixture is destroyed.
        ReportDialogs::reset();
        ReportsFixture::TearDown();
    }
    QString noticeText(QWidget* w) const
    {
        Notice* n = Notice::current(w);
        return n ? n->text() : QString();
    }
    engine_qt::Embedding embedding;
    QString dir;
    std::optional<QStringList> formAnswer;
};

TEST_F(Recordings, ListsProbesRenamesAndDeletes)
{
    ASSERT_TRUE(testsupport::ffmpeg({"-f", "lavfi", "-i", "testsrc=size=108x192:rate=25:duration=3", "-pix_fmt", "yuv420p",
                                     dir + "/rec_20240305_090712.mp4"}));
    const QString flat = AppDirs::files() + "/flat.mp4";
    ASSERT_TRUE(testsupport::ffmpeg({"-f", "lavfi", "-i", "testsrc=size=192x108:rate=25:duration=1", "-pix_fmt", "yuv420p", flat}));
    // Copying the stream leaves the coded frames at 192x108, so only the rotation entry can make
    // this clip portrait. The source lies outside the recordings folder to stay out of the list,
    // and the upper-case extension must still be accepted.
    ASSERT_TRUE(testsupport::ffmpeg({"-i", flat, "-c", "copy", "-metadata:s:v:0", "rotate=90", dir + "/CLIP.MP4"}));
    // Two decoys that must not be listed: a file with another extension, and below it a folder
    // whose name ends in .mp4.
    ASSERT_TRUE(writeFile(dir + "/clip.mov", "x"));
    QDir().mkpath(dir + "/x.mp4");

    ReporterRecordingsScreen screen;
    screen.resize(700, 500);
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return !screen.isLoading(); }));
    EXPECT_EQ(screen.recordings(), (QStringList{dir + "/rec_20240305_090712.mp4", dir + "/CLIP.MP4"}));
    // Loading ends with the file list; the probe results are waited for separately, with a longer
    // limit.
    ASSERT_TRUE(waitUntil([&] { return screen.metaOf(dir + "/CLIP.MP4") && screen.metaOf(dir + "/rec_20240305_090712.mp4"); }, 60000));
    EXPECT_TRUE(screen.metaOf(dir + "/CLIP.MP4")->portrait) << "the stream-copied rotation turns it upright";
    EXPECT_EQ(screen.metaOf(dir + "/rec_20240305_090712.mp4")->durationMs, 3000);
    EXPECT_TRUE(screen.metaOf(dir + "/CLIP.MP4")->thumbnail) << "a frame of the clip";
    const QString shots = QString::fromStdString((testsupport::buildDir() / "screenshots").string());
    testsupport::spin(150);
    EXPECT_TRUE(screen.grab().save(shots + "/recordings.png"));

    // Rename never replaces: "Interview" exists, so the clip becomes "Interview_1".
    ASSERT_TRUE(writeFile(dir + "/Interview.mp4", "keep"));
    // The blanks around the name must be trimmed, otherwise it would not collide with the existing
    // file.
    formAnswer = QStringList{QStringLiteral(" Interview ")};
    run(screen.rename(dir + "/CLIP.MP4"));
    EXPECT_TRUE(QFileInfo::exists(dir + "/Interview_1.mp4"));
    EXPECT_EQ(readFile(dir + "/Interview.mp4"), "keep");
    EXPECT_EQ(noticeText(&screen), QStringLiteral("Renamed"));
    // Characters unfit for a file name each become an underscore, and the .mp4 extension is kept.
    formAnswer = QStringList{QStringLiteral("a/b:c")};
    run(screen.rename(dir + "/Interview_1.mp4"));
    EXPECT_TRUE(QFileInfo::exists(dir + "/a_b_c.mp4"));

    // One of two deletions fails (its file went meanwhile): the count says so.
    screen.enterSelection(dir + "/a_b_c.mp4");
    screen.toggleSelect(dir + "/Interview.mp4");
    testsupport::spin(100);
    EXPECT_TRUE(screen.grab().save(shots + "/recordings_selection.png"));
    // Removed only after it was selected, so it still counts towards the two.
    QFile::remove(dir + "/Interview.mp4");
    run(screen.deleteSelected());
    EXPECT_EQ(noticeText(&screen), QStringLiteral("Deleted 1 of 2"));
    EXPECT_TRUE(Notice::current(&screen)->isError());
    EXPECT_FALSE(screen.selectionMode());
    EXPECT_EQ(screen.recordings(), QStringList{dir + "/rec_20240305_090712.mp4"});
    screen.record();
    EXPECT_EQ(noticeText(&screen), QStringLiteral("Recording works on the mobile app. Please use your phone."));
}

} // namespace
