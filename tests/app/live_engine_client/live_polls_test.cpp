// The poll loops of the program live engine client on a virtual clock: engine start
// and stop, going live to one or several destinations, the recording repack.
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "app/services/live/live_stream_service.h"
#include "app/services/live/rtmps_relay_service.h"
#include "app/services/settings_service.h"
#include "engine_qt/embedding.h"
#include "support/channel_client.h"
#include "support/event_wait.h"
#include "support/fake_live_engine.h"
#include "support/isolated_home.h"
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

// The engine's status travels as JSON text inside a string value, not as a map, so scripted
// answers are wrapped the same way.
Answer statusText(const char* json) { return Answer::of(std::string(json)); }

// Drives the static service through a fake engine channel. Waits go to the virtual clock, which
// records them instead of sleeping, so a test can check half an hour of polling at once. The relay
// tests still use real sockets.
class LivePolls : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The service keeps its results in statics, so a value left by an earlier test would
        // otherwise be read as the outcome of this one.
        S::lastStartError.reset();
        S::lastTextureId = -1;
    }
    // The relay is static too; one left listening would carry over into the next test.
    void TearDown() override { RtmpsRelayService::stop(); }

    // A relay that really listens, to see whether a stop closed it.
    quint16 openRelay()
    {
        // Port 9 on localhost is just a well-formed target; the tests look at the relay's local
        // listening side.
        const std::optional<QString> local = run(RtmpsRelayService::start(QStringLiteral("rtmps://localhost:9/app")));
        EXPECT_TRUE(local.has_value());
        return local ? quint16(local->section(QLatin1Char(':'), 2).section(QLatin1Char('/'), 0, 0).toUInt()) : 0;
    }
    // Makes a real TCP connection and blocks for up to two seconds. A closed port is refused,
    // which gives false.
    static bool accepts(quint16 port)
    {
        QTcpSocket probe;
        probe.connectToHost(QStringLiteral("127.0.0.1"), port);
        return probe.waitForConnected(2000);
    }

    testsupport::IsolatedHome home;
    testsupport::VirtualPollClock clock;
    engine_qt::Embedding embedding;
    // Built from the embedding, so it must stay declared after it.
    testsupport::FakeLiveEngine fake{embedding};
};

TEST_F(LivePolls, StartWaitsOutAStopThenSendsTheStoredSoundSettingsAndTheStart)
{
    // Values stored here must reach the engine through setSoundEngine, which shows that the start
    // reads the settings itself.
    run(SettingsService::setLiveSoundEngine(QStringLiteral("pulse")));
    run(SettingsService::setLiveMonitorBufferMs(60));
    fake.script("status", {statusText(R"({"stopping":true})"), statusText(R"({"stopping":true})"),
                           statusText(R"({"stopping":false})")});
    fake.script("startPreview", {Answer::of(int64_t(7))});
    S::StartOptions options;
    options.width = 1920;
    options.height = 1080;
    options.logoPath = QStringLiteral("/logo.png");

    EXPECT_TRUE(run(S::startPreview(options)));
    // Status is asked until the stop is over, and the sound settings go out before the preview
    // starts.
    EXPECT_EQ(fake.methods(), (std::vector<std::string>{"status", "status", "status", "setSoundEngine", "startPreview"}));
    // Three status calls but two waits: the first status is asked at once, and the third answer
    // ends the loop without another wait.
    EXPECT_EQ(clock.waits, (std::vector<int>{150, 150}));
    EXPECT_EQ(S::lastTextureId, 7);
    EXPECT_EQ(S::lastStartError, std::nullopt);
    // The engine and the buffer come from the settings stored above; keepInStep and guestCushion
    // were not set here, so they show the defaults.
    EXPECT_EQ(fake.lastArgs("setSoundEngine"), EncodableValue(encodableMap({{"engine", "pulse"},
                                                                            {"monitorBufferMs", int32_t(60)},
                                                                            {"keepInStep", true},
                                                                            {"guestCushion", "auto"}})));
    // Only the path was set in the options. The other entries are defaults, and they are sent even
    // though the chroma key is off.
    const EncodableMap logo = encodableMap({{"logoPath", "/logo.png"},
                                            {"logoIsVideo", false},
                                            {"logoChroma", false},
                                            {"chromaColor", int64_t(0xFF00FF00)},
                                            {"chromaThreshold", 0.3},
                                            {"chromaSoftness", 0.05},
                                            {"chromaSpill", 0.5},
                                            {"chromaClipBlack", 0.0},
                                            {"chromaClipWhite", 1.0}});
    // The start call carries the logo entries and the four video entries in one flat map. The
    // frame rate of 30 and the back camera are defaults.
    EncodableMap start = logo;
    for (const auto& [key, value] : encodableMap(
             {{"width", int32_t(1920)}, {"height", int32_t(1080)}, {"fps", int32_t(30)}, {"frontCamera", false}}))
        start[key] = value;
    EXPECT_EQ(fake.lastArgs("startPreview"), EncodableValue(start));
    // The logo configuration is remembered for the preview engine, never sent here.
    const auto entries = S::studioLayerEntries();
    // Stops the test before front() is called on an empty list, which would be undefined.
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.front().first, QStringLiteral("logoCfg"));
    EXPECT_EQ(EncodableValue(entries.front().second.second), EncodableValue(logo));
}

TEST_F(LivePolls, AStopThatNeverEndsHoldsTheStartForThirtySeconds)
{
    // A script's last answer repeats once the list is used up, so this single entry keeps the
    // engine stopping for good.
    fake.script("status", {statusText(R"({"stopping":true})")});
    EXPECT_TRUE(run(S::startPreview({})));
    // 200 polls at 150 ms make the 30000 ms checked next.
    EXPECT_EQ(fake.count("status"), 200);
    EXPECT_EQ(clock.elapsed(), 30000);
    // Running out of time does not cancel the start: it is sent anyway, once.
    EXPECT_EQ(fake.count("startPreview"), 1);
}

TEST_F(LivePolls, StartAnswersAndFailures)
{
    struct Row {
        const char* label;
        Answer answer;
        bool result;
        std::int64_t texture;
        std::optional<QString> error;
    };
    // An answer that is not an error counts as success even without a texture id, which then stays
    // at -1. Both integer widths are read, since the channel may deliver either. An error gives
    // its message, or its code when there is no message.
    const std::vector<Row> rows{
        {"no integer", Answer::of(EncodableValue()), true, -1, std::nullopt},
        {"32-bit id", Answer::of(int32_t(3)), true, 3, std::nullopt},
        {"error message", Answer::error("LIVE_UNAVAILABLE", "Camera could not start."), false, -1,
         QStringLiteral("Camera could not start.")},
        {"error without message", Answer::error("LIVE_UNAVAILABLE"), false, -1, QStringLiteral("LIVE_UNAVAILABLE")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // Stale values on purpose: a row expecting -1 or no error passes only if the start itself
        // overwrote 99 and "earlier".
        S::lastTextureId = 99;
        S::lastStartError = QStringLiteral("earlier");
        fake.script("startPreview", {row.answer});
        EXPECT_EQ(run(S::startPreview({})), row.result);
        EXPECT_EQ(S::lastTextureId, row.texture);
        EXPECT_EQ(S::lastStartError, row.error);
    }
    // A failure that is not the engine's own error becomes a sentence for the user.
    fake.script("startPreview", {Answer::notImplemented()});
    EXPECT_FALSE(run(S::startPreview({})));
    // Checked first because the next line dereferences the optional. The wording is left open; it
    // just has to be there.
    ASSERT_TRUE(S::lastStartError.has_value());
    EXPECT_FALSE(S::lastStartError->isEmpty());
}

TEST_F(LivePolls, StopReportsEachNewPhaseAndReadsTheRecordingFlag)
{
    // The phase is cut to a whole number, so 1.9 reads as 1 and is not reported again, while 2 is
    // new. The last answer ends the wait and carries the recording result.
    fake.script("status", {statusText(R"({"stopping":true,"stopPhase":1})"),
                           statusText(R"({"stopping":true,"stopPhase":1.9})"),
                           statusText(R"({"stopping":true,"stopPhase":2})"),
                           statusText(R"({"stopping":false,"recordingOk":true})")});
    std::vector<int> phases;
    EXPECT_TRUE(run(S::stopLive([&phases](int phase) { phases.push_back(phase); })));
    EXPECT_EQ(phases, (std::vector<int>{1, 2}));
    EXPECT_EQ(fake.methods().front(), "stopLiveAsync");
    // An empty value stands for a call without arguments.
    EXPECT_EQ(fake.lastArgs("stopLiveAsync"), EncodableValue());

    // The flag has to be a JSON boolean; the text "yes" does not count as a good recording.
    fake.script("status", {statusText(R"({"stopping":false,"recordingOk":"yes"})")});
    EXPECT_FALSE(run(S::stopLive()));
}

TEST_F(LivePolls, StopGivesUpAfterTheFifthMissingStatusAndClosesTheRelays)
{
    // Missing statuses are counted over the whole wait, not reset by answers.
    fake.script("status", {Answer::of(EncodableValue()), statusText(R"({"stopping":true})"),
                           Answer::of(EncodableValue()), Answer::of("garbage"), Answer::of(EncodableValue())});
    const quint16 port = openRelay();
    // Shows that the relay listens before the stop; otherwise the refusal afterwards would prove
    // nothing.
    ASSERT_TRUE(accepts(port));
    EXPECT_FALSE(run(S::stopLive()));
    // Empty, stopping, empty, unreadable text, empty, and the last answer repeated: five missing
    // out of six. The unreadable text counts as missing, and the stopping answer in between does
    // not start the count again.
    EXPECT_EQ(fake.count("status"), 6);
    EXPECT_FALSE(accepts(port));

    // A stop the engine refuses still closes the relays.
    fake.clear();
    const quint16 second = openRelay();
    fake.script("stopLiveAsync", {Answer::error("ENGINE", "busy")});
    EXPECT_FALSE(run(S::stopLive()));
    // A refused stop has nothing to wait for, so the status is not polled at all.
    EXPECT_EQ(fake.count("status"), 0);
    EXPECT_FALSE(accepts(second));
}

// A stop that is fired and not awaited (a studio closed on air, a show that ended by
// itself) while the engine holds "stopping", and the next show starting over RTMPS
// before it ends: the stop ends while the next show's relay comes up, or once that show
// is live. It closes its own show's relay only; the next show's stays up.
TEST_F(LivePolls, AStopEndingLateNeverClosesTheNextShowsRelay)
{
    // Runs the same overlap twice, with the late stop ending on either side of the engine's goLive
    // call.
    for (const bool duringTheStart : {true, false}) {
        SCOPED_TRACE(duringTheStart ? "ends while the next relay starts" : "ends once the next show is live");
        fake.clear();
        openRelay(); // the show being stopped
        // The engine answers the fired stop's first status only when the test says.
        fake.script("status", {Answer::held(), statusText(R"({"running":true})")});
        // The task is kept, not awaited, so the stop stays suspended on its status while the next
        // show starts.
        QCoro::Task<bool> fired = S::stopLive();
        // The stop must have taken the held answer before goLive polls, because the answers are
        // handed out in order. Otherwise the new show would get the held one and the stop the
        // running one.
        ASSERT_TRUE(testsupport::waitUntil([&] { return fake.heldCount() == 1; }, 5000));
        // Lets the suspended stop see that the engine has finished. It returns whether an answer
        // was there to release.
        const auto endTheStop = [this] {
            return fake.release("status", EncodableValue(std::string(R"({"stopping":false})")));
        };
        bool releasedBeforeTheEngineWasAsked = false;
        // The timer fires once goLive hands control to the event loop, while its relay is coming
        // up. The goLive count proves the moment was early enough; if it was not, the stop stays
        // held and the flag stays false.
        if (duringTheStart)
            QTimer::singleShot(0, [&] { releasedBeforeTheEngineWasAsked = fake.count("goLive") == 0 && endTheStop(); });
        EXPECT_TRUE(run(S::goLive(QStringLiteral("rtmps://localhost:9/app"), QStringLiteral("k"), 4000)))
            << S::lastStartError.value_or(QString()).toStdString();
        if (duringTheStart)
            EXPECT_TRUE(releasedBeforeTheEngineWasAsked);
        else
            EXPECT_TRUE(endTheStop());
        // The stop is run to its end before the port is probed, so whatever it closes is closed by
        // then.
        run(std::move(fired));
        EXPECT_EQ(fake.heldCount(), 0);
        // The engine was given the relay's local address, so the port of the new show's relay can
        // be read from the call.
        const std::string sent = fake.lastArgs("goLive").getIf<EncodableMap>()->at(EncodableValue("url")).get<std::string>();
        const quint16 newShow = quint16(QString::fromStdString(sent).section(QLatin1Char(':'), 2).section(QLatin1Char('/'), 0, 0).toUInt());
        // Port 0 would mean the address did not parse, and the probes below would test nothing.
        ASSERT_NE(newShow, 0);
        EXPECT_TRUE(accepts(newShow)) << "the new show's relay is up";

        // The new show's own stop closes its relay.
        fake.script("status", {statusText(R"({"stopping":false})")});
        // Without this the test would also pass if stops had ceased to close relays altogether.
        run(S::stopLive());
        EXPECT_FALSE(accepts(newShow));
    }
}

TEST_F(LivePolls, OnlyTheStatusDecidesWhetherTheStreamStarted)
{
    struct Row {
        const char* label;
        std::vector<Answer> statuses;
        bool result;
        std::optional<QString> error;
    };
    // A missing status between two good ones is tolerated. The engine's reason is trimmed, from "
    // x  " to "x", and an empty reason is replaced by a general sentence. When no status arrives
    // at all, the message is about the server and not the engine.
    const std::vector<Row> rows{
        {"running", {statusText(R"({"starting":true})"), Answer::of(EncodableValue()), statusText(R"({"running":true})")},
         true, std::nullopt},
        {"engine's reason", {statusText(R"({"starting":false,"startError":"  x  "})")}, false, QStringLiteral("x")},
        {"no reason", {statusText(R"({"starting":false,"startError":""})")}, false,
         QStringLiteral("Live streaming could not start.")},
        {"no status", {Answer::of(EncodableValue())}, false,
         QStringLiteral("The server did not answer. Check the connection and try again.")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        fake.clear();
        // The call answers true in every row, yet three rows fail, so its return value cannot be
        // what decides.
        fake.script("goLive", {Answer::of(true)});
        fake.script("status", row.statuses);
        EXPECT_EQ(run(S::goLive(QStringLiteral("rtmp://ingest.example/live"), QStringLiteral("k"), 4500)), row.result);
        EXPECT_EQ(S::lastStartError, row.error);
        // Without a recording the record entries are still sent, as false and an empty path.
        EXPECT_EQ(fake.lastArgs("goLive"), EncodableValue(encodableMap({{"videoBitrateKbps", int32_t(4500)},
                                                                         {"url", "rtmp://ingest.example/live"},
                                                                         {"key", "k"},
                                                                         {"record", false},
                                                                         {"recordPath", ""}})));
    }
    // The clock is not reset between rows, so this is a lower bound for their sum. The row without
    // a status is the one that keeps polling until goLive gives up.
    EXPECT_GE(clock.elapsed(), 40000);
}

TEST_F(LivePolls, SecureUrlsGoThroughTheRelayExceptForTheRecordingOnlyStart)
{
    fake.script("status", {statusText(R"({"running":true})")});
    // Spaces around the address and a scheme in capitals must not keep it from being recognised as
    // secure.
    EXPECT_TRUE(run(S::goLive(QStringLiteral(" RTMPS://localhost:9/app "), QStringLiteral("k"), 4000)));
    const std::string sent = fake.lastArgs("goLive").getIf<EncodableMap>()->at(EncodableValue("url")).get<std::string>();
    // Takes the scheme and the host and leaves out the port, which differs from run to run.
    EXPECT_EQ(QString::fromStdString(sent).section(QLatin1Char(':'), 0, 1), QStringLiteral("rtmp://127.0.0.1"));
    EXPECT_TRUE(QString::fromStdString(sent).endsWith(QStringLiteral("/app")));

    // With no key and a recording path nothing is streamed to the address, so it reaches the
    // engine unchanged and no relay is opened.
    EXPECT_TRUE(run(S::goLive(QStringLiteral("rtmps://localhost:9/app"), {}, 4000, true, QStringLiteral("/r/part.mp4"))));
    EXPECT_EQ(fake.lastArgs("goLive"), EncodableValue(encodableMap({{"videoBitrateKbps", int32_t(4000)},
                                                                     {"url", "rtmps://localhost:9/app"},
                                                                     {"key", ""},
                                                                     {"record", true},
                                                                     {"recordPath", "/r/part.mp4"}})));

    // A relay that cannot start sends nothing to the engine.
    fake.clear();
    // The address has a port but no host, so the relay has nowhere to connect to.
    EXPECT_FALSE(run(S::goLive(QStringLiteral("rtmps://:443/app"), QStringLiteral("k"), 4000)));
    EXPECT_EQ(S::lastStartError, QStringLiteral("secure_connection_failed"));
    // An empty call list also rules out a status poll or a stop, not just goLive.
    EXPECT_TRUE(fake.calls.empty());
}

TEST_F(LivePolls, MultistreamJoinsKeysToUrlsWithOneSlash)
{
    fake.script("status", {statusText(R"({"running":true})")});
    // The cases are a plain join, an address that already ends in a slash with spaces around its
    // key, a missing key with spaces around the address, a key of spaces only, and a missing
    // address.
    const std::vector<LiveOutputTarget> targets{
        {QStringLiteral("a"), QStringLiteral("rtmp://h/live"), QStringLiteral("key1")},
        {QStringLiteral("b"), QStringLiteral("rtmp://h/live/"), QStringLiteral(" key2 ")},
        {QStringLiteral("c"), QStringLiteral(" rtmp://h/live "), QString()},
        {QStringLiteral("d"), QStringLiteral("rtmp://h/live"), QStringLiteral("   ")},
        {QStringLiteral("e"), QString(), QStringLiteral("key5")},
    };
    EXPECT_TRUE(run(S::goLiveMulti(targets, 6000)));
    // Keys and addresses are trimmed before joining. A blank key adds no slash, and an empty
    // address leaves the key alone, so "key5" goes out without a leading slash.
    const EncodableList outputs{
        encodableMap({{"id", "a"}, {"url", "rtmp://h/live/key1"}}), encodableMap({{"id", "b"}, {"url", "rtmp://h/live/key2"}}),
        encodableMap({{"id", "c"}, {"url", "rtmp://h/live"}}), encodableMap({{"id", "d"}, {"url", "rtmp://h/live"}}),
        encodableMap({{"id", "e"}, {"url", "key5"}})};
    EXPECT_EQ(fake.lastArgs("goLiveMulti"),
              EncodableValue(encodableMap({{"videoBitrateKbps", int32_t(6000)}, {"outputs", outputs}})));
    EXPECT_EQ(S::lastStartError, std::nullopt);
    EXPECT_TRUE(S::multiRelayFailed.empty());
}

TEST_F(LivePolls, MultistreamFailures)
{
    // Both secure relays fail: nothing is sent.
    const std::vector<LiveOutputTarget> secure{{QStringLiteral("youtube"), QStringLiteral("rtmps://:1/x"), QStringLiteral("k")},
                                               {QStringLiteral("facebook"), QStringLiteral("rtmps://host:port/x"), {}}};
    // One address lacks a host and the other has a port that is no number, so both relays fail
    // without any network traffic.
    EXPECT_FALSE(run(S::goLiveMulti(secure, 4000)));
    EXPECT_EQ(S::lastStartError, QStringLiteral("secure_connection_failed"));
    // The failed ids are listed in the order of the targets.
    EXPECT_EQ(S::multiRelayFailed, (std::vector<QString>{QStringLiteral("youtube"), QStringLiteral("facebook")}));
    EXPECT_EQ(fake.count("goLiveMulti"), 0);

    // One of two fails: the other goes out, and the failed one is named.
    fake.script("status", {statusText(R"({"running":true})")});
    const std::vector<LiveOutputTarget> mixed{secure[0], {QStringLiteral("custom"), QStringLiteral("rtmp://h/a"), {}}};
    EXPECT_TRUE(run(S::goLiveMulti(mixed, 4000)));
    // One reachable destination is enough for success, so the caller has to read this list to
    // learn that another was dropped.
    EXPECT_EQ(S::multiRelayFailed, std::vector<QString>{QStringLiteral("youtube")});

    // An empty list fails with the general sentence, since no relay was at fault, and it clears
    // the failed ids left by the call before.
    EXPECT_FALSE(run(S::goLiveMulti({}, 4000)));
    EXPECT_EQ(S::lastStartError, QStringLiteral("Live streaming could not start."));
    EXPECT_TRUE(S::multiRelayFailed.empty());

    fake.script("goLiveMulti", {Answer::error("INVALID", "no destinations")});
    EXPECT_FALSE(run(S::goLiveMulti({mixed[1]}, 4000)));
    // An error from the call itself ends the attempt with the engine's own message.
    EXPECT_EQ(S::lastStartError, QStringLiteral("no destinations"));
}

TEST_F(LivePolls, OutputStatesReadEveryDestinationWithAnId)
{
    // Holds the odd cases together: an empty id, no id, an entry that is no object, missing
    // fields, and one id listed twice.
    const auto status = nlohmann::json::parse(R"({"outputs":[
        {"id":"yt","state":"live","kbps":3999.7},
        {"id":"","state":"x"}, {"state":"y"}, 5,
        {"id":"fb"},
        {"id":"cu","state":"failed","error":"refused"},
        {"id":"yt","state":"failed","kbps":12}]})");
    const auto states = S::outputStates(status);
    // Seven entries give three states: three have no usable id, and "yt" appears twice.
    ASSERT_EQ(states.size(), 3u);
    // The later entry for the same id replaces the earlier one whole, so the rate is 12 and not
    // 3999.
    EXPECT_EQ(states.at(QStringLiteral("yt")).state, QStringLiteral("failed"));
    EXPECT_EQ(states.at(QStringLiteral("yt")).kbps, 12);
    // An entry with nothing but an id gets the defaults, connecting and 0.
    EXPECT_EQ(states.at(QStringLiteral("fb")).state, QStringLiteral("connecting"));
    EXPECT_EQ(states.at(QStringLiteral("fb")).kbps, 0);
    EXPECT_EQ(states.at(QStringLiteral("cu")).error, QStringLiteral("refused"));
    // No status at all, and outputs that are an object instead of a list, both give an empty map
    // instead of an error.
    EXPECT_TRUE(S::outputStates(std::nullopt).empty());
    EXPECT_TRUE(S::outputStates(nlohmann::json::parse(R"({"outputs":{}})")).empty());
}

// Builds one remuxStatus answer. Progress and error are left out when not given, so the reader
// meets a missing key and not a null value.
EncodableValue remuxState(bool running, std::optional<double> progress, std::optional<std::string> error = std::nullopt)
{
    EncodableMap m = encodableMap({{"running", running}});
    if (progress)
        m[EncodableValue("progress")] = *progress;
    if (error)
        m[EncodableValue("error")] = *error;
    return m;
}

TEST_F(LivePolls, RepackReportsClampedProgressAndItsOutcome)
{
    // The two unusable answers in the middle, a text and an error, are skipped without ending the
    // wait. The last answer says the repack is no longer running.
    fake.script("remuxStatus", {Answer::of(remuxState(true, 1.7)), Answer::of("not a map"),
                                Answer::error("ENGINE", "x"), Answer::of(remuxState(true, -0.2)),
                                Answer::of(remuxState(false, 0.5))});
    std::vector<double> progress;
    EXPECT_EQ(run(S::remuxRecording(QStringLiteral("/r/a.part.mp4"), QStringLiteral("/r/a.mp4"),
                                    [&progress](double p) { progress.push_back(p); })),
              QString());
    // 1.7 is cut to 1.0 and -0.2 raised to 0.0. The final answer's 0.5 is reported as well, and
    // the skipped answers report nothing.
    EXPECT_EQ(progress, (std::vector<double>{1.0, 0.0, 0.5}));
    // The first recorded call is the one that starts the repack; the status polls follow it.
    EXPECT_EQ(fake.calls.front().args, EncodableValue(encodableMap({{"src", "/r/a.part.mp4"}, {"dst", "/r/a.mp4"}})));
    EXPECT_EQ(clock.waits.size(), 5u) << "each poll waits one interval first";

    // The same finished state with an error text makes that text the result, where an empty result
    // means success.
    fake.script("remuxStatus", {Answer::of(remuxState(false, std::nullopt, "disk full"))});
    EXPECT_EQ(run(S::remuxRecording(QStringLiteral("a"), QStringLiteral("b"))), QStringLiteral("disk full"));

    // A repack that is refused at the start returns the engine's message the same way, so the
    // caller has one place to look.
    fake.script("remuxRecording", {Answer::error("BUSY", "a repack is already running")});
    EXPECT_EQ(run(S::remuxRecording(QStringLiteral("a"), QStringLiteral("b"))),
              QStringLiteral("a repack is already running"));
}

TEST_F(LivePolls, RepackGivesUpAfterHalfAnHour)
{
    fake.script("remuxStatus", {Answer::of(remuxState(true, 0.1))});
    EXPECT_EQ(run(S::remuxRecording(QStringLiteral("a"), QStringLiteral("b"))),
              QStringLiteral("repack did not finish in time"));
    // The limit is exact: 1800 seconds of virtual time pass while the engine keeps saying it is
    // running.
    EXPECT_EQ(clock.elapsed(), 1800 * 1000);
}

} // namespace
