// Real ffmpeg and ffprobe runs: fixtures made with lavfi, a hostile file name, the
// decode fallback and cancelling one run group while another finishes.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <nlohmann/json.hpp>

#include "app/services/ffmpeg_service.h"
#include "support/console_lines.h"
#include "support/run_task.h"
#include "support/test_paths.h"

using Json = nlohmann::ordered_json;
using testsupport::run;

namespace {

// Lets a test start a run without waiting for it: the task runs as far as its first suspension
// when called, and out stays empty until the run has ended. The arguments are taken by value
// because a coroutine keeps its parameters in its own frame, while out must outlive the task.
QCoro::Task<void> runInto(QStringList args, FFmpegService::Group group, std::optional<FFmpegService::RunResult>* out)
{
    auto task = FFmpegService::run(args, group);
    *out = co_await task;
}

class FFmpegRuns : public ::testing::Test {
protected:
    QString path(const QString& name) const { return QString::fromStdString((dir.path() / name.toStdString()).string()); }
    // Starts ffmpeg directly rather than through the service, so the fixtures do not depend on the
    // code under test. Arguments go as a list and need no quoting. A failed ASSERT here leaves
    // only this helper, not the test that called it.
    void make(const QStringList& args)
    {
        QProcess p;
        p.start(QStringLiteral("ffmpeg"), QStringList{"-hide_banner", "-loglevel", "error", "-y"} + args);
        ASSERT_TRUE(p.waitForFinished(60000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }
    testsupport::TempDir dir;
};

TEST_F(FFmpegRuns, ProbesLavfiFixtures)
{
    make({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=30000/1001:duration=1", "-pix_fmt", "yuv420p", path("v.mp4")});
    make({"-f", "lavfi", "-i", "sine=duration=1", path("a.m4a")});
    // The stream is copied, not encoded again, so only the rotation metadata differs from v.mp4.
    make({"-i", path("v.mp4"), "-c", "copy", "-metadata:s:v:0", "rotate=270", path("r270.mp4")});
    make({"-i", path("v.mp4"), "-c", "copy", "-metadata:s:v:0", "rotate=180", path("r180.mp4")});

    const Json v = run(FFmpegService::probeVideoInfo(path("v.mp4")));
    EXPECT_EQ(v["width"], 320);
    EXPECT_NEAR(v["fps"].get<double>(), 29.97, 0.01);
    EXPECT_EQ(run(FFmpegService::probeVideoInfo(path("a.m4a")))["error"], "no video stream");
    EXPECT_EQ(run(FFmpegService::probeVideoInfo(path("r270.mp4")))["rotation"], 270);
    EXPECT_EQ(run(FFmpegService::probeVideoInfo(path("r180.mp4")))["rotation"], 180);
    // A file that cannot be probed has its own error text, distinct from a readable file without
    // video.
    EXPECT_EQ(run(FFmpegService::probeVideoInfo(path("missing.mp4")))["error"], "ffprobe failed");
    // Needs an ffmpeg on the test machine that was built with libx264.
    EXPECT_TRUE(run(FFmpegService::isEncoderAvailable(QStringLiteral("libx264"))));
    EXPECT_FALSE(run(FFmpegService::isEncoderAvailable(QStringLiteral("h264_nothing_here"))));
}

TEST_F(FFmpegRuns, HostileNameIsOneArgument)
{
    const QString hostile = path(QStringLiteral("-y it's \"x\" $(touch p).mp4"));
    // The command goes in as one text, so the name reaches ffmpeg whole only if safePath and the
    // splitter agree on the quoting.
    ASSERT_TRUE(run(FFmpegService::execute(QStringLiteral("-f lavfi -i testsrc=size=64x64:duration=1 -pix_fmt yuv420p '")
                                           + FFmpegService::safePath(hostile) + QStringLiteral("'"))))
        << FFmpegService::lastError().toStdString();
    EXPECT_TRUE(QFile::exists(hostile));
    EXPECT_FALSE(run(FFmpegService::probeVideoInfo(hostile)).contains("error"));
    EXPECT_NEAR(run(FFmpegService::getVideoDuration(hostile)), 1.0, 0.1);
    // Exactly one file with the full name shows that no piece of it was taken as a further output.
    const QStringList entries = QDir(QString::fromStdString(dir.path().string())).entryList(QDir::Files);
    EXPECT_EQ(entries, QStringList{QFileInfo(hostile).fileName()});
    // A shell expanding the name would have run touch and left this file in the working directory.
    EXPECT_FALSE(QFile::exists(QStringLiteral("p")));
}

TEST_F(FFmpegRuns, DurationFallsBackToDecoding)
{
    // Raw H.264 carries no duration in its container.
    make({"-f", "lavfi", "-i", "testsrc=size=64x64:rate=25:duration=2", "-pix_fmt", "yuv420p", "-f", "h264", path("raw.h264")});
    // 50 frames at 25 per second make 2 seconds; the tolerance allows for how the decoder reports
    // its last time.
    EXPECT_NEAR(run(FFmpegService::getVideoDuration(path("raw.h264"))), 2.0, 0.2);
    EXPECT_EQ(run(FFmpegService::getVideoDuration(path("nothing.mp4"))), 0.0);
}

TEST_F(FFmpegRuns, CancellingOneGroupLeavesTheOther)
{
    const auto a = FFmpegService::newGroup(), b = FFmpegService::newGroup();
    const QStringList longRun{"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=4", "-f", "null", "-"};
    // -re reads the input at its own frame rate, so this run would last about 30 seconds and is
    // still going when it is cancelled. The other run has no -re and may end before or after the
    // cancel; it must succeed either way.
    const QStringList slowRun{"-re", "-f", "lavfi", "-i", "testsrc=size=64x64:rate=25:duration=30", "-f", "null", "-"};
    // Declared before the tasks that write into them, so they are destroyed after those tasks.
    std::optional<FFmpegService::RunResult> ra, rb;
    auto ta = runInto(slowRun, a, &ra);
    auto tb = runInto(longRun, b, &rb);
    QElapsedTimer t;
    t.start();
    QTimer wake; // the loop below sleeps until an event or this tick
    wake.start(10);
    // Both runs need the event loop, so the wait turns it instead of sleeping.
    while (t.elapsed() < 800)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    run(FFmpegService::cancelAll(a));
    // The limit of 120 seconds, counted from the start, keeps a run that never reports from
    // hanging the test.
    while ((!ra || !rb) && t.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    ASSERT_TRUE(ra && rb);
    EXPECT_FALSE(ra->ok);
    EXPECT_TRUE(rb->ok) << rb->error.toStdString();
}

// The console lines a caller reads to tell a run's kind and its outcome.
TEST_F(FFmpegRuns, ConsoleLinesNameTheRunAndItsOutcome)
{
    // running is only the start of the first console line, while outcome must match a whole line.
    struct Case {
        QString command;
        bool withProgress;
        QString running;
        QString outcome;
    };
    // The first two rows run the same command and differ only in the call used, which shows in the
    // running text alone.
    const Case cases[] = {
        {QStringLiteral("-f lavfi -i testsrc=size=64x64:duration=1 -f null -"), true,
         QStringLiteral("[FFmpeg/Process] Running with progress: "), QStringLiteral("[FFmpeg/Process] Success")},
        {QStringLiteral("-f lavfi -i testsrc=size=64x64:duration=1 -f null -"), false,
         QStringLiteral("[FFmpeg/Process] Running: "), QStringLiteral("[FFmpeg/Process] Success")},
        {QStringLiteral("-i '") + path(QStringLiteral("absent.mp4")) + QStringLiteral("' -f null -"), false,
         QStringLiteral("[FFmpeg/Process] Running: "), QStringLiteral("[FFmpeg/Process] FAILED (exit 1):")},
    };
    for (const Case& c : cases) {
        QStringList lines;
        bool ok = false;
        {
            testsupport::ConsoleLines console;
            ok = c.withProgress ? run(FFmpegService::executeWithProgress(c.command, [](double) {}, 1000))
                                : run(FFmpegService::execute(c.command));
            // Copied out before the capture object goes out of scope, since the checks come after
            // it.
            lines = console.lines();
        }
        // The expected result is read from the outcome text: only a line ending in "Success"
        // stands for true.
        EXPECT_EQ(ok, c.outcome.endsWith(QStringLiteral("Success"))) << c.command.toStdString();
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_TRUE(lines.first().startsWith(c.running)) << lines.first().toStdString();
        EXPECT_TRUE(lines.contains(c.outcome)) << lines.join('\n').toStdString();
    }
}

} // namespace
