// "Pick the best part": the window's track geometry and answers, and (in a real X
// window, with GStreamer) a 30 s clip playing muted and looping inside its window.
#include <QApplication>
#include <QDateTime>
#include <QGuiApplication>
#include <QMediaPlayer>
#include <QProcess>
#include <QPushButton>

#include <gtest/gtest.h>

#include "app/screens/frame_trim_screen.h"
#include "app/services/video_controller.h"
#include "frame_studio_support.h"
#include "support/event_wait.h"
#include "support/isolated_home.h"

using testsupport::waitUntil;

namespace {

TEST(FrameTrim, TrackGeometryClockAndAnswers)
{
    struct Case {
        double duration;
        double boxWidth;
    };
    // 10 / 3600 × 900 = 2.5 px is raised to 24 px.
    for (const Case c : {Case{30, 300}, Case{3600, 24}}) {
        FrameTrimScreen s("/no/such/clip.mp4", c.duration, 10);
        EXPECT_DOUBLE_EQ(s.boxOnTrack(900).second, c.boxWidth) << c.duration;
        EXPECT_DOUBLE_EQ(s.boxOnTrack(900).first, 0);
    }
    FrameTrimScreen s("/no/such/clip.mp4", 30, 10);
    s.tapTrack(450, 900);
    EXPECT_DOUBLE_EQ(s.startSec(), 10) << "a tap centres the box";
    s.tapTrack(0, 900);
    EXPECT_DOUBLE_EQ(s.startSec(), 0);
    s.dragTrack(0.2, 900); // 0.0067 s: too small to move
    EXPECT_DOUBLE_EQ(s.startSec(), 0);
    s.dragTrack(5000, 900);
    EXPECT_DOUBLE_EQ(s.startSec(), 20);
    EXPECT_DOUBLE_EQ(s.endSec(), 30);
    EXPECT_EQ(FrameTrimScreen::clock(75.9), "1:15");
    EXPECT_EQ(FrameTrimScreen::clock(605), "10:05");
    EXPECT_EQ(s.findChild<QPushButton*>("trimUseWindow")->text(), "Use these 10s");
    EXPECT_EQ(s.findChild<QPushButton*>("trimUseWhole")->text(), "Use the whole 0:30 anyway");
    EXPECT_TRUE(FrameTrimScreen::warningText(10).startsWith("Your video is longer than 10 seconds."));

    s.findChild<QPushButton*>("trimUseWhole")->click();
    ASSERT_TRUE(s.result());
    EXPECT_TRUE(s.result()->useWhole);
    EXPECT_EQ(s.result()->startSec, 0);
    FrameTrimScreen closed("/no/such/clip.mp4", 30, 10);
    closed.close();
    EXPECT_TRUE(closed.isDone());
    EXPECT_FALSE(closed.result());
}

class FrameTrimReal : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "plays in a real X window (the _xvfb test)";
    }
    testsupport::IsolatedHome home;
};

TEST_F(FrameTrimReal, PlaysMutedAndLoopsInsideTheWindow)
{
    const QString clip = home.path("long.mp4");
    ASSERT_TRUE(framestudiotest::makeClip(clip, 30));
    {
        // A short window shows the loop quickly; positions never leave it.
        FrameTrimScreen s(clip, 30, 2);
        s.resize(900, 700);
        s.move(0, 0);
        s.show();
        ASSERT_TRUE(waitUntil([&] { return s.ready(); }, 30000));
        s.setStart(12);
        std::vector<double> seen;
        bool loopedBack = false;
        QObject::connect(&s, &FrameTrimScreen::changed, [&] {
            const double p = s.playPos();
            if (p == 0)
                return; // before the first report
            if (!seen.empty() && p + 0.5 < seen.back())
                loopedBack = true;
            seen.push_back(p);
        });
        // A loaded machine plays slowly: wait for the loop rather than a fixed time.
        EXPECT_TRUE(waitUntil([&] { return loopedBack && seen.size() > 5; }, 20000));
        for (const double p : seen) {
            EXPECT_GE(p, 12 - 0.25);
            EXPECT_LE(p, 14.0);
        }
        EXPECT_EQ(s.player()->volume(), 0.0) << "always muted";
        // 0.2 s before the window is still inside it; past its end goes back to the start.
        // Wall times ahead of the player's own reports, which then count as too early.
        const qint64 t0 = QDateTime::currentMSecsSinceEpoch() + 10'000'000;
        EXPECT_FALSE(s.onPosition(11800, t0));
        EXPECT_DOUBLE_EQ(s.playPos(), 11.8);
        EXPECT_TRUE(s.onPosition(14100, t0 + 500));
        EXPECT_TRUE(s.onPosition(11000, t0 + 1000)) << "and so does a position before it";
        // However often the player reports, the shown position moves at most every 90 ms.
        int refreshes = 0;
        const auto counting = QObject::connect(&s, &FrameTrimScreen::changed, [&] { ++refreshes; });
        for (const qint64 at : {0, 30, 89, 90, 150, 180})
            s.onPosition(12500, t0 + 5000 + at);
        QObject::disconnect(counting);
        EXPECT_EQ(refreshes, 3);
    }
    FrameTrimScreen s(clip, 30, 10);
    s.resize(900, 700);
    s.move(0, 0);
    s.show();
    ASSERT_TRUE(waitUntil([&] { return s.ready(); }, 30000));
    QWidget* track = s.findChild<QWidget*>("trimTrack");
    ASSERT_TRUE(track);
    framestudiotest::drag(track, {20, 27}, {track->width() + 400.0, 27});
    framestudiotest::release(track, {track->width() + 400.0, 27});
    EXPECT_DOUBLE_EQ(s.startSec(), 20) << "the window stops at the clip's end";
    testsupport::spin(600);
    testsupport::saveShot(&s, "frame_trim_screen");
    // The video widget draws on its own surface: the whole screen shows the picture.
    QProcess::execute("import", {"-window", "root", QString::fromStdString((testsupport::buildDir() / "screenshots" /
                                                                           "frame_trim_screen_root.png").string())});
    s.findChild<QPushButton*>("trimUseWindow")->click();
    ASSERT_TRUE(s.result());
    EXPECT_FALSE(s.result()->useWhole);
    EXPECT_DOUBLE_EQ(s.result()->startSec, 20);
    EXPECT_DOUBLE_EQ(s.result()->endSec, 30);
}

} // namespace
