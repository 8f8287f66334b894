// The player of local files on the toolkit's GStreamer back end, over lavfi clips.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTimer>

#include <cstdlib>

#include <memory>

#include "app/services/video_controller.h"
#include "media_tool_fixtures.h"
#include "support/event_wait.h"
#include "support/isolated_home.h"
#include "support/run_task.h"

namespace {

// Makes short clips with ffmpeg in an isolated home and drives a real player through loading,
// playing, seeking, finishing, failing and release. The usual order is to connect signals, run
// initialize() to its result, call play(), then wait with a time limit, since frames and state
// changes arrive through the event loop. The last test also decodes its clip with ffmpeg and
// compares pixels with the frame the player shows.
class VideoControllerTest : public ::testing::Test {
protected:
    testsupport::IsolatedHome home;
};

TEST_F(VideoControllerTest, PlaysAClipToItsEndWithoutASoundDevice)
{
    const QString clip = home.path("three seconds.mp4");
    ASSERT_TRUE(mediatools::avClip(clip, 3));
    auto player = videoControllerForPath(clip);
    EXPECT_FALSE(player->isReady());
    int completions = 0;
    // Connected before loading, so no completion can be missed.
    QObject::connect(player.get(), &VideoController::completed, [&] { ++completions; });

    ASSERT_TRUE(testsupport::run(player->initialize()));
    // The allowance of 120 ms equals three frames at 25 frames per second.
    EXPECT_NEAR(double(player->durationMs()), 3000.0, 120.0);
    player->play();
    // The first frame arrives some time after play(), so its size can be checked only after this
    // wait.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !player->currentFrame().isNull(); }, 20000));
    EXPECT_EQ(player->currentFrame().size(), QSize(320, 180));
    EXPECT_NEAR(player->aspectRatio(), 16.0 / 9.0, 0.01);
    EXPECT_TRUE(player->isPlaying());

    ASSERT_TRUE(testsupport::waitUntil([&] { return completions > 0; }, 20000));
    EXPECT_TRUE(player->isCompleted());
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FALSE(player->hasError());

    // Play after the end starts over.
    player->play();
    ASSERT_TRUE(testsupport::waitUntil([&] { return player->isPlaying(); }, 10000));
    // The clip ended near 3000 ms, so a position under 2000 shows a restart; the slack covers
    // playback that passes while waiting.
    EXPECT_LT(player->positionMs(), 2000);
    player->release();
    // A second release must do no harm; the player then reports no media player and is not
    // playing.
    player->release();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->mediaPlayer(), nullptr);
}

TEST_F(VideoControllerTest, ASeekBeforePlayingLands)
{
    const QString clip = home.path("clip.mp4");
    ASSERT_TRUE(mediatools::avClip(clip, 3));
    // Both orders must work: a seek requested before there is any loaded media has to be
    // remembered until loading is done, while the other is made on a loaded, idle player.
    for (const bool beforeLoading : {true, false}) {
        SCOPED_TRACE(beforeLoading ? "seek before loading" : "seek once loaded, before playing");
        auto player = videoControllerForPath(clip);
        if (beforeLoading)
            player->seekTo(2000);
        ASSERT_TRUE(testsupport::run(player->initialize()));
        if (!beforeLoading)
            player->seekTo(2000);
        // The requested position is reported at once, before playback has started.
        EXPECT_EQ(player->positionMs(), 2000);
        player->play();
        ASSERT_TRUE(testsupport::waitUntil([&] { return player->isPlaying() && player->positionMs() > 0; }, 20000));
        // Played from the start it would be well under a second here.
        EXPECT_GE(player->positionMs(), 1900);
        // Playback must also run on from the sought position to the end, about one second later.
        ASSERT_TRUE(testsupport::waitUntil([&] { return player->isCompleted(); }, 20000));
    }
}

TEST_F(VideoControllerTest, ACorruptFileFails)
{
    const QString bad = home.path("broken.mp4");
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file exists and can be read, so the failure comes from its contents: 4096 equal bytes
    // that form no media container.
    f.write(QByteArray(4096, 'x'));
    // Closing flushes the buffered bytes to disk before the player opens the file.
    f.close();
    auto player = videoControllerForPath(bad);
    QString reported;
    QObject::connect(player.get(), &VideoController::failed, [&](const QString& text) { reported = text; });
    EXPECT_FALSE(testsupport::run(player->initialize()));
    EXPECT_TRUE(player->hasError());
    EXPECT_FALSE(reported.isEmpty());
    EXPECT_FALSE(player->isReady());
    player->play(); // refused, no crash
    EXPECT_FALSE(player->isPlaying());
}

TEST_F(VideoControllerTest, ReleasingWhileOpeningEndsTheWait)
{
    const QString clip = home.path("clip.mp4");
    ASSERT_TRUE(mediatools::avClip(clip, 1));
    auto player = videoControllerForPath(clip);
    // The zero timer fires once the event loop runs, which is while initialize() is being waited
    // for. The wait must then end with false instead of hanging. With the player as context, the
    // timer cannot fire after it is destroyed.
    QTimer::singleShot(0, player.get(), [&] { player->release(); });
    EXPECT_FALSE(testsupport::run(player->initialize()));
    EXPECT_TRUE(player->isReleased());
}

} // namespace

// A painted player's frames come in the colours ffmpeg decodes the file to: red and light
// grey bars of clips tagged BT.709, in studio and in full range.
TEST_F(VideoControllerTest, FramesAreInTheColoursOfTheFilesTags)
{
    // The left half is red and the right half light grey, each 320 pixels wide.
    const QString bars = QStringLiteral("color=c=black:s=640x360:r=25:d=2,drawbox=x=0:y=0:w=iw/2:h=ih:color=red:t=fill,"
                                        "drawbox=x=iw/2:y=0:w=iw/2:h=ih:color=0xE0E0E0:t=fill,format=rgb24");
    // "tv" is studio range, where 8-bit luma runs from 16 to 235; "pc" is full range, 0 to 255.
    const struct {
        const char* range;
        const char* pixels;
    } rows[] = {{"tv", "yuv420p"}, {"pc", "yuvj420p"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.range);
        const QString clip = home.path(std::string("bars_") + row.range + ".mp4");
        QProcess make;
        // The scale filter converts the pixels and the later options write the matching tags. Both
        // are needed, because tags that did not describe the pixels would make the comparison
        // meaningless.
        make.start(QStringLiteral("ffmpeg"),
                   {"-v", "error", "-y", "-f", "lavfi", "-i", bars, "-vf",
                    QStringLiteral("scale=out_color_matrix=bt709:out_range=%1,format=%2").arg(row.range, row.pixels),
                    "-c:v", "libx264", "-preset", "ultrafast", "-colorspace", "bt709", "-color_primaries", "bt709",
                    "-color_trc", "bt709", "-color_range", row.range, clip});
        ASSERT_TRUE(make.waitForFinished(60000) && make.exitCode() == 0);
        QProcess decode;
        decode.start(QStringLiteral("ffmpeg"),
                     {"-v", "error", "-i", clip, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
        ASSERT_TRUE(decode.waitForFinished(60000));
        const QByteArray rgb = decode.readAllStandardOutput();
        // 691200 bytes, one frame at three bytes per pixel; the check also guards the indexing
        // below.
        ASSERT_EQ(rgb.size(), 640 * 360 * 3);
        // Rows are packed without padding, so pixel (160, 180) starts at byte (180 * 640 + 160) *
        // 3 = 346080.
        const auto expected = [&](int x, int y) {
            const qsizetype at = (qsizetype(y) * 640 + x) * 3;
            return qRgb(uchar(rgb[at]), uchar(rgb[at + 1]), uchar(rgb[at + 2]));
        };

        auto player = videoControllerForPath(clip);
        ASSERT_TRUE(testsupport::run(player->initialize()));
        player->play();
        QImage frame;
        ASSERT_TRUE(testsupport::waitUntil(
            [&] {
                // Kept inside the condition, so the image compared below is the very one found to
                // be non-null.
                frame = player->currentFrame();
                return !frame.isNull();
            },
            20000));
        ASSERT_EQ(frame.size(), QSize(640, 360));
        // The centres of the two bars, well away from the edge at x = 320, where halved colour
        // resolution can blend them.
        for (const QPoint at : {QPoint(160, 180), QPoint(480, 180)}) {
            const QRgb shown = frame.pixel(at), want = expected(at.x(), at.y());
            // The limit is for the three channels together, about 4 each. A range mix-up exceeds
            // it: grey 224 is stored as about 208 in studio range, and showing that unconverted
            // would be off by 16 per channel, 48 in all.
            EXPECT_LE(std::abs(qRed(shown) - qRed(want)) + std::abs(qGreen(shown) - qGreen(want))
                          + std::abs(qBlue(shown) - qBlue(want)),
                      12)
                << "at x " << at.x() << ": shown " << qRed(shown) << "," << qGreen(shown) << "," << qBlue(shown)
                << ", ffmpeg " << qRed(want) << "," << qGreen(want) << "," << qBlue(want);
        }
        player->release();
    }
}
