// Conversions as real ffmpeg runs: reusing a valid copy, remaking an emptied one,
// cancelling mid-run and during the retry (only this conversion's runs stop), and the
// encoder detection when the listed hardware encoders cannot run here.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <memory>

#include "app/services/ffmpeg_service.h"
#include "app/services/media_normalize_index.h"
#include "app/services/media_normalize_service.h"
#include "media_fixtures.h"
#include "support/isolated_home.h"
#include "support/run_task.h"
#include "support/test_files.h"

using testsupport::run;
namespace fx = mediafixtures;

namespace {

// Processes whose command line mentions `needle`.
int processesMentioning(const QString& needle)
{
    int count = 0;
    QDirIterator it("/proc", QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        QFile f(it.filePath() + "/cmdline");
        if (f.open(QIODevice::ReadOnly) && f.readAll().replace('\0', ' ').contains(needle.toUtf8()))
            ++count;
    }
    return count;
}

class NormalizeRuns : public ::testing::Test {
protected:
    void SetUp() override
    {
        fx::keepDownloadsInside(home);
        QDir().mkpath(home.path("in"));
    }
    void TearDown() override { MediaNormalizeService::setEncoderForTesting({}); }
    QString path(const char* name) const { return home.path(name); }
    NormalizeProbe probeOf(const QString& file)
    {
        auto p = run(MediaNormalizeService::probe(file, true));
        EXPECT_TRUE(p);
        return p.value_or(NormalizeProbe{});
    }
    testsupport::IsolatedHome home;
};

TEST_F(NormalizeRuns, ReusesAValidCopyAndRemakesAnEmptiedOne)
{
    const QString src = path("in/h.mp4");
    ASSERT_TRUE(fx::hevcClip(src));
    const NormalizeProbe probe = probeOf(src);
    EXPECT_FALSE(run(MediaNormalizeService::findValidCached(probe, std::nullopt)));
    const auto first = run(MediaNormalizeService::convert(probe, std::nullopt, {}, nullptr));
    ASSERT_TRUE(first.success) << first.error.toStdString();
    const auto index = run(MediaNormalizeIndex::loadAll());
    ASSERT_EQ(index.size(), 1u);
    EXPECT_EQ(index[0].reason, "HEVC");
    EXPECT_EQ(index[0].sourcePath, src);
    EXPECT_EQ(index[0].width, 160);

    // The same source and options: the copy is handed out without any run.
    const QDateTime made = QFileInfo(first.outputPath).lastModified();
    EXPECT_EQ(run(MediaNormalizeService::findValidCached(probe, std::nullopt)), first.outputPath);
    EXPECT_EQ(QFileInfo(first.outputPath).lastModified(), made);
    // Other options are another copy.
    EXPECT_FALSE(run(MediaNormalizeService::findValidCached(probe, VideoFixOptions{720, "best", false})));

    // An emptied copy is deleted and made again.
    ASSERT_TRUE(QFile(first.outputPath).resize(0));
    EXPECT_FALSE(run(MediaNormalizeService::findValidCached(probe, std::nullopt)));
    EXPECT_FALSE(QFile::exists(first.outputPath));
    const auto second = run(MediaNormalizeService::convert(probe, std::nullopt, {}, nullptr));
    ASSERT_TRUE(second.success);
    EXPECT_EQ(second.outputPath, first.outputPath);
    // A copy that is not empty but unplayable loses its index entry too.
    ASSERT_TRUE(testsupport::writeFile(first.outputPath, "not a video"));
    EXPECT_FALSE(run(MediaNormalizeService::findValidCached(probe, std::nullopt)));
    EXPECT_TRUE(run(MediaNormalizeIndex::loadAll()).empty());
}

TEST_F(NormalizeRuns, CancelStopsOnlyThisConversionAlsoDuringTheRetry)
{
    // 20 s long, so the conversion is still running when it is cancelled: one second
    // encoded and repeated by stream copy, as long to convert and far cheaper to make.
    const QString second = path("in/second.mp4");
    const QString src = path("in/long.mp4");
    ASSERT_TRUE(fx::ffmpeg({"-f", "lavfi", "-i", "testsrc=size=1280x720:rate=30:duration=1", "-c:v", "mpeg4", "-q:v",
                            "8", second}));
    ASSERT_TRUE(fx::ffmpeg({"-stream_loop", "19", "-i", second, "-c", "copy", src}));
    QFile::remove(second);
    NormalizeProbe probe = probeOf(src);
    probe.codec = "hevc"; // ask for a re-encode
    const VideoFixOptions slow{0, "best", false};

    // A run of another group goes on while the conversion is cancelled.
    auto other = FFmpegService::run({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=4", "-f", "null", "-"},
                                    FFmpegService::newGroup());
    for (const QString encoder : {"libx264", "h264_nvenc"}) {
        SCOPED_TRACE(encoder.toStdString());
        // With a hardware encoder the first run fails here and the cancel lands in the
        // libx264 retry.
        MediaNormalizeService::setEncoderForTesting(encoder);
        auto token = std::make_shared<NormalizeCancelToken>();
        auto task = MediaNormalizeService::convert(probe, slow,
                                                   [token](double f) {
                                                       if (f > 0)
                                                           token->cancel();
                                                   },
                                                   token);
        const NormalizeResult r = run(std::move(task));
        EXPECT_FALSE(r.success);
        EXPECT_EQ(r.error, "cancelled");
        const QString copies = MediaNormalizeService::getStorageDir();
        EXPECT_TRUE(QDir(copies).entryList(QDir::Files).isEmpty());
        EXPECT_EQ(processesMentioning(copies), 0);
    }
    EXPECT_TRUE(run(std::move(other)).ok);

    // A token cancelled before the start runs nothing.
    auto token = std::make_shared<NormalizeCancelToken>();
    token->cancel();
    bool progressed = false;
    const auto early = run(MediaNormalizeService::convert(probe, slow, [&](double) { progressed = true; }, token));
    EXPECT_EQ(early.error, "cancelled");
    EXPECT_FALSE(progressed);
}

TEST_F(NormalizeRuns, DetectionSettlesOnAnEncoderThatRuns)
{
    MediaNormalizeService::setEncoderForTesting({});
    // Both callers share the one detection in flight.
    auto a = MediaNormalizeService::detectEncoder();
    auto b = MediaNormalizeService::detectEncoder();
    EXPECT_EQ(run(std::move(a)), "libx264");
    EXPECT_EQ(run(std::move(b)), "libx264");
    EXPECT_EQ(MediaNormalizeService::cachedEncoder(), "libx264");
    // No test encode is left behind.
    QDirIterator it(home.path("cache"), {"probe_*"}, QDir::Files, QDirIterator::Subdirectories);
    EXPECT_FALSE(it.hasNext());
}

} // namespace
