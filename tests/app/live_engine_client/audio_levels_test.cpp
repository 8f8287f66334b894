// The shared audio level poller against the fake program engine, its 120 ms ticks on a
// virtual clock: references, the level feed switched on and off, polls that never pile
// up, the application's state, and the level answer's parse.
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/services/live/audio_levels.h"
#include "app/services/live/live_stream_service.h"
#include "engine_qt/embedding.h"
#include "support/channel_client.h"
#include "support/fake_live_engine.h"
#include "support/run_task.h"
#include "support/virtual_poll_clock.h"

using engine::EncodableValue;
using testsupport::encodableMap;
using testsupport::spinUntil;
using Answer = testsupport::FakeLiveChannel::Answer;

namespace {

class LiveAudioLevels : public ::testing::Test {
protected:
    void TearDown() override
    {
        while (levels.references() > 0)
            levels.release();
        levels.didChangeAppLifecycleState(Qt::ApplicationActive);
        // No poll may outlive the fake engine unanswered: the shared poller would stay busy.
        while (fake.release("sourceLevels")) {
        }
        spinUntil([] { return false; }, 50);
    }
    // The level feed switches sent so far, in order.
    std::vector<bool> mixerSwitches() const
    {
        std::vector<bool> switches;
        for (const auto& call : fake.calls)
            if (call.method == "setMixerOpen")
                switches.push_back(call.args == EncodableValue(encodableMap({{"on", true}})));
        return switches;
    }
    bool settled(int calls) { return spinUntil([&] { return int(fake.calls.size()) >= calls; }, 5000); }

    AudioLevels& levels = AudioLevels::instance();
    testsupport::VirtualPollClock clock;
    engine_qt::Embedding embedding;
    testsupport::FakeLiveEngine fake{embedding};
};

TEST_F(LiveAudioLevels, PollingRunsWhileAnyMeterHoldsTheLevels)
{
    fake.script("sourceLevels", {Answer::of("mic=0.5")});
    levels.acquire();
    levels.acquire();
    EXPECT_TRUE(levels.polling());
    ASSERT_TRUE(settled(1));
    EXPECT_EQ(mixerSwitches(), std::vector<bool>{true});
    // The first poll comes one period after the start.
    clock.advance(119);
    EXPECT_EQ(fake.count("sourceLevels"), 0);
    clock.advance(1);
    ASSERT_TRUE(spinUntil([this] { return levels.levelOf(QStringLiteral("mic")) == 0.5; }, 5000));

    levels.release();
    EXPECT_TRUE(levels.polling());
    clock.advance(120);
    ASSERT_TRUE(settled(3));
    EXPECT_EQ(fake.count("sourceLevels"), 2);

    int changed = 0;
    const auto counting = QObject::connect(&levels, &AudioLevels::changed, [&changed] { ++changed; });
    levels.release();
    QObject::disconnect(counting);
    EXPECT_FALSE(levels.polling());
    EXPECT_TRUE(levels.levels().empty());
    EXPECT_EQ(changed, 1);
    ASSERT_TRUE(settled(4));
    EXPECT_EQ(mixerSwitches(), (std::vector<bool>{true, false}));

    // No reference left: nothing changes, nothing is sent, no tick runs.
    levels.release();
    EXPECT_EQ(levels.references(), 0);
    clock.advance(1000);
    spinUntil([] { return false; }, 50);
    EXPECT_EQ(fake.calls.size(), 4u);
    EXPECT_EQ(clock.runningTickers(), 0);
}

TEST_F(LiveAudioLevels, ASlowAnswerKeepsLaterTicksIdle)
{
    fake.script("sourceLevels", {Answer::held()});
    levels.acquire();
    clock.advance(120);
    ASSERT_TRUE(spinUntil([this] { return fake.heldCount() == 1; }, 5000));
    clock.advance(600);
    spinUntil([] { return false; }, 50);
    EXPECT_EQ(fake.count("sourceLevels"), 1);

    fake.release("sourceLevels", std::string("mic=0.25|calls=0.5"));
    ASSERT_TRUE(spinUntil([this] { return levels.levelOf(QStringLiteral("calls")) == 0.5; }, 5000));
    fake.script("sourceLevels", {Answer::of("mic=0.1")});
    clock.advance(120);
    ASSERT_TRUE(spinUntil([this] { return levels.levelOf(QStringLiteral("mic")) == 0.1; }, 5000));
    EXPECT_EQ(fake.count("sourceLevels"), 2);
    // A failed poll empties the levels until the next good one.
    fake.script("sourceLevels", {Answer::error("ENGINE", "gone")});
    clock.advance(120);
    ASSERT_TRUE(spinUntil([this] { return levels.levels().empty(); }, 5000));
}

TEST_F(LiveAudioLevels, TheMetersFollowTheApplicationsState)
{
    fake.script("sourceLevels", {Answer::of("mic=0.5")});
    levels.acquire();
    clock.advance(120);
    ASSERT_TRUE(spinUntil([this] { return levels.levelOf(QStringLiteral("mic")) == 0.5; }, 5000));

    // Another window took the focus (the projector, say): the meters go on.
    emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_TRUE(levels.polling());
    EXPECT_EQ(levels.levelOf(QStringLiteral("mic")), 0.5);

    emit qGuiApp->applicationStateChanged(Qt::ApplicationHidden);
    EXPECT_FALSE(levels.polling());
    EXPECT_TRUE(levels.levels().empty());
    clock.advance(600);
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(levels.polling());
    emit qGuiApp->applicationStateChanged(Qt::ApplicationSuspended);
    EXPECT_FALSE(levels.polling());
    ASSERT_TRUE(spinUntil([this] { return mixerSwitches().size() == 4; }, 5000));
    EXPECT_EQ(mixerSwitches(), (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(fake.count("sourceLevels"), 1);

    // Acquiring while hidden waits for the application to come back.
    levels.acquire();
    EXPECT_FALSE(levels.polling());
    levels.didChangeAppLifecycleState(Qt::ApplicationActive);
    EXPECT_TRUE(levels.polling());
}

TEST_F(LiveAudioLevels, AnAnswerThatArrivesAfterPollingStoppedIsDropped)
{
    fake.script("sourceLevels", {Answer::held()});
    levels.acquire();
    clock.advance(120);
    ASSERT_TRUE(spinUntil([this] { return fake.heldCount() == 1; }, 5000));
    levels.release();
    fake.release("sourceLevels", std::string("mic=0.9"));
    spinUntil([] { return false; }, 50);
    EXPECT_TRUE(levels.levels().empty());
}

TEST_F(LiveAudioLevels, LevelAnswersAreSplitAtEachPiecesLastEquals)
{
    fake.script("sourceLevels",
                {Answer::of("mic=0.5|guest:s1=0.25|micdead=1|nothing|=0.3|win:2=loud|mic2=0.1|a=b=0.75|mic2=0.7")});
    levels.acquire();
    clock.advance(120);
    ASSERT_TRUE(spinUntil([this] { return !levels.levels().empty(); }, 5000));
    const std::map<QString, double> expected{{QStringLiteral("mic"), 0.5},     {QStringLiteral("guest:s1"), 0.25},
                                             {QStringLiteral("micdead"), 1.0}, {QStringLiteral("win:2"), 0.0},
                                             {QStringLiteral("mic2"), 0.7},    {QStringLiteral("a=b"), 0.75}};
    EXPECT_EQ(levels.levels(), expected);
    EXPECT_TRUE(levels.micDead());
    EXPECT_EQ(levels.levelOf(QStringLiteral("calls")), 0.0);
    EXPECT_TRUE(LiveStreamService::parseSourceLevels(QString()).empty());
    EXPECT_FALSE(LiveStreamService::parseSourceLevels(QStringLiteral("micdead=0")).empty());
    // Names from outside come escaped: a music path with "|" and "%", a guest id with a line break.
    const std::map<QString, double> named{{QStringLiteral("musicpath:a|b%c"), 0.5},
                                          {QStringLiteral("guest:x\ny"), 0.25},
                                          {QStringLiteral("musicpath:50%"), 0.125}};
    EXPECT_EQ(LiveStreamService::parseSourceLevels(
                  QStringLiteral("musicpath:a%7Cb%25c=0.5|guest:x%0Ay=0.25|musicpath:50%=0.125")),
              named);
}

} // namespace
