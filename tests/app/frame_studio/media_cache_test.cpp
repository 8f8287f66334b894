// The composite timeline's media caches: six filmstrip frames per clip through the real
// frame extractor, and audio peaks from one real ffmpeg run kept in peak files; the
// waveform painter's bars under the kept parts.
#include <QDir>
#include <QFile>
#include <QPainter>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "app/models/studio_data.h"
#include "app/screens/studio_editor/studio_media_cache.h"
#include "app/screens/studio_editor/wave_painter.h"
#include "app/utils/app_dirs.h"
#include "app/services/ffmpeg_service.h"
#include "engine_qt/embedding.h"
#include "frame_forge/frame_forge.h"
#include "support/ffmpeg_tool.h"
#include "support/isolated_home.h"
#include "support/run_task.h"

namespace {

// Runs StudioMediaCache and WavePainter against short clips that ffmpeg makes inside an isolated
// home. The waveform cases swap the cache's wave runner for a counting one, so a test can tell a
// fresh ffmpeg run from a peak file read back, and they compare the stored bytes whole. The
// filmstrip case needs the frame plugin registered before it loads thumbnails. The peak rules and
// the painter are checked on values built in memory, without any clip.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, so a missing peak file shows up as a failed
    // comparison.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList filesIn(const QString& dir)
{
    // QDir sorts by name unless told otherwise, so two listings of an unchanged folder compare
    // equal.
    return QDir(dir).entryList(QDir::Files | QDir::NoDotAndDotDot);
}

// Counts the waveform's ffmpeg runs and passes them on to the real runner.
struct CountingWaveRunner {
    // Counted before the run starts, so a run that fails counts too.
    int runs = 0;
    CountingWaveRunner()
    {
        StudioMediaCache::setWaveRunner([this](QStringList args) -> QCoro::Task<StudioMediaCache::WaveRun> {
            ++runs;
            auto task = FFmpegService::run(std::move(args));
            const FFmpegService::RunResult r = co_await task;
            co_return StudioMediaCache::WaveRun{r.ok, r.error};
        });
    }
    // The runner is static and holds a pointer to this object, so it is emptied before the object
    // goes away.
    ~CountingWaveRunner() { StudioMediaCache::setWaveRunner({}); }
};

TEST(StudioWaveform, PeakFilesFromARealRun)
{
    testsupport::IsolatedHome home;
    const QString dir = home.path("media");
    QDir().mkpath(dir);
    const QString clip = dir + "/tone.mp4";
    // The black picture gives the clip a video stream beside its sound, so the waveform has to be
    // taken from an ordinary video file.
    ASSERT_TRUE(testsupport::ffmpeg({"-f", "lavfi", "-i", "sine=frequency=300:duration=10", "-f", "lavfi", "-i",
                                     "color=c=black:s=64x36:d=10", "-shortest", "-c:a", "aac", clip}));
    CountingWaveRunner counter;

    StudioMediaCache first;
    testsupport::run(first.loadWaveform(clip));
    ASSERT_EQ(counter.runs, 1);
    const QString peakFile = StudioMediaCache::peakFilePath(clip);
    EXPECT_TRUE(peakFile.startsWith(AppDirs::files() + "/cache/studio_wave/"));
    const QByteArray bytes = readAll(peakFile);
    // 10,000 samples: 260 peaks in buckets of 39; the loop stops at peak 257.
    ASSERT_EQ(bytes.size(), 260);
    // 256 buckets of 39 cover 9,984 samples, peak 256 takes the last 16, and peaks 257 to 259 are
    // never filled.
    EXPECT_EQ(bytes.right(3), QByteArray(3, '\0'));
    // One byte holds one peak. The cast matters because a plain char can be signed, and a loud
    // peak would then read as negative.
    EXPECT_GT(quint8(bytes[100]), 150u) << "a steady tone stays near the loudest bucket";
    ASSERT_TRUE(first.peaks(clip));
    EXPECT_EQ(first.peaks(clip)->size(), 260u);

    // Another screen reads the file back and runs nothing.
    StudioMediaCache second;
    testsupport::run(second.loadWaveform(clip));
    EXPECT_EQ(counter.runs, 1);
    // Turning the loaded peaks back into bytes gives the same file content, so nothing is lost
    // between storing and loading.
    EXPECT_EQ(StudioMediaCache::peakBytes(*second.peaks(clip)), bytes);

    // A name with quotes and an option-like word is one argument: same peaks, no stray file.
    const QString odd = dir + "/a \"b\" -y.mp4";
    // The copy has the same sound under another path. The count rising to 2 below shows that peaks
    // are kept by path, not by content.
    ASSERT_TRUE(QFile::copy(clip, odd));
    // Listed after the copy is made, so the copy itself does not count as a stray file.
    const QStringList before = filesIn(dir);
    const QStringList tmpBefore = filesIn(AppDirs::cacheSync());
    StudioMediaCache third;
    testsupport::run(third.loadWaveform(odd));
    EXPECT_EQ(counter.runs, 2);
    EXPECT_EQ(readAll(StudioMediaCache::peakFilePath(odd)), bytes);
    EXPECT_EQ(filesIn(dir), before);
    EXPECT_EQ(filesIn(AppDirs::cacheSync()), tmpBefore) << "the sample file is removed";

    // A peak file under 8 bytes is computed again.
    QFile shortFile(peakFile);
    ASSERT_TRUE(shortFile.open(QIODevice::WriteOnly));
    shortFile.write("12345");
    shortFile.close();
    // A new cache holds no peaks in memory yet, so the load has to look at the shortened file.
    StudioMediaCache fourth;
    testsupport::run(fourth.loadWaveform(clip));
    EXPECT_EQ(counter.runs, 3);
    EXPECT_EQ(readAll(peakFile), bytes);
}

TEST(StudioWaveform, FailedRunStoresNothingAndRetries)
{
    testsupport::IsolatedHome home;
    const QString still = home.path("pic.mp4");
    ASSERT_TRUE(testsupport::ffmpeg({"-f", "lavfi", "-i", "color=c=red:s=64x36:d=1", still})); // no sound
    CountingWaveRunner counter;
    StudioMediaCache cache;
    testsupport::run(cache.loadWaveform(still));
    EXPECT_FALSE(cache.peaks(still));
    EXPECT_FALSE(QFile::exists(StudioMediaCache::peakFilePath(still)));
    // The same cache is asked again. A second run shows that a failure is not remembered, unlike
    // an unreadable clip's thumbnails.
    testsupport::run(cache.loadWaveform(still));
    EXPECT_EQ(counter.runs, 2);
}

TEST(StudioWaveform, PeakRules)
{
    // Makes n samples that swing between -v and v, so every full bucket of two or more has the
    // same loudness v.
    const auto samples = [](int n, qint16 v) {
        QByteArray b;
        for (int i = 0; i < n; ++i) {
            const qint16 s = (i % 2) ? v : qint16(-v);
            b.append(reinterpret_cast<const char*>(&s), 2);
        }
        return b;
    };
    struct Case {
        int samples;
        size_t count;
        size_t lastFilled; // index of the last non-zero peak
    };
    // 30 minutes: 6000 peaks of 300 samples; under 0.26 s: bucket 1, the rest stays 0.
    for (const Case c : {Case{10000, 260, 256}, Case{1800000, 6000, 5999}, Case{100, 260, 99}}) {
        const auto peaks = StudioMediaCache::peaksFromSamples(samples(c.samples, 1000));
        ASSERT_EQ(peaks.size(), c.count) << c.samples;
        // Peaks are relative to the loudest bucket: 1000 against a loudest value of 1000 gives
        // 1.0.
        EXPECT_DOUBLE_EQ(peaks[c.lastFilled], 1.0) << c.samples;
        // The 30 minute case fills its last peak, 5999, so it has no following peak to look at.
        if (c.lastFilled + 1 < peaks.size()) {
            EXPECT_EQ(peaks[c.lastFilled + 1], 0.0) << c.samples;
        }
    }
    EXPECT_EQ(StudioMediaCache::peaksFromSamples({}), std::vector<double>(260, 0.0));
    // Silence has a loudest value of 0, and the result must still be plain zeros and not the
    // outcome of a division by it.
    EXPECT_EQ(StudioMediaCache::peaksFromSamples(samples(500, 0)), std::vector<double>(260, 0.0));
    EXPECT_EQ(StudioMediaCache::pathHash("a"), 0xaf63dc4c8601ec8cull) << "64-bit FNV-1a";
    // The path stays one list entry with its quotes unescaped. Mono at 1000 Hz means one sample
    // per millisecond, which is how 10 seconds become 10,000 samples.
    EXPECT_EQ(StudioMediaCache::waveArguments("/x/a \"b\".mp4", "/t/o.pcm"),
              (QStringList{"-y", "-i", "/x/a \"b\".mp4", "-vn", "-ac", "1", "-ar", "1000", "-f", "s16le", "/t/o.pcm"}));
}

TEST(StudioFilmstrip, SixFramesPairedWithTheirTimes)
{
    testsupport::IsolatedHome home;
    engine_qt::Embedding embedding;
    FrameForgePluginRegisterWithRegistrar(embedding.pluginRegistry()->registrarForPlugin("FrameForgePlugin"));
    const QString clip = home.path("bars.mp4");
    ASSERT_TRUE(testsupport::ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=640x360:r=25:d=6", "-pix_fmt", "yuv420p", clip}));
    // A duration this short is treated as 5 seconds. Each time is the middle of one sixth: 5 ×
    // 1/12, 5 × 3/12 and so on up to 5 × 11/12.
    EXPECT_EQ(StudioMediaCache::thumbTimes(0.05),
              (std::vector<double>{5.0 / 12, 15.0 / 12, 25.0 / 12, 35.0 / 12, 45.0 / 12, 55.0 / 12}));
    StudioMediaCache cache;
    testsupport::run(cache.loadThumbs(clip, 6));
    const auto* list = cache.thumbs(clip);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 6u);
    // Six seconds in six slices of one second put the middles at 0.5, 1.5 and on to 5.5.
    EXPECT_DOUBLE_EQ((*list)[0].t, 0.5);
    EXPECT_DOUBLE_EQ((*list)[5].t, 5.5);
    // The 640x360 picture is scaled down until its longer side is 256.
    EXPECT_EQ(std::max((*list)[0].img.width(), (*list)[0].img.height()), 256);
    // nearest by time; an equal distance keeps the earlier one
    EXPECT_EQ(cache.nearestThumb(clip, 1.0).cacheKey(), (*list)[0].img.cacheKey());
    // 1.01 is 0.51 from the first frame and 0.49 from the second. The cache key tells which stored
    // image came back without comparing pixels.
    EXPECT_EQ(cache.nearestThumb(clip, 1.01).cacheKey(), (*list)[1].img.cacheKey());
    EXPECT_TRUE(cache.nearestThumb("/no/such.mp4", 1).isNull());
    // An unreadable clip gets an empty list, and is not tried again.
    testsupport::run(cache.loadThumbs(home.path("missing.mp4"), 3));
    // A list that exists but is empty means the clip was tried; a null pointer would mean it has
    // no entry.
    ASSERT_TRUE(cache.thumbs(home.path("missing.mp4")));
    EXPECT_TRUE(cache.thumbs(home.path("missing.mp4"))->empty());
}

TEST(StudioWaveform, PainterDrawsUnderEachKeptPart)
{
    StudioData d;
    d.fgPath = "/c.mp4";
    d.fgDurationSec = 10;
    d.fgSegments = {{0, 2}, {6, 10}};
    // At 50 px a second the first part is 2 × 50 = 100 wide and starts at 100 - 1 × 50 = 50. The
    // second follows directly at 150 although it begins at second 6 of the source, because kept
    // parts lie end to end.
    const auto segs = WavePainter::segsOf(d, 100, 1, 50);
    ASSERT_EQ(segs.size(), 2u);
    EXPECT_DOUBLE_EQ(segs[0].left, 50);
    EXPECT_DOUBLE_EQ(segs[0].width, 100);
    EXPECT_DOUBLE_EQ(segs[1].left, 150);
    // The fraction refers to the whole source: 6 of 10 seconds.
    EXPECT_DOUBLE_EQ(segs[1].startFrac, 0.6);
    d.fgDurationSec = 0.01; // every part maps to the whole list
    EXPECT_DOUBLE_EQ(WavePainter::segsOf(d, 0, 0, 10)[1].endFrac, 1.0);

    auto peaks = std::make_shared<const std::vector<double>>(std::vector<double>(10, 1.0));
    // Paints the parts on an empty strip and counts the columns that have any colour on row 25,
    // the middle of the 51 rows.
    const auto drawn = [&](std::vector<WaveSeg> s) {
        QImage img(200, 51, QImage::Format_ARGB32);
        // A new QImage has undefined pixels, so without this fill the count would mean nothing.
        img.fill(Qt::transparent);
        QPainter p(&img);
        WavePainter(peaks, std::make_shared<const std::vector<WaveSeg>>(std::move(s))).paint(p, img.size());
        p.end();
        int columns = 0;
        for (int x = 0; x < img.width(); ++x)
            columns += qAlpha(img.pixel(x, 25)) > 0;
        return columns;
    };
    EXPECT_GT(drawn({{0, 1, 10, 100}}), 5);
    EXPECT_EQ(drawn({{0, 1, 10, 3}}), 0) << "a part 3 px wide draws nothing";
    EXPECT_EQ(drawn({{0, 1, 400, 100}}), 0) << "off the strip";
    const auto segsA = std::make_shared<const std::vector<WaveSeg>>();
    const WavePainter a(peaks, segsA);
    // Both painters share the same two lists. The next check passes an equally empty but separate
    // list and expects a repaint, so lists are compared by pointer, not by content.
    EXPECT_FALSE(WavePainter(peaks, segsA).shouldRepaint(a));
    EXPECT_TRUE(WavePainter(peaks, std::make_shared<const std::vector<WaveSeg>>()).shouldRepaint(a));
}

} // namespace
