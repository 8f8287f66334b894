// Exports into the saved reels library on the real image reel plug-in: a new reel, a
// replacement (kept on cancel), a reel saved as new, and the MP4 probed with ffprobe.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>

#include "../../native/render/render_test_support.h"
#include "app/models/image_reel_data.h"
#include "app/utils/app_dirs.h"
#include "app/services/reel_library_export.h"
#include "app/services/saved_reels_service.h"
#include "engine_qt/embedding.h"
#include "frame_forge/frame_forge.h"
#include "support/isolated_home.h"
#include "support/run_task.h"

using testsupport::run;

namespace {

// An unreadable file gives an empty array, which cannot equal the 32 bytes of a real digest.
QByteArray sha256(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

class ReelLibraryExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must come before a test runs a ReelLibraryExport, which renders through this plug-in.
        ImageReelEnginePluginRegisterWithRegistrar(
            embedding.pluginRegistry()->registrarForPlugin("ImageReelEnginePlugin"));
        for (const char* colour : {"red", "blue", "green"}) {
            const auto path = home.dir() / (std::string(colour) + ".png");
            ASSERT_TRUE(rendertest::solidPng(path, 320, 180, colour));
            pictures.push_back(QString::fromStdString(path.string()));
        }
    }
    // The three pictures each last `seconds`, and the fades do not shorten the reel: reel(0.5)
    // plays for 1.5 s.
    ImageReelData reel(double seconds)
    {
        ImageReelData r;
        // The same size that exportReel hands to the job, so the model and the render agree.
        r.outputWidth = kW;
        r.outputHeight = kH;
        for (const QString& p : pictures)
            r.images.emplace_back(p, seconds, ReelAnimationPreset::zoomIn, ReelTransition::fade);
        return r;
    }
    // Runs one export to its end and hands back the outcome. An empty replaceId makes a new
    // library entry, any other id names the entry to render over. With cancelAtOnce the job is
    // cancelled from its own progress report, so the cancel arrives once the export is under way.
    ReelLibraryExportOutcome exportReel(const ImageReelData& r, const QString& replaceId = {},
                                        const QString& replaceName = {}, bool cancelAtOnce = false)
    {
        ReelLibraryExport job(r, replaceId, replaceName, kW, kH);
        std::vector<double> progress;
        // The callback holds `job` and `progress` by reference. Both are declared before the task,
        // and run() finishes the task before they go out of scope.
        auto task = job.run([&](double p) {
            progress.push_back(p);
            if (cancelAtOnce)
                job.cancel();
        });
        ReelLibraryExportOutcome outcome = run(std::move(task));
        // Checked after the run, so one failing export lists every value outside 0 to 1.
        for (double p : progress)
            EXPECT_TRUE(p >= 0.0 && p <= 1.0) << p;
        return outcome;
    }

    // Both numbers are even, as yuv420p needs for its chroma planes of half the width and height.
    static constexpr int kW = 320, kH = 180;
    // Declared first and so destroyed last: the embedding shuts down while the home folder still
    // exists.
    testsupport::IsolatedHome home;
    engine_qt::Embedding embedding;
    std::vector<QString> pictures;
};

TEST_F(ReelLibraryExportTest, NewReplaceCancelAndSaveAsNew)
{
    // A new reel: a complete folder and a video of the engine's plain length.
    const ImageReelData first = reel(0.5);
    const ReelLibraryExportOutcome made = exportReel(first);
    ASSERT_TRUE(made.render.success) << made.render.error.toStdString();
    ASSERT_TRUE(made.entry);
    const SavedReelEntry entry = *made.entry;
    // The isolated home starts with an empty library, so the first default name carries the number
    // 1.
    EXPECT_EQ(entry.name, "Reel 1");
    for (const char* file : {"/video.mp4", "/project.json", "/meta.json", "/thumbnail.png"})
        EXPECT_TRUE(QFile::exists(SavedReelsService::folderPath(entry.id) + file)) << file;
    const rendertest::Probe probe = rendertest::probe(entry.videoPath.toStdString());
    EXPECT_EQ(probe.codec, "h264");
    EXPECT_EQ(probe.pixFmt, "yuv420p");
    EXPECT_EQ(probe.width, kW);
    EXPECT_EQ(probe.height, kH);
    // Three pictures of 0.5 s give 1.5 s, which is 45 frames at 30 per second. Rounding keeps a
    // sum like 44.999 from being cut to 44.
    EXPECT_EQ(probe.frames, std::lround(30 * first.playbackSumSec()));
    auto reopened = run(SavedReelsService::loadProject(entry));
    ASSERT_TRUE(reopened);
    // The stored project must give back the whole model, not just its pictures.
    EXPECT_EQ(*reopened, first);

    // A replacement cancelled mid-render keeps the earlier video.
    const QByteArray before = sha256(entry.videoPath);
    // Three pictures of 20 s make a render of a minute, long enough for the cancel to arrive
    // before it is done.
    const ReelLibraryExportOutcome cancelled = exportReel(reel(20.0), entry.id, entry.name, true);
    EXPECT_TRUE(cancelled.render.cancelled);
    EXPECT_EQ(sha256(entry.videoPath), before);
    // No partly written file may stay beside the earlier video either.
    EXPECT_FALSE(QFile::exists(SavedReelsService::folderPath(entry.id) + "/video.rendering.mp4"));

    // A replacement: same path, new bytes, same name.
    const ReelLibraryExportOutcome replaced = exportReel(reel(0.4), entry.id, entry.name);
    ASSERT_TRUE(replaced.entry);
    EXPECT_EQ(replaced.entry->videoPath, entry.videoPath);
    EXPECT_EQ(replaced.entry->name, entry.name);
    // `before` still stands for the first export, since the cancelled run left that file as it
    // was.
    EXPECT_NE(sha256(entry.videoPath), before);
    // Three pictures of 0.4 s last 1.2 s, hence 36 frames. The count shows that the new reel is in
    // the file, where different bytes alone would not.
    EXPECT_EQ(rendertest::probe(entry.videoPath.toStdString()).frames, std::lround(30 * 1.2));

    // Saved as new: a fresh id and the next default name.
    const ReelLibraryExportOutcome copy = exportReel(first);
    ASSERT_TRUE(copy.entry);
    EXPECT_NE(copy.entry->id, entry.id);
    // The replacement used up no number: the library holds one reel until now, so this one becomes
    // the second.
    EXPECT_EQ(copy.entry->name, "Reel 2");
}

TEST_F(ReelLibraryExportTest, AFailedRenderLeavesNoFolder)
{
    ImageReelData bad = reel(0.5);
    // With no pictures there is nothing to render, so the export has to fail with a message
    // instead of making an empty video.
    bad.images.clear();
    const ReelLibraryExportOutcome outcome = exportReel(bad);
    EXPECT_FALSE(outcome.render.success);
    EXPECT_FALSE(outcome.render.error.isEmpty());
    EXPECT_TRUE(run(SavedReelsService::list()).empty());
    // The disk is looked at apart from list(), so a leftover folder is noticed even if the library
    // would not list it.
    EXPECT_TRUE(QDir(AppDirs::files() + "/image_reels").entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

TEST(ReelLibraryExportFigures, BitrateAndProgressText)
{
    struct Case { int w, h; std::int64_t bitrate; };
    // The rate goes by the number of pixels, not by either side. 1000 x 500 is exactly 500,000
    // pixels and still gets the lowest rate, while one pixel more (500001 x 1) gets the next. 1280
    // x 720, with 921,600 pixels, lies in that same second step.
    for (const Case& c : {Case{1000, 500, 2500000}, Case{500001, 1, 5000000}, Case{1280, 720, 5000000},
                          Case{1920, 1080, 8000000}, Case{3840, 2160, 13000000}})
        EXPECT_EQ(ReelLibraryExport::bitrateFor(c.w, c.h), c.bitrate) << c.w << "x" << c.h;
    EXPECT_EQ(ReelLibraryExport::progressText(0), "Starting…");
    // Rounded to the nearest percent: 25.7 becomes 26, where cutting off would give 25. The 1.7
    // below is held to 100.
    EXPECT_EQ(ReelLibraryExport::progressText(0.257), "Rendering… 26%");
    EXPECT_EQ(ReelLibraryExport::progressText(1.7), "Rendering… 100%");
}

} // namespace
