// The frame timeline's clip time against timeline time, the kept parts it plays, and its
// playback against the fake preview engine: the poll's play head and gap skips, one poll
// in flight, the hold after a seek, the debounced seek and its fraction base.
#include <QTimer>

#include <gtest/gtest.h>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/screens/live_studio/frames/frame_time_map.h"
#include "app/screens/live_studio/frames/frame_timeline_playback.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/services/live/live_poll_clock.h"
#include "engine_qt/embedding.h"
#include "support/event_wait.h"
#include "support/fake_live_engine.h"

namespace {

using engine::EncodableMap;
using engine::EncodableValue;
using TimelineAnswer = testsupport::FakeLiveChannel::Answer;

// Timeline time joins these parts end to end: 0 to 2 s plays clip 2 to 4 s, and 2 to 5 s plays
// clip 6 to 9 s. Most expected numbers below come from this layout.
const std::vector<StudioSegment> kTwoParts{{2, 4}, {6, 9}};

// A clock the test moves by hand: waits end together when the gate opens, and the one
// periodic poll ticks when the test says.
class HandTimelineClock {
public:
    HandTimelineClock()
    {
        gate.setSingleShot(true);
        // Each wait suspends on the same gate and ignores its requested delay, so a debounce ends
        // when the test opens the gate, not when real time passes.
        LivePollClock::install({[this] { return nowMs; },
                                [this](int) -> QCoro::Task<void> { co_await qCoro(&gate, &QTimer::timeout); },
                                [this](int, std::function<void()> tick) -> std::unique_ptr<LivePollClock::Ticker> {
                                    // The returned handle owns the callback and the clock keeps
                                    // only a weak reference. Once the poll lets go of its ticker,
                                    // a later tick() finds nothing to run.
                                    auto live = std::make_shared<std::function<void()>>(std::move(tick));
                                    ticker = live;
                                    return std::make_unique<Handle>(live);
                                }});
    }
    // The installed functions capture this object, so they must be replaced before it goes away.
    ~HandTimelineClock() { LivePollClock::install({}); }
    void openGate()
    {
        gate.start(0);
        testsupport::spin(20);
    }
    // One poll tick, then the turns that carry its answer.
    void tick()
    {
        // lock() also keeps the callback alive for the whole call, even if the tick itself stops
        // the poll and releases its handle.
        if (auto live = ticker.lock())
            (*live)();
        testsupport::spin(20);
    }

    std::int64_t nowMs = 1'000'000;
    QTimer gate;
    std::weak_ptr<std::function<void()>> ticker;

private:
    struct Handle : LivePollClock::Ticker {
        explicit Handle(std::shared_ptr<std::function<void()>> f) : held(std::move(f)) {}
        std::shared_ptr<std::function<void()>> held;
    };
};

// Gives nullopt when the arguments are no map, the key is absent or the value is not a double.
std::optional<double> timelineArg(const EncodableValue& args, const char* key)
{
    const EncodableMap* map = args.getIf<EncodableMap>();
    const EncodableValue* v = map ? engine::findValue(*map, key) : nullptr;
    const double* d = v ? v->getIf<double>() : nullptr;
    return d ? std::optional<double>(*d) : std::nullopt;
}

// Unlike timelineArg, a missing or non-bool value is not told apart: it reads as false.
bool timelineFlag(const EncodableValue& args, const char* key)
{
    const EncodableMap* map = args.getIf<EncodableMap>();
    const EncodableValue* v = map ? engine::findValue(*map, key) : nullptr;
    const bool* b = v ? v->getIf<bool>() : nullptr;
    return b && *b;
}

// The status answer is position, length and paused flag joined by commas, so 3 s into a playing 10
// s clip is "3000,10000,0".
std::string timelineStatusText(int posMs, int lengthMs, bool paused)
{
    return std::to_string(posMs) + "," + std::to_string(lengthMs) + "," + (paused ? "1" : "0");
}

class FrameTimelinePlaybackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame.fgPath = QStringLiteral("/frames/loop.mp4");
        frame.fgDurationSec = 10;
        frame.fgSegments = kTwoParts;
        // Both callbacks read the fixture's members each time they are called, so a test can
        // change the parts or leave studio mode between polls.
        play.studioLive = [this] { return studio; };
        play.frameData = [this] { return std::optional<StudioData>(frame); };
    }
    // The engine reports the clip at `posMs` of 10 s; the poll takes it.
    void report(int posMs, bool paused = false)
    {
        // The answer has to be scripted before the tick, since the tick is what asks for it. With
        // the length fixed at 10 s, a seek fraction is the clip second divided by ten.
        previewFake.script("frameStatus", {TimelineAnswer::of(timelineStatusText(posMs, 10000, paused))});
        clock.tick();
    }
    std::vector<double> seeks() const
    {
        std::vector<double> out;
        for (const auto& call : previewFake.calls)
            if (call.method == "seekFrame")
                out.push_back(timelineArg(call.args, "fraction").value_or(-1));
        // A fraction that is missing or not a double becomes -1, which matches no expected value
        // and so fails the comparison instead of dropping the call.
        return out;
    }
    std::vector<bool> pauses() const
    {
        std::vector<bool> out;
        for (const auto& call : previewFake.calls)
            if (call.method == "setFramePaused")
                out.push_back(timelineFlag(call.args, "paused"));
        return out;
    }

    HandTimelineClock clock;
    engine_qt::Embedding embedding;
    testsupport::FakeLivePreviewEngine previewFake{embedding};
    DeskState desk;
    StudioData frame;
    bool studio = true;
    // Declared last so that it is destroyed first, while the desk it refers to, the fields its
    // callbacks read and the hand clock still exist.
    FrameTimelinePlayback play{desk};
};

} // namespace

TEST(FrameTimeMap, MapsBetweenClipAndTimelineOverTheKeptParts)
{
    struct Case {
        const char* what;
        std::vector<StudioSegment> kept;
        // The same x is used twice: as timeline time for toSrc and as clip time for toOut. For
        // 2.5, toSrc goes 0.5 s into the second part (6.5), while toOut is 0.5 s past the first
        // part's start.
        double x, toSrc, toOut;
    };
    const std::vector<Case> cases = {
        {"inside the first part", kTwoParts, 1.5, 3.5, 0},
        {"inside the second part", kTwoParts, 2.5, 6.5, 0.5},
        {"clip time in the gap goes to the next part", kTwoParts, 5, 9, 2},
        {"clip time before the first part", kTwoParts, 1, 3, 0},
        {"clip time past the last part", kTwoParts, 9.5, 9, 5},
        {"no parts", {}, 3.25, 3.25, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DOUBLE_EQ(FrameTimeMap::toSrc(c.kept, c.x), c.toSrc);
        EXPECT_DOUBLE_EQ(FrameTimeMap::toOut(c.kept, c.x), c.toOut);
    }
    EXPECT_DOUBLE_EQ(FrameTimeMap::total(kTwoParts), 5);
    EXPECT_DOUBLE_EQ(FrameTimeMap::total({{4, 3}, {0, 1}}), 1) << "a reversed part has no length";
    EXPECT_EQ(FrameTimeMap::partAt(kTwoParts, 4), 0) << "both ends count";
    EXPECT_EQ(FrameTimeMap::partAt(kTwoParts, 5), std::nullopt);
}

// An engine length of 0 means not known yet. A known length can shorten the kept parts, as when
// 8.5 cuts {6, 10} to {6, 8.5}, but does not stretch them past a stored length.
TEST(FrameTimeMap, KeptPartsFollowTheLengthTheEngineReports)
{
    StudioData cut;
    cut.fgDurationSec = 10;
    cut.fgSegments = {{0, 4}, {6, 10}};
    StudioData whole;
    whole.fgDurationSec = 10;
    struct Case {
        const char* what;
        std::optional<StudioData> frame;
        double engineSec;
        std::vector<StudioSegment> kept;
    };
    const std::vector<Case> cases = {
        {"cut list, length unknown", cut, 0, {{0, 4}, {6, 10}}},
        {"cut list clamped to a shorter clip", cut, 8.5, {{0, 4}, {6, 8.5}}},
        {"whole clip, length unknown", whole, 0, {{0, 10}}},
        {"whole clip reported shorter", whole, 9.2, {{0, 9.2}}},
        {"whole clip reported longer keeps the stored length", whole, 12, {{0, 10}}},
        {"no stored length takes the engine's", StudioData{}, 7, {{0, 7}}},
        {"no frame", std::nullopt, 0, {{0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FrameTimeMap::kept(c.frame, c.engineSec), c.kept);
    }
}

TEST_F(FrameTimelinePlaybackTest, ThePollMovesTheHeadAndSkipsTheCutStretches)
{
    play.start();
    report(3000);
    EXPECT_DOUBLE_EQ(desk.tlSourceSec, 10);
    EXPECT_DOUBLE_EQ(desk.tlLength, 5);
    // Clip second 3 lies 1 s into the part that starts at 2.
    EXPECT_DOUBLE_EQ(desk.tlHead, 1);
    EXPECT_TRUE(seeks().empty());

    struct Case {
        int posMs;
        std::vector<double> seeks;
    };
    // Fractions are over the whole 10 s clip: the second part starts at 6 s, giving 0.6, and the
    // first at 2 s, giving 0.2.
    const std::vector<Case> cases = {
        {4200, {0.6}},   // past the first part: on to the second
        {9200, {0.2}},   // past the last: back to the first
        {1960, {}},      // just before a part already counts as in it
        {7000, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.posMs);
        previewFake.clear();
        report(c.posMs);
        EXPECT_EQ(seeks(), c.seeks);
    }

    // With no cut list the whole clip is the one kept part, so 4.2 s is no longer in a gap and
    // 9.99 s does not jump back to the start.
    frame.fgSegments.clear();
    for (int pos : {4200, 9990}) {
        previewFake.clear();
        report(pos);
        EXPECT_TRUE(seeks().empty()) << "a whole-clip part never seeks, at " << pos;
    }

    studio = false;
    clock.tick();
    EXPECT_FALSE(play.polling()) << "the poll stops itself once studio mode is off";
}

TEST_F(FrameTimelinePlaybackTest, OnePollIsInFlightSoLateAnswersSeekOnce)
{
    play.start();
    report(3000);
    previewFake.clear();
    previewFake.script("frameStatus", {TimelineAnswer::held()});
    clock.tick();
    clock.tick();
    EXPECT_EQ(previewFake.count("frameStatus"), 1) << "no second question while one waits";
    // The held answer arrives after two ticks. Had both asked, the gap at 4.2 s could have been
    // skipped twice.
    ASSERT_TRUE(previewFake.release("frameStatus", EncodableValue(timelineStatusText(4200, 10000, false))));
    testsupport::spin(20);
    EXPECT_EQ(seeks(), std::vector<double>{0.6});

    previewFake.clear();
    previewFake.script("frameStatus", {TimelineAnswer::never()});
    clock.tick();
    clock.tick();
    EXPECT_EQ(previewFake.count("frameStatus"), 1);
    // The head is at 2 from the released answer: 4.2 s lies in the gap, which maps to the start of
    // the second part.
    EXPECT_DOUBLE_EQ(desk.tlHead, 2) << "an engine that does not answer leaves the time as it was";
    // The wait is measured on the hand clock, so moving it by the stale limit lets the next tick
    // ask again.
    clock.nowMs += FrameTimelinePlayback::kStaleTickMs;
    clock.tick();
    EXPECT_EQ(previewFake.count("frameStatus"), 2) << "an unanswered question gives way in the end";
}

TEST_F(FrameTimelinePlaybackTest, ASeekPausesHoldsTheHeadAndDebouncesToTheLastPlace)
{
    play.start();
    report(3000);
    previewFake.clear();

    // With false the seek is deferred: the head and the pause take effect at once, but the
    // engine's seek waits for the gate.
    play.seek(2.5, false);
    play.seek(3, false);
    play.seek(99, false);
    testsupport::spin(20);
    EXPECT_DOUBLE_EQ(desk.tlHead, 5) << "clamped to the length";
    EXPECT_TRUE(desk.tlPaused);
    EXPECT_EQ(pauses(), std::vector<bool>{true}) << "every seek leaves the clip paused";
    EXPECT_TRUE(seeks().empty());
    clock.openGate();
    // 99 is clamped to 5 on the timeline, which is clip second 9, so 0.9 of 10 s.
    EXPECT_EQ(seeks(), std::vector<double>{0.9}) << "only the last of quick seeks goes out";

    // Taken at face value, clip second 2 would throw the head back to 0.
    report(2000, true);
    EXPECT_DOUBLE_EQ(desk.tlHead, 5) << "held against an answer already on its way";
    clock.nowMs += FrameTimelinePlayback::kHoldMs + 1;
    report(7000, true);
    // Past the hold the poll leads again: clip second 7 is 1 s into the second part, after the
    // first part's 2 s.
    EXPECT_DOUBLE_EQ(desk.tlHead, 3);

    previewFake.clear();
    report(7000, false);
    EXPECT_EQ(pauses(), std::vector<bool>{true}) << "a clip the timeline holds is paused again";

    previewFake.clear();
    play.scrubStart(1);
    play.scrubUpdate(1.5);
    // The hold time alone has run out here, so only the running scrub keeps clip second 8 from
    // moving the head to 4.
    clock.nowMs += FrameTimelinePlayback::kHoldMs + 1;
    report(8000, true);
    EXPECT_DOUBLE_EQ(desk.tlHead, 1.5) << "a scrub holds the head however long it lasts";
    play.scrubEnd();
    testsupport::spin(20);
    EXPECT_FALSE(desk.tlScrubbing);
    // Timeline 1.5 is clip second 3.5. The gate is still shut, so this seek did not go through the
    // debounce.
    EXPECT_EQ(seeks(), std::vector<double>{0.35}) << "the drag's end lands at once";
    clock.openGate();
    EXPECT_EQ(seeks(), std::vector<double>{0.35}) << "the scrub's deferred seeks are dropped";

    play.play();
    testsupport::spin(20);
    EXPECT_FALSE(desk.tlPaused);
    EXPECT_EQ(pauses().back(), false);
}

TEST_F(FrameTimelinePlaybackTest, ASeekBeforeTheLengthIsKnownDoesNothingThenUsesTheTimelineAsBase)
{
    play.seek(1);
    testsupport::spin(20);
    EXPECT_TRUE(previewFake.calls.empty());
    EXPECT_DOUBLE_EQ(desk.tlHead, 0);

    // No poll has run, so the engine has reported no clip length and the fraction falls back to
    // the timeline's. Timeline 1 is clip second 3, and 3 / 5 gives 0.6, where a 10 s base would
    // give 0.3.
    desk.tlLength = 5;
    desk.tlPaused = true;
    play.seek(1);
    testsupport::spin(20);
    EXPECT_EQ(seeks(), std::vector<double>{0.6}) << "clip 3 s over the timeline's 5 s";
}
