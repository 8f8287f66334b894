// The player of local files on the toolkit's GStreamer back end, over lavfi clips.
#include <gtest/gtest.h>

#include <QFile>
#include <QTimer>

#include <memory>

#include "app/services/video_controller.h"
#include "media_tool_fixtures.h"
#include "support/event_wait.h"
#include "support/isolated_home.h"
#include "support/run_task.h"

namespace {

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
    QObject::connect(player.get(), &VideoController::completed, [&] { ++completions; });

    ASSERT_TRUE(testsupport::run(player->initialize()));
    EXPECT_NEAR(double(player->durationMs()), 3000.0, 120.0);
    player->play();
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
    EXPECT_LT(player->positionMs(), 2000);
    player->release();
    player->release();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->mediaPlayer(), nullptr);
}

TEST_F(VideoControllerTest, ASeekBeforePlayingLands)
{
    const QString clip = home.path("clip.mp4");
    ASSERT_TRUE(mediatools::avClip(clip, 3));
    for (const bool beforeLoading : {true, false}) {
        SCOPED_TRACE(beforeLoading ? "seek before loading" : "seek once loaded, before playing");
        auto player = videoControllerForPath(clip);
        if (beforeLoading)
            player->seekTo(2000);
        ASSERT_TRUE(testsupport::run(player->initialize()));
        if (!beforeLoading)
            player->seekTo(2000);
        EXPECT_EQ(player->positionMs(), 2000);
        player->play();
        ASSERT_TRUE(testsupport::waitUntil([&] { return player->isPlaying() && player->positionMs() > 0; }, 20000));
        // Played from the start it would be well under a second here.
        EXPECT_GE(player->positionMs(), 1900);
        ASSERT_TRUE(testsupport::waitUntil([&] { return player->isCompleted(); }, 20000));
    }
}

TEST_F(VideoControllerTest, ACorruptFileFails)
{
    const QString bad = home.path("broken.mp4");
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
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
    QTimer::singleShot(0, player.get(), [&] { player->release(); });
    EXPECT_FALSE(testsupport::run(player->initialize()));
    EXPECT_TRUE(player->isReleased());
}

} // namespace
