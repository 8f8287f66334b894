// The frame timeline's keyboard moves: marks and jumps as a table, the step's frame
// length, a run of quick steps giving one engine seek, a jump seeking at once, and the
// keys that reach them.
#include <QKeyEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <qcoro/qcorosignal.h>

#include <cmath>
#include <vector>

#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/frames/frame_timeline_moves.h"
#include "app/services/live/live_poll_clock.h"
#include "support/event_wait.h"

namespace {

// A clock whose waits end together when the test opens the gate.
class GatedTimelineClock {
public:
    // The hooks keep `this`, so the object must stay in place while they are installed. Time
    // stands at 0 and a wait ignores the length asked for; only the gate's timeout ends it.
    GatedTimelineClock()
    {
        gate.setSingleShot(true);
        LivePollClock::install({[] { return std::int64_t(0); },
                                [this](int) -> QCoro::Task<void> {
                                    co_await qCoro(&gate, &QTimer::timeout);
                                }});
    }
    // Done in the destructor's body, while `gate` still exists, because the installed wait refers
    // to it.
    ~GatedTimelineClock() { LivePollClock::install({}); }
    void open()
    {
        // Even a 0 ms timer fires only from the event loop, so the loop has to run before the
        // waiting steps can go on.
        gate.start(0);
        testsupport::spin(20);
    }
    QTimer gate;
};

struct TimelineRig {
    // The hooks read the rig's fields when they are called, so a test can change `editing`, `kept`
    // or `frame` and the next move sees it.
    TimelineRig()
    {
        moves.draft = [this]() -> const LiveScene* { return editing ? &scene : nullptr; };
        moves.kept = [this] { return kept; };
        moves.frameData = [this](const LiveScene&) { return frame; };
        moves.engineSeek = [this](double at) { seeks.push_back(at); };
    }
    LiveScene scene{QStringLiteral("s1"), QStringLiteral("Scene 1")};
    bool editing = true;
    std::vector<StudioSegment> kept{{2, 5}, {8, 10}};
    std::optional<StudioData> frame = StudioData{};
    std::vector<double> seeks;
    // Declared last and so destroyed first, before the fields its hooks read.
    FrameTimelineMoves moves;
};

TEST(FrameTimelineMoves, MarksAndJumps)
{
    const std::vector<StudioSegment> kept{{2, 5}, {8, 10}};
    // The kept parts are joined end to end: 2 to 5 gives 3 s, so the second part starts at 3 and
    // its 2 s end at 5.
    EXPECT_EQ(FrameTimelineMoves::marks(kept, {}, 5), (std::vector<double>{0, 3, 5}));
    EXPECT_EQ(FrameTimelineMoves::marks(kept, {1500, 9000, 0}, 5), (std::vector<double>{0, 1.5, 3, 5}))
        << "a late text is clamped onto the end, which is there already";
    EXPECT_EQ(FrameTimelineMoves::marks({{4, 3}}, {}, 1), (std::vector<double>{0, 1})) << "a reversed part has no length";

    const std::vector<double> marks{0, 3, 5};
    struct Case {
        double head;
        int direction;
        std::optional<double> target;
    };
    // A head close to a mark counts as standing on it: 2.995 forward passes over 3 to 5, and 3.005
    // back goes to 0. At 3.02 the mark is a target again, while 4.99 still counts as the end.
    const std::vector<Case> cases = {
        {3.0, 1, 5},   {3.0, -1, 0},  {2.995, 1, 5}, {0, -1, std::nullopt},
        {5, 1, std::nullopt}, {3.005, -1, 0}, {3.02, -1, 3}, {4.99, 1, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FrameTimelineMoves::jumpTarget(marks, c.head, c.direction), c.target)
            << "from " << c.head << " direction " << c.direction;
}

TEST(FrameTimelineMoves, StepLengthFollowsTheFramesRate)
{
    // Rates of 0, 1 and NaN fall back to 30 frames per second, so a missing rate cannot give an
    // endless or undefined step.
    const std::vector<std::pair<double, double>> cases = {{25, 0.04}, {0, 1.0 / 30}, {1, 1.0 / 30}, {60, 1.0 / 60},
                                                          {NAN, 1.0 / 30}};
    for (const auto& [fps, length] : cases)
        EXPECT_DOUBLE_EQ(FrameTimelineMoves::stepLength(false, fps), length) << fps;
    EXPECT_EQ(FrameTimelineMoves::stepLength(true, 25), 1.0);
}

TEST(FrameTimelineMoves, QuickStepsGiveOneSeekAndAJumpSeeksAtOnce)
{
    GatedTimelineClock clock;
    TimelineRig rig;
    rig.frame->fgSourceFps = 25;
    ASSERT_EQ(rig.moves.length(), 5);
    // Five frames at 25 per second make 5 × 0.04 = 0.2 s. The head moves with each step, while the
    // one seek waits for the clock and carries the final position.
    for (int i = 0; i < 5; ++i)
        rig.moves.step(1, false);
    EXPECT_NEAR(rig.moves.head(), 0.2, 1e-9);
    EXPECT_TRUE(rig.seeks.empty()) << "steps wait";
    clock.open();
    ASSERT_EQ(rig.seeks.size(), 1u);
    EXPECT_NEAR(rig.seeks[0], 0.2, 1e-9);

    // A jump goes out now and the step before it never does.
    rig.seeks.clear();
    // The long step puts the head at 1.2 and leaves a seek waiting. The jump goes on to the mark
    // at 3 and has to drop that seek, or opening the gate would send a second one.
    rig.moves.step(1, true);
    rig.moves.jump(1);
    ASSERT_EQ(rig.seeks, (std::vector<double>{3}));
    clock.open();
    EXPECT_EQ(rig.seeks, (std::vector<double>{3}));

    // The ends hold: back from 0 stays at 0, forward at the end stays there.
    rig.moves.seek(0);
    rig.moves.step(-1, false);
    EXPECT_EQ(rig.moves.head(), 0);
    rig.moves.seek(5);
    rig.moves.step(1, true);
    EXPECT_EQ(rig.moves.head(), 5);
    clock.open();
}

TEST(FrameTimelineMoves, NothingToEditOrNoLength)
{
    GatedTimelineClock clock;
    TimelineRig rig;
    rig.editing = false;
    rig.moves.seek(3);
    rig.seeks.clear();
    rig.moves.jump(-1);
    EXPECT_TRUE(rig.seeks.empty()) << "no scene: jump does nothing";
    rig.moves.step(1, false);
    EXPECT_NEAR(rig.moves.head(), 3 + 1.0 / 30, 1e-9) << "a step still seeks, one frame at 30 per second";
    clock.open();
    ASSERT_EQ(rig.seeks.size(), 1u);

    rig.kept.clear();
    rig.seeks.clear();
    rig.moves.seek(2);
    rig.moves.step(1, true);
    clock.open();
    EXPECT_TRUE(rig.seeks.empty()) << "with no length no seek goes out";
}

TEST(FrameTimelineMoves, KeysReachTheMovesOnlyWhereTheyBelong)
{
    GatedTimelineClock clock;
    TimelineRig rig;
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        bool timelineFocus;
        bool selection;
        bool taken;
        double head;
    };
    // From 2, with marks at 0, 3 and 5. The full stop and comma work without the timeline's focus
    // even when something is selected; the arrows need that focus or an empty selection. Up
    // landing on 0 rather than 1 shows a jump to a mark, not a step of one second.
    const std::vector<Case> cases = {
        {Qt::Key_Period, Qt::NoModifier, false, true, true, 2 + 1.0 / 30},
        {Qt::Key_Greater, Qt::ShiftModifier, false, true, true, 3},
        {Qt::Key_Comma, Qt::NoModifier, false, true, true, 2 - 1.0 / 30},
        {Qt::Key_Right, Qt::NoModifier, false, true, false, 2},
        {Qt::Key_Right, Qt::NoModifier, true, true, true, 2 + 1.0 / 30},
        {Qt::Key_Left, Qt::ShiftModifier, false, false, true, 1},
        {Qt::Key_Down, Qt::NoModifier, false, false, true, 3},
        {Qt::Key_Up, Qt::NoModifier, true, true, true, 0},
        {Qt::Key_Up, Qt::NoModifier, false, true, false, 2},
        {Qt::Key_Period, Qt::ControlModifier, false, false, false, 2},
    };
    for (const Case& c : cases) {
        rig.moves.seek(2);
        QKeyEvent press(QEvent::KeyPress, c.key, c.mods);
        EXPECT_EQ(rig.moves.key(&press, c.timelineFocus, c.selection), c.taken) << c.key;
        EXPECT_NEAR(rig.moves.head(), c.head, 1e-9) << c.key;
    }
    rig.kept.clear();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Period, Qt::NoModifier);
    EXPECT_FALSE(rig.moves.key(&press, true, false)) << "a timeline with no length takes no keys";
    // Lets any wait left by the steps above end while the rig still exists.
    clock.open();
}

} // namespace
