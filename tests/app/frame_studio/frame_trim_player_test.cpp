// The frame trim dialog's player and the saved frame's loop player: the length rule,
// skipping cut-away stretches while playing (as a table of notifications, then on a real
// clip with key frames 2 s apart), the redraw throttle, and the loop.
#include <QGuiApplication>
#include <QMediaPlayer>

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include <vector>

#include "app/screens/live_studio/frames/frame_loop_player.h"
#include "app/screens/live_studio/frames/frame_trim_player.h"
#include "app/services/live/live_poll_clock.h"
#include "app/services/video_controller.h"
#include "support/event_wait.h"
#include "support/ffmpeg_tool.h"
#include "support/isolated_home.h"
#include "support/run_task.h"

using testsupport::waitUntil;

namespace {

// The clock the redraw throttle reads, moved by the test.
struct TrimClock {
    TrimClock()
    {
        LivePollClock::install({[this] { return now; }, [](int) -> QCoro::Task<void> { co_return; }});
    }
    ~TrimClock() { LivePollClock::install({}); }
    std::int64_t now = 1'000'000;
};

// A 30 fps clip with a key frame every 2 s and a tone.
bool makeKeyedClip(const QString& path, double seconds)
{
    return testsupport::ffmpeg({"-f", "lavfi", "-i", QStringLiteral("testsrc2=s=320x180:r=30:d=%1").arg(seconds), "-f",
                                "lavfi", "-i", QStringLiteral("sine=frequency=440:duration=%1").arg(seconds), "-c:v",
                                "libx264", "-g", "60", "-keyint_min", "60", "-sc_threshold", "0", "-pix_fmt", "yuv420p",
                                "-c:a", "aac", "-shortest", path});
}

TEST(FrameTrimPlayer, TheLengthRuleAndTheKeptParts)
{
    struct Case {
        double given;
        double player;
        double duration;
        double partEnd;
    };
    const std::vector<Case> cases = {{0, 12.4, 12.4, 12.4}, {12.0, 12.4, 12.0, 12.0}, {11.8, 12.4, 12.4, 12.4},
                                     {12.0, 0, 12.0, 12.0}, {0, 0, 0, 1}};
    for (const Case& c : cases) {
        FrameTrimPlayer p(QStringLiteral("/clips/a.mp4"), c.given);
        p.takeDuration(c.player);
        EXPECT_DOUBLE_EQ(p.duration(), c.duration) << c.given << " / " << c.player;
        ASSERT_EQ(p.segments().size(), 1u);
        EXPECT_DOUBLE_EQ(p.segments()[0].s, 0);
        EXPECT_DOUBLE_EQ(p.segments()[0].e, c.partEnd) << c.given << " / " << c.player;
    }
}

TEST(FrameTrimPlayer, PlayingSkipsCutAwayStretchesAndPausedOnlyShows)
{
    TrimClock clock;
    FrameTrimPlayer p(QStringLiteral("/clips/a.mp4"), 12);
    p.setSegments({{0, 3}, {6, 9}});
    struct Step {
        double at;
        bool playing;
        double shown;
    };
    const std::vector<Step> steps = {
        {1.0, true, 1.0},   // inside: shown
        {3.0, true, 6.0},   // the end of a part: on to the next part's start
        {4.1, true, 4.1},   // landed on a key frame before the target: shown, no second seek
        {5.96, true, 5.96}, // within the 0.05 s lead: inside
        {9.0, true, 0.0},   // past the last part: back to the first
        {4.5, false, 4.5},  // paused: shown where it is
    };
    for (const Step& s : steps) {
        clock.now += 100;
        p.takePosition(s.at, s.playing);
        EXPECT_DOUBLE_EQ(p.position(), s.shown) << s.at;
    }
    // Changes faster than 80 ms are not shown.
    clock.now += 100;
    p.takePosition(1.0, false);
    clock.now += 79;
    p.takePosition(1.5, false);
    EXPECT_DOUBLE_EQ(p.position(), 1.0);
    clock.now += 1;
    p.takePosition(1.6, false);
    EXPECT_DOUBLE_EQ(p.position(), 1.6);

    // Nothing kept: nothing to skip to.
    p.setSegments({});
    clock.now += 100;
    p.takePosition(2.0, true);
    EXPECT_DOUBLE_EQ(p.position(), 2.0);
    EXPECT_EQ(FrameTrimPlayer::skipTarget({}, 2.0), std::nullopt);
}

class FrameTrimPlayerReal : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "plays on the real player (app_frame_studio_xvfb)";
    }
    testsupport::IsolatedHome home;
};

TEST_F(FrameTrimPlayerReal, ARealClipIsMeasuredPlaysMutedAndSkipsTheCut)
{
    const QString clip = home.path("keyed clip.mp4");
    ASSERT_TRUE(makeKeyedClip(clip, 12.4));
    FrameTrimPlayer p(clip, 0);
    testsupport::run(p.open());
    ASSERT_TRUE(p.ready());
    EXPECT_NEAR(p.duration(), 12.4, 0.1);
    ASSERT_EQ(p.segments().size(), 1u);
    EXPECT_NEAR(p.segments()[0].e, 12.4, 0.1);
    ASSERT_NE(p.controller()->mediaPlayer(), nullptr);
    EXPECT_EQ(p.controller()->mediaPlayer()->audioOutput(), nullptr) << "muted, with no sound output";

    p.setSegments({{0, 3}, {6, 9}});
    std::vector<double> shown;
    QObject::connect(&p, &FrameTrimPlayer::changed, [&] { shown.push_back(p.position()); });
    p.seek(2.2);
    p.play();
    ASSERT_TRUE(waitUntil([&] { return p.position() >= 6.2; }, 30000));
    for (double at : shown)
        EXPECT_FALSE(at > 3.1 && at < 5.9) << "showed " << at << " inside the cut";
    p.release();
    EXPECT_EQ(p.controller(), nullptr);
}

TEST_F(FrameTrimPlayerReal, TheFramePlayerLoops)
{
    const QString clip = home.path("frame.mp4");
    ASSERT_TRUE(makeKeyedClip(clip, 1.2));
    FrameLoopPlayer player(clip);
    ASSERT_TRUE(testsupport::run(player.start()));
    EXPECT_EQ(player.controller()->mediaPlayer()->loops(), int(QMediaPlayer::Infinite));
    qint64 highest = 0;
    bool wrapped = false;
    QObject::connect(player.controller(), &VideoController::positionChanged, [&](qint64 ms) {
        if (ms + 300 < highest)
            wrapped = true;
        highest = std::max(highest, ms);
    });
    ASSERT_TRUE(waitUntil([&] { return wrapped; }, 30000)) << "played past its end and began again";
    player.release();
}

} // namespace
