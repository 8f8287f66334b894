// Devices, the audio desk, capture cards, the projector, guest calls and the preview
// engine session against the two fake engines: the method each wrapper calls with its
// exact arguments, the device-list and guest-answer polls on a virtual clock, and the
// raw frames the engines hand over.
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QtEndian>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

#include "app/services/live/live_preview_session.h"
#include "app/services/live/live_stream_service.h"
#include "app/utils/raw_frame.h"
#include "app/utils/rgba_frame_to_jpeg.h"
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
using Answer = testsupport::FakeLiveChannel::Answer;
using S = LiveStreamService;

namespace {

// Each engine test scripts an answer on a fake, runs a service wrapper to its end, then checks
// both the value that came back and the calls the fake recorded. The fixture ties two fakes and a
// virtual clock to one embedding, so a wrapper reaches a fake instead of an engine and long polls
// are measured in virtual milliseconds. The preview session is one shared object that outlives a
// test, so it is stopped on both sides of each fixture test and must be started before the preview
// rows run. The raw frame tests use no engine: they build header and pixel bytes by hand and feed
// them to the reader and the JPEG converter.
LivePreviewSession& previewSession() { return LivePreviewSession::instance(); }

// GoogleTest builds a new fixture for each test, so the clock, the embedding and the fakes start
// fresh, while the preview session and the static state of LiveStreamService carry over from one
// test to the next.
class LiveDevices : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The session may still be running from an earlier test in the same process. It is stopped
        // before the fakes are cleared, so that a call sent by this stop is not counted among
        // those of the test.
        run(previewSession().stop());
        fake.clear();
        previewFake.clear();
    }
    // TearDown runs before the fixture's members are destroyed, so the stop still finds its fake
    // and embedding alive.
    void TearDown() override { run(previewSession().stop()); }

    // Starts the preview session on the fake and forgets the calls that took.
    void startPreview()
    {
        // The number 11 has no meaning beyond this helper: getting it back from start() shows that
        // the session returns the engine's own answer.
        previewFake.script("startPreview", {Answer::of(int64_t(11))});
        // ASSERT_EQ can stand here only because the helper returns void. The session stays started
        // after it, which the preview rows rely on.
        ASSERT_EQ(run(previewSession().start(10, 720, 1280)), 11);
        previewFake.clear();
    }

    // Members are destroyed in reverse order, so the clock, being first, outlives the embedding
    // and both fakes. Tests read its list of waits and its current time to check how a wrapper
    // polls.
    testsupport::VirtualPollClock clock;
    // Must stay above the two fakes: members are built in the order they are declared, and both
    // fakes take the embedding in their initialisers.
    engine_qt::Embedding embedding;
    testsupport::FakeLiveEngine fake{embedding};
    testsupport::FakeLivePreviewEngine previewFake{embedding};
};

// Names the fake that must record a row's call; the other one must then stay silent.
enum class RowEngine { Program, Preview };

// One wrapper call and the message it must produce. The label is separate from the method because
// several rows can exercise the same method, and because a wrapper's name can differ from what it
// sends: setLiveSoundEngine sends setSoundEngine.
struct DeviceRow {
    const char* label;
    std::function<void()> call;
    RowEngine engine;
    const char* method;
    EncodableValue args;
};

// Builds the table without sending anything, since each call is a lambda that runs only when the
// test reaches its row. The row that stops the preview session must stay last, as the preview rows
// before it are meant to run on a started session.
std::vector<DeviceRow> deviceRows()
{
    // A value holding nothing, expected where a wrapper sends its method without arguments. It
    // also stands for a single key sent with no value, such as the path of a removed frame.
    const EncodableValue null;
    const auto P = RowEngine::Program;
    const auto V = RowEngine::Preview;
    // The lambdas outlive this function, yet capturing pv by reference is sound: the capture
    // refers to the session object itself, not to this local name.
    LivePreviewSession& pv = previewSession();
    // Expected numbers spell out their type: setBrightness(1) must go out as the double 1.0,
    // setCameraDevice(2) as a 32-bit 2. Missing values are treated in three ways. A candidate
    // without a mid still sends the key, holding null; a tunnel without ice leaves the key out; a
    // rectangle of 0.1, 0.2, nothing, 0.5 fills the gap with the full width 1.0.
    return {
        // Cameras
        {"currentCamera", [] { run(S::currentCamera()); }, P, "currentCamera", null},
        {"setCameraDevice", [] { run(S::setCameraDevice(2)); }, P, "setCameraDevice", encodableMap({{"id", int32_t(2)}})},
        {"switchCamera", [] { run(S::switchCamera(true)); }, P, "switchCamera", encodableMap({{"front", true}})},
        {"restartCamera", [] { run(S::restartCamera()); }, P, "restartCamera", null},
        {"setCameraEnabled", [] { run(S::setCameraEnabled(false)); }, P, "setCameraEnabled",
         encodableMap({{"on", false}})},
        {"setBrightness", [] { run(S::setBrightness(1)); }, P, "setBrightness", encodableMap({{"value", 1.0}})},
        // Microphones and the audio desk
        {"currentMic", [] { run(S::currentMic()); }, P, "currentMic", null},
        {"setMicSource", [] { run(S::setMicSource(-1)); }, P, "setMicSource", encodableMap({{"id", int32_t(-1)}})},
        {"retryMic", [] { run(S::retryMic()); }, P, "retryMic", null},
        {"setMicMuted", [] { run(S::setMicMuted(true)); }, P, "setMicMuted", encodableMap({{"on", true}})},
        {"setMicMonitor", [] { run(S::setMicMonitor(false)); }, P, "setMicMonitor", encodableMap({{"on", false}})},
        {"setExtraMic", [] { run(S::setExtraMic(1, 4, true, false, 2)); }, P, "setExtraMic",
         encodableMap({{"slot", int32_t(1)}, {"device", int32_t(4)}, {"stream", true}, {"monitor", false}, {"gain", 2.0}})},
        {"setSourceGain", [] { run(S::setSourceGain(QStringLiteral("guest:2"), 1)); }, P, "setSourceGain",
         encodableMap({{"tag", "guest:2"}, {"gain", 1.0}})},
        {"setMonitorAudio", [] { run(S::setMonitorAudio(true)); }, P, "setMonitorAudio", encodableMap({{"on", true}})},
        {"setLiveSoundEngine",
         [] { run(S::setLiveSoundEngine(QStringLiteral("jack"), QStringLiteral("safe"), 0)); }, P, "setSoundEngine",
         encodableMap({{"engine", "jack"}, {"monitorBufferMs", int32_t(0)}, {"keepInStep", true}, {"guestCushion", "safe"}})},
        {"soundDiagnostics", [] { run(S::soundDiagnostics()); }, P, "soundDiagnostics", null},
        {"setAudioBitrate", [] { run(S::setAudioBitrate(128000)); }, P, "setAudioBitrate",
         encodableMap({{"bps", int32_t(128000)}})},
        {"updateSceneAudio", [] { run(S::updateSceneAudio(QStringLiteral("pa-17"), 1, true)); }, P,
         "updateSceneAudio", encodableMap({{"id", "pa-17"}, {"gain", 1.0}, {"loop", true}})},
        {"setMixerOpen", [] { run(S::setMixerOpen(true)); }, P, "setMixerOpen", encodableMap({{"on", true}})},
        {"sourceLevels", [] { run(S::sourceLevels()); }, P, "sourceLevels", null},
        // Screens, capture cards, projector and pictures
        {"screenMonitors", [] { run(S::screenMonitors()); }, P, "screenMonitors", null},
        {"screenWindows", [] { run(S::screenWindows()); }, P, "screenWindows", null},
        {"deckLinkDevices", [] { run(S::deckLinkDevices()); }, P, "deckLinkDevices", null},
        {"deckLinkOutputDevices", [] { run(S::deckLinkOutputDevices()); }, P, "deckLinkOutputDevices", null},
        {"deckLinkDriverIssue", [] { run(S::deckLinkDriverIssue()); }, P, "deckLinkDriverIssue", null},
        {"deckLinkOutputStart empty", [] { run(S::deckLinkOutputStart({})); }, P, "deckLinkOutputStart",
         encodableMap({{"device", ""}, {"mode", int32_t(0)}, {"keyer", int32_t(0)}, {"forceSdr", true}})},
        {"deckLinkOutputStart full",
         [] {
             // Shows how a loose map is brought to the engine's types: mode 7.9 is cut to the
             // 32-bit 7, the 64-bit keyer 2 becomes a 32-bit 2, and the unknown key "other" is
             // dropped. The neighbouring rows cover the defaults, where forceSdr is true when it
             // is absent or is not a bool.
             run(S::deckLinkOutputStart(encodableMap(
                 {{"device", "card-1"}, {"mode", 7.9}, {"keyer", int64_t(2)}, {"forceSdr", false}, {"other", 1.0}})));
         },
         P, "deckLinkOutputStart",
         encodableMap({{"device", "card-1"}, {"mode", int32_t(7)}, {"keyer", int32_t(2)}, {"forceSdr", false}})},
        {"deckLinkOutputStart sdr not a bool", [] { run(S::deckLinkOutputStart(encodableMap({{"forceSdr", int32_t(0)}}))); },
         P, "deckLinkOutputStart",
         encodableMap({{"device", ""}, {"mode", int32_t(0)}, {"keyer", int32_t(0)}, {"forceSdr", true}})},
        {"deckLinkOutputStatus", [] { run(S::deckLinkOutputStatus()); }, P, "deckLinkOutputStatus", null},
        {"deckLinkOutputStop", [] { run(S::deckLinkOutputStop()); }, P, "deckLinkOutputStop", null},
        {"deckLinkPreview",
         [] { run(S::deckLinkPreview(encodableMap({{"dlDevice", "card-1"}, {"dlMode", int32_t(3)}, {"dl10Bit", true}}))); },
         P, "deckLinkPreview", encodableMap({{"dlDevice", "card-1"}, {"dlMode", int32_t(3)}, {"dl10Bit", true}})},
        {"deckLinkPreviewStatus", [] { run(S::deckLinkPreviewStatus()); }, P, "deckLinkPreviewStatus", null},
        {"deckLinkPreviewFrame", [] { run(S::deckLinkPreviewFrame()); }, P, "deckLinkPreviewFrame", null},
        {"deckLinkPreviewStop", [] { run(S::deckLinkPreviewStop()); }, P, "deckLinkPreviewStop", null},
        {"openProjector defaults", [] { run(S::openProjector()); }, P, "openProjector",
         encodableMap({{"monitor", ""}, {"fullscreen", false}})},
        {"openProjector", [] { run(S::openProjector(QStringLiteral("HDMI-1"), true)); }, P, "openProjector",
         encodableMap({{"monitor", "HDMI-1"}, {"fullscreen", true}})},
        {"closeProjector", [] { run(S::closeProjector()); }, P, "closeProjector", null},
        {"projectorOpen", [] { run(S::projectorOpen()); }, P, "projectorOpen", null},
        {"pickColor", [] { run(S::pickColor(0, 0.5)); }, P, "pickColor", encodableMap({{"x", 0.0}, {"y", 0.5}})},
        {"grabPreview", [] { run(S::grabPreview()); }, P, "grabPreview", null},
        // Guest calls
        {"vcInit", [] { run(S::vcInit(QStringLiteral(R"([{"urls":"stun:a"}])"))); }, P, "vcInit",
         encodableMap({{"ice", R"([{"urls":"stun:a"}])"}})},
        {"vcInit none", [] { run(S::vcInit({})); }, P, "vcInit", encodableMap({{"ice", "[]"}})},
        {"vcRelease", [] { run(S::vcRelease()); }, P, "vcRelease", null},
        {"vcAddGuest", [] { run(S::vcAddGuest(QStringLiteral("g1"), QStringLiteral("inv"))); }, P, "vcAddGuest",
         encodableMap({{"guest", "g1"}, {"invite", "inv"}})},
        {"vcRemoveGuest", [] { run(S::vcRemoveGuest(QStringLiteral("g1"))); }, P, "vcRemoveGuest",
         encodableMap({{"guest", "g1"}})},
        {"vcHandleAnswer", [] { run(S::vcHandleAnswer(QStringLiteral("g1"), QStringLiteral("v=0"))); }, P,
         "vcHandleAnswer", encodableMap({{"guest", "g1"}, {"sdp", "v=0"}})},
        {"vcAddCandidate", [] { run(S::vcAddCandidate(QStringLiteral("g1"), QStringLiteral("c"), QStringLiteral("0"), 1)); },
         P, "vcAddCandidate",
         encodableMap({{"guest", "g1"}, {"candidate", "c"}, {"sdpMid", "0"}, {"sdpMLineIndex", int32_t(1)}})},
        {"vcAddCandidate no mid", [] { run(S::vcAddCandidate(QStringLiteral("g1"), QStringLiteral("c"), std::nullopt, 0)); },
         P, "vcAddCandidate",
         encodableMap({{"guest", "g1"}, {"candidate", "c"}, {"sdpMid", null}, {"sdpMLineIndex", int32_t(0)}})},
        {"vcTakeEvents", [] { run(S::vcTakeEvents()); }, P, "vcTakeEvents", null},
        {"vcSendCtrl", [] { run(S::vcSendCtrl(QStringLiteral("g1"), QStringLiteral(R"({"t":"mute"})"))); }, P,
         "vcSendCtrl", encodableMap({{"guest", "g1"}, {"json", R"({"t":"mute"})"}})},
        {"vcSetPeerIce", [] { run(S::vcSetPeerIce(QStringLiteral("g1"), QStringLiteral("[]"))); }, P, "vcSetPeerIce",
         encodableMap({{"guest", "g1"}, {"ice", "[]"}})},
        {"vcAddTunnel", [] { run(S::vcAddTunnel(QStringLiteral("g1"), 8089, QStringLiteral("[1]"))); }, P,
         "vcAddTunnel", encodableMap({{"guest", "g1"}, {"port", int32_t(8089)}, {"ice", "[1]"}})},
        {"vcAddTunnel without ice", [] { run(S::vcAddTunnel(QStringLiteral("g1"), 8089, {})); }, P, "vcAddTunnel",
         encodableMap({{"guest", "g1"}, {"port", int32_t(8089)}})},
        {"vcSetPeerListen", [] { run(S::vcSetPeerListen(QStringLiteral("s2"), true)); }, P, "vcSetPeerListen",
         encodableMap({{"slot", "s2"}, {"on", true}})},
        {"vcSetPeerMuted", [] { run(S::vcSetPeerMuted(QStringLiteral("s2"), true)); }, P, "vcSetPeerMuted",
         encodableMap({{"slot", "s2"}, {"muted", true}})},
        {"vcSetMuted", [] { run(S::vcSetMuted(QStringLiteral("g1"), false)); }, P, "vcSetMuted",
         encodableMap({{"guest", "g1"}, {"muted", false}})},
        {"vcSetMicToGuests", [] { run(S::vcSetMicToGuests(true)); }, P, "vcSetMicToGuests", encodableMap({{"on", true}})},
        {"vcSetTalkback", [] { run(S::vcSetTalkback(false)); }, P, "vcSetTalkback", encodableMap({{"on", false}})},
        {"vcSetHostCam", [] { run(S::vcSetHostCam(true)); }, P, "vcSetHostCam", encodableMap({{"on", true}})},
        {"vcSetCallsBus", [] { run(S::vcSetCallsBus(true, false, true, 1)); }, P, "vcSetCallsBus",
         encodableMap({{"present", true}, {"stream", false}, {"monitor", true}, {"gain", 1.0}})},
        {"vcAudioAlive", [] { run(S::vcAudioAlive()); }, P, "vcAudioAlive", null},
        // Preview engine (started)
        {"preview setIdle", [&pv] { run(pv.setIdle(true)); }, V, "setIdle", encodableMap({{"idle", true}})},
        {"preview setScene", [&pv] { run(pv.setScene(QStringLiteral(R"({"windows":[]})"))); }, V, "setScene",
         encodableMap({{"scene", R"({"windows":[]})"}})},
        {"preview setLayoutOnly", [&pv] { run(pv.setLayoutOnly(true)); }, V, "setLayoutOnly", encodableMap({{"on", true}})},
        {"preview layer", [&pv] { run(pv.layer(QStringLiteral("updateLogo"), encodableMap({{"cx", 0.5}}))); }, V,
         "updateLogo", encodableMap({{"cx", 0.5}})},
        {"preview setStickers", [&pv] { run(pv.setStickers(QStringLiteral("s1"), QStringLiteral("[]"))); }, V,
         "setStickers", encodableMap({{"scene", "s1"}, {"json", "[]"}})},
        {"preview setFrame defaults", [&pv] { run(pv.setFrame(QStringLiteral("/f.png"))); }, V, "setFrame",
         encodableMap({{"path", "/f.png"},
                       {"chroma", true},
                       {"color", int64_t(0xFF00FF00)},
                       {"threshold", 0.3},
                       {"softness", 0.05},
                       {"spill", 0.5},
                       {"clipBlack", 0.0},
                       {"clipWhite", 1.0}})},
        {"preview setFrame removed", [&pv] { run(pv.setFrame(std::nullopt, false, 0, 0, 0, 0, 0, 1)); }, V, "setFrame",
         encodableMap({{"path", null},
                       {"chroma", false},
                       {"color", int64_t(0)},
                       {"threshold", 0.0},
                       {"softness", 0.0},
                       {"spill", 0.0},
                       {"clipBlack", 0.0},
                       {"clipWhite", 1.0}})},
        {"preview setFrameRect whole", [&pv] { run(pv.setFrameRect(std::nullopt)); }, V, "setFrameRect",
         encodableMap({{"x", 0.0}, {"y", 0.0}, {"w", 1.0}, {"h", 1.0}})},
        {"preview setFrameRect", [&pv] { run(pv.setFrameRect(std::vector<std::optional<double>>{0.1, 0.2, std::nullopt, 0.5})); },
         V, "setFrameRect", encodableMap({{"x", 0.1}, {"y", 0.2}, {"w", 1.0}, {"h", 0.5}})},
        {"preview setSceneBackground", [&pv] { run(pv.setSceneBackground(0xFF000000, QStringLiteral("/bg.png"))); }, V,
         "setBackground", encodableMap({{"color", int64_t(0xFF000000)}, {"path", "/bg.png"}})},
        {"preview previewAd", [&pv] { run(pv.previewAd(1, 5000)); }, V, "previewAd",
         encodableMap({{"index", int32_t(1)}, {"durMs", int32_t(5000)}})},
        {"preview setWindowReflection", [&pv] { run(pv.setWindowReflection(2, encodableMap({{"opacity", 0.4}}))); }, V,
         "setWindowReflection", encodableMap({{"win", int32_t(2)}, {"json", R"({"opacity":0.4})"}})},
        {"preview setWindowPin", [&pv] { run(pv.setWindowPin(2, {1, 2})); }, V, "setWindowPin",
         encodableMap({{"win", int32_t(2)}, {"pin", EncodableList{1.0, 2.0}}})},
        {"preview updateWindowRotation", [&pv] { run(pv.updateWindowRotation(2, 90)); }, V, "updateWindowRotation",
         encodableMap({{"win", int32_t(2)}, {"degrees", 90.0}})},
        {"preview setWindowBoxRotation", [&pv] { run(pv.setWindowBoxRotation(2, -5)); }, V, "setWindowBoxRotation",
         encodableMap({{"win", int32_t(2)}, {"degrees", -5.0}})},
        {"preview updateWindowTransform", [&pv] { run(pv.updateWindowTransform(2, 1, 0, 0, 1, 0, 1, 1)); }, V,
         "updateWindowTransform",
         encodableMap({{"win", int32_t(2)},
                       {"scale", 1.0},
                       {"offX", 0.0},
                       {"offY", 0.0},
                       {"alpha", 1.0},
                       {"srcFit", int32_t(0)},
                       {"stretchX", 1.0},
                       {"stretchY", 1.0}})},
        {"preview setWindowMonitor", [&pv] { run(pv.setWindowMonitor(2, true)); }, V, "setWindowMonitor",
         encodableMap({{"win", int32_t(2)}, {"on", true}})},
        {"preview setWindowPaused", [&pv] { run(pv.setWindowPaused(2, true)); }, V, "setWindowPaused",
         encodableMap({{"win", int32_t(2)}, {"paused", true}})},
        {"preview setFramePaused", [&pv] { run(pv.setFramePaused(true)); }, V, "setFramePaused",
         encodableMap({{"paused", true}})},
        {"preview seekFrame", [&pv] { run(pv.seekFrame(1)); }, V, "seekFrame", encodableMap({{"fraction", 1.0}})},
        {"preview frameStatus", [&pv] { run(pv.frameStatus()); }, V, "frameStatus", null},
        {"preview grabPreview", [&pv] { run(pv.grabPreview()); }, V, "grabPreview", null},
        {"preview pickColor", [&pv] { run(pv.pickColor(0.25, 1)); }, V, "pickColor",
         encodableMap({{"x", 0.25}, {"y", 1.0}})},
        {"preview stop", [&pv] { run(pv.stop()); }, V, "stopLive", null},
    };
}

// Runs the table row by row and compares the whole recorded call, so an extra key, a missing key
// or a changed value fails the row. A new wrapper is covered by adding a row to deviceRows().
TEST_F(LiveDevices, EveryWrapperSendsItsMethodWithExactlyTypedArguments)
{
    // The preview rows need a running session, and starting it once serves the whole table.
    startPreview();
    for (const DeviceRow& row : deviceRows()) {
        SCOPED_TRACE(row.label);
        // Both fakes are emptied before each row, so that the lists checked below hold the calls
        // of this row alone.
        fake.clear();
        previewFake.clear();
        row.call();
        // The two fakes have different types, while the conditional expressions below need one
        // common type. Binding both to their shared base gives them that.
        testsupport::FakeLiveChannel& program = fake;
        testsupport::FakeLiveChannel& previewed = previewFake;
        const auto& called = row.engine == RowEngine::Program ? program : previewed;
        const auto& quiet = row.engine == RowEngine::Program ? previewed : program;
        // Asserts exactly one call, not just that the method is among them. It has to be an
        // ASSERT, because the next line reads calls[0], which does not exist if nothing was sent.
        ASSERT_EQ(called.methods(), std::vector<std::string>{row.method});
        EXPECT_EQ(called.calls[0].args, row.args) << engine::describe(called.calls[0].args);
        // A message sent to both engines would pass the checks above; this one catches it.
        EXPECT_TRUE(quiet.calls.empty());
    }
    // The engine has no zoom: nothing goes out.
    fake.clear();
    run(S::setCameraZoom(2));
    EXPECT_TRUE(fake.calls.empty());
}

// Holds back the engine's answer to look at the state in between: the remembered switch must
// change when the wrapper is called, not when the engine replies.
TEST_F(LiveDevices, TheCameraSwitchIsRememberedBeforeTheEngineHearsIt)
{
    // The switch is static and may hold a value from an earlier test. Emptied first, it can only
    // be true below because of this call.
    S::cameraOn.reset();
    fake.script("setCameraEnabled", {Answer::held()});
    // The task is kept instead of run to its end, since the answer is held and would not come
    // before the release further down.
    auto sending = S::setCameraEnabled(true);
    EXPECT_EQ(S::cameraOn, true);
    // Waits until the request has reached the fake, so that the release below has a held call to
    // let go.
    EXPECT_TRUE(testsupport::spinUntil([this] { return fake.heldCount() == 1; }, 5000));
    fake.release("setCameraEnabled");
    run(std::move(sending));
    // A failed send keeps the remembered switch: it is what the studio asked for.
    fake.script("setCameraEnabled", {Answer::error("ENGINE", "no camera")});
    run(S::setCameraEnabled(false));
    // The value moved from true to false although the send failed, and the failure did not reach
    // the caller as an exception.
    EXPECT_EQ(S::cameraOn, false);
}

// ---- Device lists ----

TEST_F(LiveDevices, CameraListsArePolledUntilTheTextComes)
{
    // Null means the list is not ready yet, so two nulls and a text make three polls. The text
    // also holds a blank line and a line without a label.
    fake.script("availableCamerasResult", {Answer::of(EncodableValue()), Answer::of(EncodableValue()),
                                           Answer::of("0|Front camera\n\n1")});
    const std::vector<LiveDevice> cameras = run(S::availableCameras());
    // The blank line between the entries gives no device, and the bare "1" keeps its id and gets
    // the label "Camera".
    EXPECT_EQ(cameras, (std::vector<LiveDevice>{{0, QStringLiteral("Front camera")}, {1, QStringLiteral("Camera")}}));
    EXPECT_EQ(fake.methods(), (std::vector<std::string>{"availableCamerasAsync", "availableCamerasResult",
                                                        "availableCamerasResult", "availableCamerasResult"}));
    // Three polls but two waits of 50: a wait follows only a null answer, so the first poll comes
    // at once and the text ends the loop without another wait.
    EXPECT_EQ(clock.waits, (std::vector<int>{50, 50}));

    // An empty async list leaves the start call unscripted; only the row about a failed start
    // fills it.
    struct Row {
        const char* label;
        std::vector<Answer> async, result;
        std::vector<LiveDevice> cameras;
    };
    // An id that cannot be read becomes 0 while its label is kept. The failed start has a list
    // ready on purpose: the empty result shows that the wrapper gives up instead of returning it.
    const std::vector<Row> rows{
        {"an id that is no number", {}, {Answer::of("x|USB cam")}, {{0, QStringLiteral("USB cam")}}},
        {"empty text", {}, {Answer::of("")}, {}},
        {"start fails", {Answer::error("ENGINE", "busy")}, {Answer::of("0|A")}, {}},
        {"a poll fails", {}, {Answer::of(EncodableValue()), Answer::error("ENGINE", "gone")}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // Without this the start error of one row would still be scripted in the next, which sets
        // only the poll answers and would then fail for the wrong reason.
        fake.scripts.clear();
        if (!row.async.empty())
            fake.script("availableCamerasAsync", row.async);
        fake.script("availableCamerasResult", row.result);
        EXPECT_EQ(run(S::availableCameras()), row.cameras);
    }
}

// Unlike the camera list, which may come back empty, this one falls back to a single automatic
// entry whenever there is no text to read: empty text, a failed start, a failed poll or a timeout.
TEST_F(LiveDevices, TheMicrophoneListIsNeverEmpty)
{
    // The id -1 is the automatic choice, and setMicSource accepts the same number in the table of
    // calls above.
    const std::vector<LiveDevice> automatic{{-1, QStringLiteral("Automatic")}};
    struct Row {
        const char* label;
        std::vector<Answer> async, result;
        std::vector<LiveDevice> mics;
    };
    // An unreadable id becomes -1 here, not 0 as for cameras: "x|Headset" keeps its label but
    // selects the automatic microphone. A bare "5" gets the label "Mic".
    const std::vector<Row> rows{
        {"two microphones", {}, {Answer::of("3|Desk mic\nx|Headset")},
         {{3, QStringLiteral("Desk mic")}, {-1, QStringLiteral("Headset")}}},
        {"a line without a label", {}, {Answer::of("5")}, {{5, QStringLiteral("Mic")}}},
        {"empty text", {}, {Answer::of("")}, automatic},
        {"start fails", {Answer::error("ENGINE", "busy")}, {}, automatic},
        {"a poll fails", {}, {Answer::error("ENGINE", "gone")}, automatic},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        fake.scripts.clear();
        if (!row.async.empty())
            fake.script("availableMicsAsync", row.async);
        if (!row.result.empty())
            fake.script("availableMicsResult", row.result);
        EXPECT_EQ(run(S::availableMics()), row.mics);
    }

    // A result that never comes: the automatic choice after ten seconds of polls.
    fake.scripts.clear();
    // The count of polls below must start from zero, so the calls of the rows above are dropped.
    fake.clear();
    fake.script("availableMicsResult", {Answer::of(EncodableValue())});
    // The clock is shared by the whole test, so the length of the wait is taken as a difference
    // and not read as an absolute time.
    const std::int64_t before = clock.nowMs;
    EXPECT_EQ(run(S::availableMics()), automatic);
    // 200 polls, each followed by a wait of 50, make 10000 virtual milliseconds. A change to the
    // interval or the limit has to change both this number and the count.
    EXPECT_EQ(clock.nowMs - before, 10000);
    EXPECT_EQ(fake.count("availableMicsResult"), 200);
}

// ---- Answers ----

TEST_F(LiveDevices, QueriesReadTheirAnswersAndFallBackToTheirNeutralValue)
{
    // The 7 in the middle is not an object and is skipped without spoiling the rest: three entries
    // go in, two come out, and "Web" moves to index 1.
    fake.script("screenWindows", {Answer::of(R"([{"title":"Editor","cls":"code"},7,{"title":"Web"}])")});
    const auto windows = run(S::screenWindows());
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[1]["title"], "Web");
    // Valid JSON of the wrong shape, an object where a list is expected, gives an empty list and
    // no error.
    fake.script("screenWindows", {Answer::of(R"({"title":"not a list"})")});
    EXPECT_TRUE(run(S::screenWindows()).empty());
    fake.script("deckLinkDevices", {Answer::of("[]")});
    EXPECT_TRUE(run(S::deckLinkDevices()).empty());

    fake.script("deckLinkOutputStatus", {Answer::of(R"({"running":true,"fps":59.940})")});
    EXPECT_EQ(run(S::deckLinkOutputStatus())["fps"], 59.94);
    // The reverse case: a list where a status object is expected gives an empty object, so callers
    // can look up keys in either case.
    fake.script("deckLinkPreviewStatus", {Answer::of("[1]")});
    EXPECT_EQ(run(S::deckLinkPreviewStatus()), nlohmann::json::object());

    // This colour is 4280303808, above the largest signed 32-bit number, so it comes back intact
    // only if it stays 64 bits wide all the way.
    fake.script("pickColor", {Answer::of(int64_t(0xFF2040C0))});
    EXPECT_EQ(run(S::pickColor(0.5, 0.5)), int64_t(0xFF2040C0));
    // A fractional answer is cut, not rounded: 12.9 gives 12.
    fake.script("pickColor", {Answer::of(12.9)});
    EXPECT_EQ(run(S::pickColor(0.5, 0.5)), 12);
    fake.script("pickColor", {Answer::of(EncodableValue())});
    EXPECT_EQ(run(S::pickColor(0.5, 0.5)), 0);

    fake.script("grabPreview", {Answer::of(std::vector<uint8_t>{2, 0, 0, 0})});
    // The length is given because the bytes contain zeros, at which a plain C string would end.
    EXPECT_EQ(run(S::grabPreview()), QByteArray("\x02\x00\x00\x00", 4));
    // Bytes may also arrive as a list of numbers, of which the low eight bits are kept: 0x1FF and
    // -1 both give 0xFF, and 7 stays 7.
    fake.script("grabPreview", {Answer::of(EncodableList{int32_t(0x1FF), int64_t(-1), int32_t(7)})});
    EXPECT_EQ(run(S::grabPreview()), QByteArray("\xFF\xFF\x07", 3));
    // One element that is not a number rejects the whole list, as leaving it out would shift the
    // bytes behind it.
    fake.script("grabPreview", {Answer::of(EncodableList{int32_t(1), "two"})});
    EXPECT_EQ(run(S::grabPreview()), std::nullopt);
    fake.script("deckLinkPreviewFrame", {Answer::of("bytes?")});
    EXPECT_EQ(run(S::deckLinkPreviewFrame()), std::nullopt);

    fake.script("openProjector", {Answer::of(true)});
    EXPECT_TRUE(run(S::openProjector()));
    // Only a real bool counts as yes; the number 1 is read as false.
    fake.script("projectorOpen", {Answer::of(int32_t(1))});
    EXPECT_FALSE(run(S::projectorOpen()));

    // The same error is scripted for wrappers of different return types, to show that each turns
    // it into its own neutral value: 0, an empty string, an empty list or object, no bytes, or
    // false.
    for (const char* method : {"currentCamera", "currentMic", "soundDiagnostics", "deckLinkDriverIssue",
                               "screenMonitors", "deckLinkOutputStatus", "pickColor", "grabPreview",
                               "openProjector", "setMicMuted"})
        fake.script(method, {Answer::error("ENGINE", "broken")});
    EXPECT_EQ(run(S::currentCamera()), 0);
    EXPECT_EQ(run(S::currentMic()), QString());
    EXPECT_EQ(run(S::soundDiagnostics()), QString());
    EXPECT_EQ(run(S::deckLinkDriverIssue()), QString());
    EXPECT_TRUE(run(S::screenMonitors()).empty());
    EXPECT_EQ(run(S::deckLinkOutputStatus()), nlohmann::json::object());
    EXPECT_EQ(run(S::pickColor(0, 0)), 0);
    EXPECT_EQ(run(S::grabPreview()), std::nullopt);
    EXPECT_FALSE(run(S::openProjector()));
    // A command with no answer to return also keeps the engine's error to itself.
    EXPECT_NO_THROW(run(S::setMicMuted(true)));
}

// ---- Raw frames ----

QByteArray rawFrame(qint32 w, qint32 h, qsizetype pixelBytes, char fill = '\x80')
{
    // The amount of pixel data is given apart from the sides, so a test can build a frame whose
    // header does not match its contents.
    QByteArray frame(8 + pixelBytes, fill);
    // The header is two 32-bit little-endian numbers, width at byte 0 and height at byte 4.
    // Writing the order explicitly gives the same bytes on any host.
    qToLittleEndian<qint32>(w, frame.data());
    qToLittleEndian<qint32>(h, frame.data() + 4);
    return frame;
}

TEST(LiveRawFrames, BrokenHeadersGiveNoPicture)
{
    struct Row {
        const char* label;
        QByteArray bytes;
        bool picture;
    };
    // A frame needs width x height x 4 bytes after its header: 2 x 2 needs 16, so 15 is refused,
    // while 20 is accepted. For the huge sides the product wraps to 4 in 32 bits, which 16 bytes
    // would seem to satisfy, so the size has to be worked out in a wider type. The largest side
    // allowed is 16384.
    const std::vector<Row> rows{
        {"header only", rawFrame(1, 1, 0), false},
        {"0 x 10", rawFrame(0, 10, 400), false},
        {"negative width", rawFrame(-2, 2, 16), false},
        {"one byte short", rawFrame(2, 2, 15), false},
        // 0x7FFFFFFF squared times four wraps to a small number in 32 bits.
        {"0x7FFFFFFF x 0x7FFFFFFF over 16 bytes", rawFrame(0x7FFFFFFF, 0x7FFFFFFF, 16), false},
        {"a side of 16385", rawFrame(16385, 1, 16385 * 4), false},
        {"a side of 16384", rawFrame(16384, 1, 16384 * 4), true},
        {"2 x 2", rawFrame(2, 2, 16), true},
        {"2 x 2 with bytes to spare", rawFrame(2, 2, 20), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const std::optional<RawFrame> frame = RawFrame::read(row.bytes);
        EXPECT_EQ(frame.has_value(), row.picture);
        // The converter must refuse the same broken bytes as the reader, by returning nothing.
        if (!row.picture) {
            EXPECT_FALSE(rgbaFrameToJpeg(row.bytes, 720, 92));
        }
    }
    const QByteArray good = rawFrame(2, 2, 16, '\x40');
    const auto frame = RawFrame::read(good);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width, 2);
    EXPECT_EQ(frame->height, 2);
    // The frame is 24 bytes long; the pixels exclude the 8 of the header.
    EXPECT_EQ(frame->pixels.size(), 16);
    // With the colour and the alpha both 0x40, this also tells how alpha is read: taken as
    // premultiplied, the same bytes would give a red of 255.
    EXPECT_EQ(frame->image().pixelColor(1, 1), QColor(0x40, 0x40, 0x40, 0x40));
}

TEST(LiveRawFrames, AFrameBecomesAJpegOfItsLongestSideThatDecodes)
{
    struct Row {
        int w, h;
        int maxSide, quality;
        QSize expected;
    };
    // The longer side is brought down to maxSide and the other follows in proportion: 1080 x 720 /
    // 1920 = 405. At 200 the result is 112.5, which is expected as 113.
    const std::vector<Row> rows = {
        {1920, 1080, 720, 92, {720, 405}},   // the defaults
        {1920, 1080, 480, 85, {480, 270}},
        {1920, 1080, 200, 80, {200, 113}},
        {1080, 1920, 480, 85, {270, 480}},   // upright: the height is the longer side
        {320, 180, 480, 85, {320, 180}},     // never enlarged
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.w) + "x" + std::to_string(row.h) + " at " + std::to_string(row.maxSide));
        QByteArray frame = rawFrame(row.w, row.h, qsizetype(row.w) * row.h * 4, '\0');
        // Opaque red, so the thumbnail shows what came in.
        for (qsizetype i = 8; i < frame.size(); i += 4) {
            // Pixels are four bytes in the order red, green, blue, alpha. Green and blue keep the
            // zero fill, so reading the bytes in blue-first order would turn the picture blue and
            // fail the check on red.
            frame[i] = char(0xFF);
            frame[i + 3] = char(0xFF);
        }
        const std::optional<QByteArray> jpeg = rgbaFrameToJpeg(frame, row.maxSide, row.quality);
        ASSERT_TRUE(jpeg);
        const QImage decoded = QImage::fromData(*jpeg, "JPEG");
        ASSERT_FALSE(decoded.isNull());
        EXPECT_EQ(decoded.size(), row.expected);
        const QColor centre = decoded.pixelColor(decoded.width() / 2, decoded.height() / 2);
        // JPEG is lossy, so the colour is held to a range and not to exactly 255 and 0.
        EXPECT_GT(centre.red(), 240);
        EXPECT_LT(centre.green(), 20);
    }
    // A lower quality gives fewer bytes of the same picture.
    QByteArray noisy = rawFrame(640, 360, qsizetype(640) * 360 * 4, '\0');
    // Starts after the header, which must stay valid. Neighbouring bytes differ by 138 modulo 251,
    // which gives the encoder detail to lose; a flat picture would hardly change in size between
    // two close qualities.
    for (qsizetype i = 8; i < noisy.size(); ++i)
        noisy[i] = char((i * 7919) % 251);
    EXPECT_LT(rgbaFrameToJpeg(noisy, 480, 80)->size(), rgbaFrameToJpeg(noisy, 480, 85)->size());
}

// ---- Guest calls ----

TEST_F(LiveDevices, GuestAnswersArePolledUntilTheyComeOrTwelveSecondsPass)
{
    // Null means no answer yet, so this makes two polls with a single wait of 100 between them.
    fake.script("vcTakeAnswer", {Answer::of(EncodableValue()), Answer::of("v=0 answer")});
    EXPECT_EQ(run(S::vcHandleOffer(QStringLiteral("g1"), QStringLiteral("v=0 offer"))), QStringLiteral("v=0 answer"));
    EXPECT_EQ(fake.methods(), (std::vector<std::string>{"vcHandleOfferAsync", "vcTakeAnswer", "vcTakeAnswer"}));
    EXPECT_EQ(fake.calls[0].args, EncodableValue(encodableMap({{"guest", "g1"}, {"sdp", "v=0 offer"}})));
    EXPECT_EQ(fake.calls[1].args, EncodableValue(encodableMap({{"guest", "g1"}})));
    EXPECT_EQ(clock.waits, std::vector<int>{100});

    // An empty answer is no answer, at once.
    fake.clear();
    // Null keeps the poll going, but an empty text ends it: the count of one shows that it is not
    // asked again.
    fake.script("vcTakeAnswer", {Answer::of("")});
    EXPECT_EQ(run(S::vcHandleOffer(QStringLiteral("g1"), QStringLiteral("o"))), std::nullopt);
    EXPECT_EQ(fake.count("vcTakeAnswer"), 1);

    // No answer ever: nothing after twelve seconds.
    fake.clear();
    fake.script("vcTakeAnswer", {Answer::of(EncodableValue())});
    const std::int64_t before = clock.nowMs;
    EXPECT_EQ(run(S::vcHandleOffer(QStringLiteral("g1"), QStringLiteral("o"))), std::nullopt);
    // 120 polls with a wait of 100 each make 12000 virtual milliseconds; the interval, the limit
    // and the count below belong together.
    EXPECT_EQ(clock.nowMs - before, 12000);
    EXPECT_EQ(fake.count("vcTakeAnswer"), 120);

    // A failed offer or poll ends the wait.
    fake.clear();
    fake.script("vcHandleOfferAsync", {Answer::error("ENGINE", "no peer")});
    EXPECT_EQ(run(S::vcHandleOffer(QStringLiteral("g1"), QStringLiteral("o"))), std::nullopt);
    // When the offer itself fails there is nothing to wait for, so not a single poll is sent.
    EXPECT_EQ(fake.count("vcTakeAnswer"), 0);
    // Drops the failing offer, otherwise the next case would end there and never reach the poll it
    // is about.
    fake.scripts.clear();
    fake.script("vcTakeAnswer", {Answer::error("ENGINE", "gone")});
    EXPECT_EQ(run(S::vcHandleOffer(QStringLiteral("g1"), QStringLiteral("o"))), std::nullopt);
}

TEST_F(LiveDevices, GuestQueriesAndTheirNeutralAnswers)
{
    // The 3 is not an object and is skipped, so the event of g2 ends up at index 1.
    fake.script("vcTakeEvents", {Answer::of(R"([{"guest":"g1","type":"state"},3,{"guest":"g2","type":"video"}])")});
    const auto events = run(S::vcTakeEvents());
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["type"], "state");
    EXPECT_EQ(events[1]["guest"], "g2");
    fake.script("vcTakeEvents", {Answer::of(EncodableValue())});
    EXPECT_TRUE(run(S::vcTakeEvents()).empty());
    fake.script("vcTakeEvents", {Answer::of("not json")});
    EXPECT_TRUE(run(S::vcTakeEvents()).empty());

    fake.script("vcAddGuest", {Answer::of(int64_t(4))});
    EXPECT_EQ(run(S::vcAddGuest(QStringLiteral("g1"), {})), 4);
    // The text "4" is not turned into a number: anything but a numeric answer here gives -1.
    fake.script("vcAddGuest", {Answer::of("4")});
    EXPECT_EQ(run(S::vcAddGuest(QStringLiteral("g1"), {})), -1);

    fake.script("vcSendCtrl", {Answer::of(true)});
    EXPECT_TRUE(run(S::vcSendCtrl(QStringLiteral("g1"), QStringLiteral("{}"))));
    fake.script("vcSendCtrl", {Answer::error("ENGINE", "closed")});
    EXPECT_FALSE(run(S::vcSendCtrl(QStringLiteral("g1"), QStringLiteral("{}"))));

    // Guest sound counts as alive unless the engine says otherwise.
    fake.script("vcAudioAlive", {Answer::of(false)});
    EXPECT_FALSE(run(S::vcAudioAlive()));
    fake.script("vcAudioAlive", {Answer::error("ENGINE", "gone")});
    EXPECT_TRUE(run(S::vcAudioAlive()));
    // A method the engine does not implement is treated like an error, so only an explicit false
    // reports the sound as dead.
    fake.script("vcAudioAlive", {Answer::notImplemented()});
    EXPECT_TRUE(run(S::vcAudioAlive()));

    fake.script("vcRemoveGuest", {Answer::error("ENGINE", "unknown guest")});
    // Removing a guest the engine does not know must not throw, so a caller needs no check of its
    // own first.
    EXPECT_NO_THROW(run(S::vcRemoveGuest(QStringLiteral("g9"))));
}

} // namespace
