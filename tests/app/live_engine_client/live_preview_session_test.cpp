// The preview engine session against the fake preview engine: start and stop, the
// calls that wait for a started engine, frame playback, frame slots on a virtual
// clock, and the program's channel graphics mirrored through the layer tap.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/services/live/live_preview_session.h"
#include "app/services/live/live_stream_service.h"
#include "engine_qt/embedding.h"
#include "support/channel_client.h"
#include "support/fake_live_engine.h"
#include "support/run_task.h"
#include "support/virtual_poll_clock.h"

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;
using testsupport::encodableMap;
using testsupport::run;
using testsupport::spinUntil;
using Answer = testsupport::FakeLiveChannel::Answer;
using S = LiveStreamService;

namespace {

// The session is a single instance shared by the whole process, as are the service's hooks, so
// each test has to begin and end with it stopped. Two fakes on one embedding keep the program's
// calls and the preview's calls apart.
class LivePreview : public ::testing::Test {
protected:
    void SetUp() override
    {
        run(session.stop());
        // Comes after the stop, so a stopLive sent by it does not show up in the test's own call
        // list.
        previewFake.clear();
        S::forgetLayers();
        S::layerTap = nullptr;
        S::presetGate = nullptr;
    }
    void TearDown() override
    {
        // A test's tap captures the fixture, so it must be gone before the fixture is destroyed.
        S::layerTap = nullptr;
        run(session.stop());
    }
    // Brings the session to the started state and then empties the call list, so tests see just
    // the calls they make. A failed assertion here leaves this helper, not the test that called
    // it.
    void start(std::int64_t texture = 5)
    {
        previewFake.script("startPreview", {Answer::of(texture)});
        ASSERT_EQ(run(session.start(20, 1080, 1920)), texture);
        previewFake.clear();
    }

    // A reference to the shared instance; the fixture does not own it.
    LivePreviewSession& session = LivePreviewSession::instance();
    testsupport::VirtualPollClock clock;
    engine_qt::Embedding embedding;
    testsupport::FakeLiveEngine fake{embedding};
    testsupport::FakeLivePreviewEngine previewFake{embedding};
};

TEST_F(LivePreview, StartSendsTheSizesWithExtraEntriesOnTop)
{
    previewFake.script("startPreview", {Answer::of(int64_t(9))});
    // The frame rate is given twice, here as 30 and as 10 in the call below, to see which one
    // wins.
    const EncodableMap logo = encodableMap({{"logoPath", "/logo.png"}, {"fps", int32_t(30)}});
    EXPECT_EQ(run(session.start(10, 720, 1280, logo)), 9);
    // The extra entries are laid over the session's own, so 30 replaces 10, and the logo path is
    // added beside the sizes.
    EXPECT_EQ(previewFake.lastArgs("startPreview"), EncodableValue(encodableMap({{"width", int32_t(1280)},
                                                                                 {"height", int32_t(720)},
                                                                                 {"fps", int32_t(30)},
                                                                                 {"frontCamera", false},
                                                                                 {"logoPath", "/logo.png"}})));
    EXPECT_EQ(session.textureId(), 9);

    // Started: the same texture, other sizes or not, and nothing is sent.
    previewFake.clear();
    // A started session answers with its texture at once; new sizes take effect only after a stop.
    EXPECT_EQ(run(session.start(30, 1920, 1080)), 9);
    EXPECT_TRUE(previewFake.calls.empty());
}

TEST_F(LivePreview, AFailedOrNonIntegerStartLeavesTheSessionStopped)
{
    // An error, the text "7" in place of an integer, and a method the engine does not have are
    // treated alike: no texture and no exception.
    for (const Answer& answer : {Answer::error("ENGINE", "no GPU"), Answer::of("7"), Answer::notImplemented()}) {
        previewFake.script("startPreview", {answer});
        EXPECT_EQ(run(session.start(10, 720, 1280)), std::nullopt);
        EXPECT_EQ(session.textureId(), std::nullopt);
    }
    // A failed start leaves nothing behind that would block the next attempt, so all three reached
    // the engine.
    EXPECT_EQ(previewFake.count("startPreview"), 3);
}

TEST_F(LivePreview, StartsInFlightShareOneEngineStart)
{
    previewFake.script("startPreview", {Answer::held()});
    auto first = session.start(10, 720, 1280);
    // Asks for other sizes while the first start waits. It joins that start, so its own sizes are
    // not sent.
    auto second = session.start(20, 1080, 1920);
    ASSERT_TRUE(spinUntil([this] { return previewFake.heldCount() == 1; }, 5000));
    // One released answer has to finish both tasks.
    previewFake.release("startPreview", int64_t(42));
    EXPECT_EQ(run(std::move(first)), 42);
    EXPECT_EQ(run(std::move(second)), 42);
    EXPECT_EQ(previewFake.count("startPreview"), 1);
    EXPECT_EQ(session.textureId(), 42);
}

TEST_F(LivePreview, AStopDuringAStartWinsOverItsLateAnswer)
{
    previewFake.script("startPreview", {Answer::held()});
    auto starting = session.start(10, 720, 1280);
    ASSERT_TRUE(spinUntil([this] { return previewFake.heldCount() == 1; }, 5000));
    // The stop runs to its end while the engine still owes the start its answer.
    run(session.stop());
    previewFake.release("startPreview", int64_t(8));
    // The texture 8 arrives after the stop and is dropped; taking it would leave the session
    // started with nobody to stop it.
    EXPECT_EQ(run(std::move(starting)), std::nullopt);
    EXPECT_EQ(session.textureId(), std::nullopt);
    // The stop is sent although no texture was known yet, and the late answer causes no further
    // call.
    EXPECT_EQ(previewFake.methods(), (std::vector<std::string>{"startPreview", "stopLive"}));
}

TEST_F(LivePreview, ShapeAndLayerCallsWaitForAStartedEngineWhileSceneCallsGo)
{
    // Before a start these calls complete without reaching the engine, so callers need not check
    // the state first.
    run(session.layer(QStringLiteral("setLogoVisible"), encodableMap({{"visible", true}})));
    run(session.setWindowPin(0, {1, 1}));
    run(session.updateWindowTransform(0, 1, 0, 0, 1, 0, 1, 1));
    run(session.setScene(QStringLiteral(R"({"windows":[{"type":"camera"}],"layout":"full"})")));
    EXPECT_EQ(previewFake.methods(), std::vector<std::string>{"setScene"});
    // The calls that return something give an empty result instead of waiting for a start that may
    // not come.
    EXPECT_EQ(run(session.grabPreview()), std::nullopt);
    EXPECT_TRUE(run(session.frameSlots()).empty());
    EXPECT_EQ(previewFake.methods(), std::vector<std::string>{"setScene"});

    start();
    run(session.layer(QStringLiteral("setLogoVisible"), encodableMap({{"visible", true}})));
    // The remembered logo configuration is no engine method.
    run(session.layer(QStringLiteral("logoCfg"), encodableMap({{"logoPath", "/l.png"}})));
    // Of the two layer calls just one is forwarded: logoCfg is a key of the remembered layers and
    // is filtered out by name.
    EXPECT_EQ(previewFake.methods(), std::vector<std::string>{"setLogoVisible"});
}

TEST_F(LivePreview, StopForgetsTheTextureBeforeTheEngineHearsIt)
{
    start();
    // Holding the answer keeps the stop in flight, so the state in between can be looked at.
    previewFake.script("stopLive", {Answer::held()});
    auto stopping = session.stop();
    // Checked before the event loop turns: the texture is cleared in the first, synchronous part
    // of stop, so nobody can draw it while the engine shuts down.
    EXPECT_EQ(session.textureId(), std::nullopt);
    ASSERT_TRUE(spinUntil([this] { return previewFake.heldCount() == 1; }, 5000));
    // Already treated as stopped, so this shape call is dropped and does not trail after the
    // stopLive.
    run(session.setWindowBoxRotation(1, 10));
    EXPECT_EQ(previewFake.methods(), std::vector<std::string>{"stopLive"});
    previewFake.release("stopLive");
    run(std::move(stopping));
    // A failed stop is swallowed.
    previewFake.script("stopLive", {Answer::error("ENGINE", "gone")});
    EXPECT_NO_THROW(run(session.stop()));
}

TEST_F(LivePreview, FrameSlotsArePolledInGroupsOfFour)
{
    start();
    previewFake.script("requestFrameSlots", {Answer::of(int64_t(3))});
    // An empty answer means not found yet and is polled again. The second holds ten numbers: two
    // groups of four become rectangles, and the 9, 9 left over are dropped.
    previewFake.script("frameSlots", {Answer::of(EncodableValue()),
                                      Answer::of(std::vector<double>{0.1, 0.2, 0.3, 0.4, 0.5, 0.5, 0.25, 0.25, 9, 9})});
    const std::vector<QRectF> found = run(session.frameSlots());
    EXPECT_EQ(found, (std::vector<QRectF>{QRectF(0.1, 0.2, 0.3, 0.4), QRectF(0.5, 0.5, 0.25, 0.25)}));
    EXPECT_EQ(previewFake.methods(), (std::vector<std::string>{"requestFrameSlots", "frameSlots", "frameSlots"}));
    // The number returned by the request goes with each poll, so the engine can tell which request
    // is meant.
    EXPECT_EQ(previewFake.lastArgs("frameSlots"), EncodableValue(encodableMap({{"gen", int64_t(3)}})));
    // Two polls and two waits: each poll is preceded by 16 ms.
    EXPECT_EQ(clock.waits, (std::vector<int>{16, 16}));

    struct Row {
        const char* label;
        Answer request;
        Answer found;
        int polls;
    };
    // A request number of 0, or a failed request, means there is nothing to poll for. An engine
    // that keeps finding nothing is asked 25 times, which is 400 ms at 16 ms each. A malformed or
    // failed answer ends the search at the first poll, without a retry.
    const std::vector<Row> rows{
        {"no request", Answer::of(int64_t(0)), Answer::of(std::vector<double>{0, 0, 1, 1}), 0},
        {"never found", Answer::of(int64_t(4)), Answer::of(EncodableValue()), 25},
        {"a number that is not one", Answer::of(int64_t(4)), Answer::of(EncodableList{0.0, 0.0, "w", 1.0}), 1},
        {"a failed poll", Answer::of(int64_t(4)), Answer::error("ENGINE", "gone"), 1},
        {"a failed request", Answer::error("ENGINE", "gone"), Answer::of(std::vector<double>{0, 0, 1, 1}), 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        previewFake.clear();
        previewFake.script("requestFrameSlots", {row.request});
        previewFake.script("frameSlots", {row.found});
        EXPECT_TRUE(run(session.frameSlots()).empty());
        EXPECT_EQ(previewFake.count("frameSlots"), row.polls);
    }
}

TEST_F(LivePreview, FrameStatusAndColours)
{
    previewFake.script("frameStatus", {Answer::of("1200,5000,1")});
    // Sent although the session is stopped; unlike the shape calls, this one does not wait for a
    // start.
    const auto status = run(session.frameStatus());
    ASSERT_TRUE(status);
    EXPECT_EQ(status->positionMs, 1200);
    EXPECT_EQ(status->durationMs, 5000);
    EXPECT_TRUE(status->paused);
    // A field that is no number reads as 0 and the rest is kept, while a text with too few fields,
    // as below, is refused whole.
    const auto playing = LivePreviewSession::parseFrameStatus(QStringLiteral("x,5000,0"));
    ASSERT_TRUE(playing);
    EXPECT_EQ(playing->positionMs, 0);
    EXPECT_FALSE(playing->paused);
    EXPECT_EQ(LivePreviewSession::parseFrameStatus(QStringLiteral("1200,5000")), std::nullopt);
    previewFake.script("frameStatus", {Answer::error("ENGINE", "gone")});
    EXPECT_EQ(run(session.frameStatus()), std::nullopt);

    // The answer 0 means no colour was found, so a pixel whose value is really 0 cannot be
    // reported.
    previewFake.script("pickColor", {Answer::of(int64_t(0))});
    EXPECT_EQ(run(session.pickColor(0.5, 0.5)), std::nullopt);
    // This value does not fit a signed 32-bit integer, so it travels as 64 bits and comes back
    // unsigned.
    previewFake.script("pickColor", {Answer::of(int64_t(0xFF10A020))});
    EXPECT_EQ(run(session.pickColor(0.5, 0.5)), 0xFF10A020u);
    previewFake.script("pickColor", {Answer::of(0.5)});
    EXPECT_EQ(run(session.pickColor(0.5, 0.5)), std::nullopt);

    // Needed for the picture below, since grabPreview gives nothing while the session is stopped.
    start();
    previewFake.script("grabPreview", {Answer::of(std::vector<uint8_t>{1, 0, 0, 0, 1, 0, 0, 0, 9, 9, 9, 255})});
    const auto picture = run(session.grabPreview());
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->size(), 12);
}

TEST_F(LivePreview, TheLayerTapMirrorsProgramGraphicsToTheStartedPreviewInCallOrder)
{
    start();
    // The tap cannot wait, so the mirrored call is started and its task let go. The order then
    // depends on the session sending calls in the order they were made.
    S::layerTap = [this](const QString& method, const EncodableMap& arguments) {
        auto mirroring = session.layer(method, arguments);
        Q_UNUSED(mirroring);
    };
    run(S::setLogoActive());
    run(S::updateLogo(0.8, 0.1, 0.2));
    run(S::setOverlay(QStringLiteral("/o.png")));
    run(S::setScrollVisible(true, 1));
    run(S::updateScroll(1, 60, 900, 100, 0, 0));
    run(S::setStampVisible(false));
    // The program's calls are awaited above but the mirrored ones are not, so the test spins until
    // all six have arrived.
    ASSERT_TRUE(spinUntil([this] { return previewFake.calls.size() == 6; }, 5000));

    std::vector<std::string> programLayers;
    for (const auto& call : fake.calls)
        programLayers.push_back(call.method);
    // Compared with what the program engine really received, then with the written list, so a call
    // missing on both sides is noticed too.
    EXPECT_EQ(previewFake.methods(), programLayers);
    EXPECT_EQ(previewFake.methods(), (std::vector<std::string>{"setLogoActive", "updateLogo", "setOverlay",
                                                               "setScrollVisible", "updateScroll", "setStampVisible"}));
    // The arguments must match as well, not just the names; these two calls carry the most
    // numbers.
    EXPECT_EQ(previewFake.lastArgs("updateLogo"), fake.lastArgs("updateLogo"));
    EXPECT_EQ(previewFake.lastArgs("updateScroll"), fake.lastArgs("updateScroll"));
}

} // namespace
