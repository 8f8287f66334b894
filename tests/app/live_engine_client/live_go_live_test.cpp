// Going live and recording against the fake live engine and the fake backend on
// 127.0.0.1: the start flows and their call order, the URL and key rules, the status
// poll's detectors as a table and on a running output, and the stop.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTemporaryDir>
#include <QtEndian>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <chrono>
#include <memory>

#include "app/config/env.h"
#include "app/screens/live_studio/live_stream_screen.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/output/go_live_pill.h"
#include "app/screens/live_studio/output/live_go_live.h"
#include "app/screens/live_studio/output/recording_dialogs.h"
#include "app/screens/live_studio/output/start_dialogs.h"
#include "app/screens/live_studio/output/live_recording_recovery.h"
#include "app/screens/live_studio/output/live_save_progress.h"
#include "app/screens/live_studio/output/save_progress_dialog.h"
#include "app/screens/live_studio/output/live_output.h"
#include "app/screens/live_studio/output/live_status_poll.h"
#include "app/screens/live_studio/output/multistream.h"
#include "app/screens/live_studio/output/pc_multistream.h"
#include "app/screens/live_studio/output/stream_targets.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/services/api_service.h"
#include "app/services/auth_service.h"
#include "app/services/live/live_project_service.h"
#include "app/services/live/live_recording_files.h"
#include "app/widgets/desk/zq_overlay.h"
#include "app/services/live/live_stream_service.h"
#include "app/services/settings_service.h"
#include "app/services/storage_guard.h"
#include "app/utils/app_dirs.h"
#include "app/utils/atomic_json_file.h"
#include "engine_qt/embedding.h"
#include "on_fake_engines.h"
#include "support/channel_args.h"
#include "support/event_wait.h"
#include "support/fake_backend.h"
#include "support/fake_live_engine.h"
#include "support/ffmpeg_tool.h"
#include "support/isolated_home.h"
#include "support/run_task.h"
#include "support/small_file_system.h"
#include "support/spawned_process.h"
#include "support/test_files.h"
#include "support/virtual_poll_clock.h"

using testsupport::FakeResponse;
using testsupport::run;
using testsupport::waitUntil;
using Json = nlohmann::ordered_json;
using Answer = testsupport::FakeLiveChannel::Answer;
using Outcome = LiveStatusPoll::Outcome;

namespace {

// Builds the full route under which the fake backend is scripted with on() and asked with
// requestsTo(). Both sides go through here, so a change of the prefix moves the scripted replies
// and the lookups together.
std::string goLiveApi(const char* path) { return std::string("/v19/index.php/") + path; }

// The numbers agree with each other, 75 s at 30 fps being 2250 frames, and the status line checks
// further down spell them out as "75s" and "2250 frames". Changing one here means changing those
// texts too. Since fps is not 0, no number of repeats of this answer counts as a stall.
const char* kRunning = R"({"running":true,"uptimeSec":75,"framesSent":2250,"fps":30,"encoder":"x264"})";
// It carries no endKind, which is why the log of a session that ended by itself is expected to
// read endKind="".
const char* kStopped = R"({"running":false,"lastError":"peer closed"})";

// ---- The poll's detectors, fed sequences of answers ----

struct PollRow {
    const char* name;
    bool recording;
    // The answers are fed in order, one per poll. An empty optional stands for a poll that got no
    // answer, which is counted apart from an answer that says the engine is not running.
    std::vector<std::optional<Json>> answers;
    // Only the outcome of the final answer is compared, so a row that must pass through an
    // intermediate outcome needs a second row with a shorter sequence, as the pairs of 9 and 10 or
    // 7 and 8 do.
    Outcome last;
};

// Feeds LiveStatusPoll::step by hand, without engine or clock. The rows come in pairs on either
// side of a limit: 10 polls without an answer, 3 answers of not running, 8 stalled polls of a
// recording. Moving a limit in the poll breaks exactly the pair that surrounds it.
TEST(LiveStatusPollTable, SequencesEndAnOutputOnlyAfterTheirCount)
{
    const Json running = Json::parse(kRunning);
    const Json stopped = Json::parse(kStopped);
    // Uptime 9 is past the 6 s in which fps 0 is tolerated, and uptime 5 in the next value is
    // inside it. Otherwise the two answers are alike, so uptime alone decides between "stalled"
    // and "running" in their rows.
    const Json stall = {{"running", true}, {"uptimeSec", 9}, {"fps", 0}};
    const Json early = {{"running", true}, {"uptimeSec", 5}, {"fps", 0}};
    // Repeats one answer n times. Together with the next helper, which appends a second sequence
    // to a copy of the first, it lets a row be written as "so many of this, then that".
    auto times = [](int n, const std::optional<Json>& a) { return std::vector<std::optional<Json>>(size_t(n), a); };
    auto then = [](std::vector<std::optional<Json>> a, const std::vector<std::optional<Json>>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // A frozen program: its frames still reach the recording, none of them a new picture.
    std::vector<std::optional<Json>> frozen;
    // From poll to poll framesSent and repeatedSlots both grow by 30: 270 and 0, then 300 and 30,
    // up to 840 and 570 at the twentieth. There are 20 polls, well over the 8 that stop a stalled
    // recording, so the row proves that growing framesSent keeps it alive although fps stays 0.
    for (int i = 0; i < 20; ++i)
        frozen.push_back(Json{{"running", true}, {"uptimeSec", 9 + i}, {"fps", 0}, {"framesSent", 270 + 30 * i},
                              {"repeatedSlots", 30 * i}});
    // The row that ends in frozen.back() repeated 8 times is the counterpart of the frozen one:
    // framesSent stands still at 840 from there on, so the stall count starts only after the
    // frozen part and reaches its limit of 8 on the last answer.
    const PollRow rows[] = {
        {"7 answerless then running", false, then(times(7, std::nullopt), {running}), Outcome::running},
        {"9 answerless: not yet", false, times(9, std::nullopt), Outcome::notRunning},
        {"10 answerless: ended", false, times(10, std::nullopt), Outcome::ended},
        {"2 not running then running", false, then(times(2, stopped), {running}), Outcome::running},
        {"3 not running: ended", false, times(3, stopped), Outcome::ended},
        {"stall before 6 s never stops", true, times(20, early), Outcome::running},
        {"7 stalled polls: going on", true, times(7, stall), Outcome::running},
        {"8 stalled polls: stopped", true, times(8, stall), Outcome::stalled},
        {"a stream at fps 0 never stalls", false, times(20, stall), Outcome::running},
        {"a frozen program's recording goes on", true, frozen, Outcome::running},
        {"frames stop after a frozen program: stopped", true, then(frozen, times(8, frozen.back())), Outcome::stalled},
        {"disk refused", true, {Json{{"running", true}, {"diskError", true}, {"lastError", "ENOSPC"}}}, Outcome::diskRefused},
        {"disk flag on a stream: nothing", false, {Json{{"running", true}, {"diskError", true}}}, Outcome::running},
    };
    // The counters live in LiveRunState, so a new one is made for each row. Sharing it would carry
    // the answerless or stalled polls of one row into the next and end that one too early.
    for (const PollRow& row : rows) {
        SCOPED_TRACE(row.name);
        LiveRunState run;
        LiveStatusPoll::Reaction last;
        for (const auto& answer : row.answers)
            last = LiveStatusPoll::step(run, answer, row.recording, true, 0);
        EXPECT_EQ(last.outcome, row.last);
    }
    LiveRunState run;
    // This answer has no "running" field at all, and the log line and the message are filled all
    // the same. The log is put together from lastError and uptimeSec, while the message for the
    // user is the fixed text without the engine's error.
    const auto disk = LiveStatusPoll::step(run, Json{{"diskError", true}, {"lastError", "ENOSPC"}, {"uptimeSec", 12}}, true, true, 0);
    EXPECT_EQ(disk.log, QStringLiteral("disk write refused: ENOSPC (uptime 12s, windows)"));
    EXPECT_EQ(disk.message, LiveStatusPoll::kDiskMessage);
}

// Covers the parts of the poll that turn numbers into text, and the microphone bar, which is a
// small state machine. The run fields a test sets by hand between reports are the ones the bar's
// buttons would have changed.
TEST(LiveStatusPollTable, StatusLinesAndTheMicrophoneBar)
{
    EXPECT_EQ(LiveStatusPoll::statusLine(true, 75, 2250), QStringLiteral("Recording \u00b7 75s"));
    EXPECT_EQ(LiveStatusPoll::statusLine(false, 75, 2250), QStringLiteral("Live \u00b7 75s \u00b7 2250 frames"));
    EXPECT_EQ(LiveStatusPoll::healthLine(30, QStringLiteral("x264")), QStringLiteral("30 fps   \u00b7   x264"));
    // With an empty encoder name the separator goes as well. The call after it shows the two
    // counts being added behind the encoder, and further down a late count of 0 is left out of the
    // line.
    EXPECT_EQ(LiveStatusPoll::healthLine(25, {}), QStringLiteral("25 fps"));
    EXPECT_EQ(LiveStatusPoll::healthLine(12, QStringLiteral("x264"), 18, 40),
              QStringLiteral("12 fps   \u00b7   x264   \u00b7   18 repeated   \u00b7   40 late"));

    // The engine counts repeats and late pictures from going live: the line tells those
    // of the last second, and a count below the last starts a new run.
    LiveRunState counted;
    // Traced for the repeats: 10, then 40 gives 30 since the last poll, then 5 is below 40 and is
    // taken as the count of a new run, so the result is 5 and not -35. The late pictures go 4, 4,
    // 0 and end at 0 in the same way.
    for (const auto& [repeated, late] : {std::pair{10, 4}, std::pair{40, 4}, std::pair{5, 0}})
        LiveStatusPoll::step(counted, Json{{"running", true}, {"fps", 9}, {"repeatedSlots", repeated}, {"lateDropped", late}},
                             false, true, 0);
    EXPECT_EQ(counted.repeatedSincePoll, 5);
    EXPECT_EQ(counted.lateSincePoll, 0);
    EXPECT_EQ(counted.fps, 9);
    // A frozen program reads as one: no new picture, every slot repeated.
    LiveStatusPoll::step(counted, Json{{"running", true}, {"fps", 0}, {"framesSent", 300}, {"repeatedSlots", 35}}, false,
                         true, 0);
    // The engine's count went from 5 to 35, so 30 slots were repeated in the last period, which at
    // 30 slots a second is the whole period. The late count is passed as 0 and adds nothing to the
    // line.
    EXPECT_EQ(LiveStatusPoll::healthLine(counted.fps, QStringLiteral("x264"), counted.repeatedSincePoll, 0),
              QStringLiteral("0 fps   \u00b7   x264   \u00b7   30 repeated"));
    // The two ready texts do not count as news while "Ended" does, so a caller can tell an idle
    // text from one that reports something.
    EXPECT_FALSE(LiveStatusPoll::statusIsNews(QStringLiteral("Ready")));
    EXPECT_FALSE(LiveStatusPoll::statusIsNews(QStringLiteral("Camera ready")));
    EXPECT_TRUE(LiveStatusPoll::statusIsNews(QStringLiteral("Ended")));

    using Bar = LiveStatusPoll::MicBar;
    LiveRunState run;
    // The second argument says whether the microphone is reported dead, the last is the time in
    // milliseconds. Two dead reports change nothing; one more is needed before the bar is asked
    // for.
    EXPECT_EQ(LiveStatusPoll::micReport(run, true, 0), Bar::unchanged);
    EXPECT_EQ(LiveStatusPoll::micReport(run, true, 0), Bar::unchanged);
    EXPECT_EQ(LiveStatusPoll::micReport(run, true, 0), Bar::show);   // the third report
    // "Retry": three more dead reports, but not within 8 s of it.
    run.micBarShown = false;
    run.micDeadCount = 0;
    run.micRetryAt = 1000;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(LiveStatusPoll::micReport(run, true, 1000 + i * 1000), Bar::unchanged);
    EXPECT_EQ(LiveStatusPoll::micReport(run, true, 9000), Bar::show);
    // "Dismiss": away until the microphone worked again and died three times.
    run.micBarShown = false;
    run.micBarDismissed = true;
    // Four dead reports are one more than the usual three, so the dismissal and not the count is
    // what holds the bar back here.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(LiveStatusPoll::micReport(run, true, 20000), Bar::unchanged);
    // A working microphone lifts the dismissal but returns "unchanged", because there is no bar to
    // take away. The same report returns "hide" at the end of the test, where the bar is up.
    EXPECT_EQ(LiveStatusPoll::micReport(run, false, 20000), Bar::unchanged);
    LiveStatusPoll::micReport(run, true, 21000);
    LiveStatusPoll::micReport(run, true, 21000);
    EXPECT_EQ(LiveStatusPoll::micReport(run, true, 21000), Bar::show);
    EXPECT_EQ(LiveStatusPoll::micReport(run, false, 22000), Bar::hide);
}

// ---- The flows on the fakes ----

class LiveGoLiveTest : public enginefixtures::OnFakeEngines {
protected:
    // The backend has to be running before the environment is overridden, because its address is
    // only known then, and the service singletons are reset after that so that nothing from an
    // earlier test is carried in. If the start fails, the assertion ends the set-up and the test
    // body is not run, while TearDown still is.
    void SetUp() override
    {
        ASSERT_TRUE(backend.start());
        Env::setOverrides(QString::fromStdString(backend.baseUrl()), QStringLiteral("s"));
        ApiService::instance().resetForTesting();
        AuthService::instance().resetForTesting();
        // The function reads freeMb through the fixture each time it is asked, so a test changes
        // the disk simply by assigning the field, even in the middle of a recording. The unit is
        // megabytes; the default of 64 * 1024 is far from any storage question.
        StorageGuard::setFreeSpaceFunctionForTesting([this](const QString&) { return freeMb; });
        fake.script("goLive", {Answer::of(true)});
        // The one-time microphone tip was seen: these cases count the dialogs over the studio.
        testsupport::run(SettingsService::setLiveMicTipSeen());
        fake.script("status", {Answer::of(kRunning)});
        // The studio lists the microphones as it opens: an engine that never has the list
        // keeps that poll waiting out its deadline in jumps of the virtual clock, and the
        // next `advance` then runs every status tick those jumps made due, back to back.
        fake.script("availableMicsResult", {Answer::of(std::string("-1|Automatic"))});
    }
    // The screen goes first, while the fakes, the backend address and the services it talks to are
    // still in place. The free space function holds a pointer to this fixture and has to be taken
    // out before the fixture is destroyed.
    void TearDown() override
    {
        screen.reset();
        StorageGuard::setFreeSpaceFunctionForTesting({});
        AuthService::instance().resetForTesting();
        ApiService::instance().resetForTesting();
        Env::clearOverrides();
    }

    // Opens a studio on a stored project and replaces the dialogs that the start and stop can
    // raise. The landscape scene holds one clip window, and that clip is what a recording start
    // pauses and rewinds; without it the order test would find no window calls. A test that wants
    // other answers changes the hooks after this returns.
    LiveGoLive& open()
    {
        LiveScene::Windows windows{LiveSource(LiveSourceType::video, QStringLiteral("/clips/a.mp4"))};
        SceneBook book;
        book.landscape = LiveScenes({LiveScene(QStringLiteral("a"), QStringLiteral("Studio"), SceneLayout::full, windows)}, 0);
        book.portrait = LiveScenes({LiveScene(QStringLiteral("p"), QStringLiteral("Upright"))}, 0);
        project = run(LiveProjectService::create(QStringLiteral("Evening"), book.encode()));
        screen = std::make_unique<LiveStreamScreen>(project.id, nullptr, StudioHooks{});
        EXPECT_TRUE(waitUntil([&] { return screen->opened(); }));
        // LiveOutput is attached before LiveGoLive is looked up on the same screen. The wait for
        // the targets matters because a test writes the address and key fields itself, and a load
        // that ended later could put the stored values over them.
        output = LiveOutput::attach(screen.get());
        // The start loads (stored targets, both statuses) end before a test acts.
        waitUntil([&] { return output->targetsLoaded(); }, 10000);
        testsupport::drawQueued();
        goLive = LiveGoLive::of(screen.get());
        EXPECT_NE(goLive, nullptr);
        // The replaced dialogs are coroutines that answer at once. A real one would wait for a
        // click, and run(goLive->toggleLive()) would not come back. The flag recorded says whether
        // the tips were asked for a recording or a stream.
        goLive->startTipsDialog = [this](QWidget*, bool recording) -> QCoro::Task<std::pair<bool, bool>> {
            tipsShown << recording;
            co_return tipsAnswer;
        };
        // The default answer is "Cancel", so a test that runs into low storage without expecting
        // it ends with nothing started instead of passing by luck.
        goLive->lowStorageDialog = [this](QWidget*, int minutes) -> QCoro::Task<bool> {
            lowMinutes = minutes;
            co_return false;
        };
        goLive->confirmDestination = [this]() -> QCoro::Task<bool> {
            ++destinationAsked;
            co_return true;
        };
        goLive->noStorageDialog = [this](QWidget*) -> QCoro::Task<void> {
            errors << QStringLiteral("Not enough storage");
            co_return;
        };
        // The title and the details are kept and the message between them is dropped, because the
        // tests compare the technical details. The info dialog below has no details and records
        // its message in the same place.
        goLive->errorDialog = [this](QWidget*, QString title, QString, QString details) -> QCoro::Task<void> {
            errors << title + QStringLiteral(" | ") + details;
            co_return;
        };
        goLive->infoDialog = [this](QWidget*, QString title, QString message) -> QCoro::Task<void> {
            errors << title + QStringLiteral(" | ") + message;
            co_return;
        };
        goLive->logSink = [this](const QString& line) { logged << line; };
        // The path goes into savedShown and also into errors. The second entry puts the save
        // dialog and the error dialogs in one list, which is how the tests check that a recording
        // is reported as saved before the reason it stopped is told.
        goLive->savedDialog = [this](QWidget*, QString path) -> QCoro::Task<void> {
            savedShown << path;
            errors << QStringLiteral("Recording saved | ") + path;
            co_return;
        };
        QObject::connect(screen.get(), &LiveStreamScreen::toasted, [this](const QString& t) { toasts << t; });
        screen->state().previewOn = true;
        return *goLive;
    }
    // The camera picture runs unless told otherwise (a stop turns it off).
    void press(bool record, bool camera = true)
    {
        // In studio mode a stop brings the preview back first; a press meanwhile is ignored.
        waitUntil([&] { return !goLive->busy(); }, 3000);
        // Sets the two inputs of a press and runs toggleLive to its end, so on return the output
        // is either up or given up. With the mode preset the start does not ask whether to record
        // or stream. The same call stops when the studio is on air, so press() is meant for a
        // studio that is off air.
        screen->state().previewOn = camera;
        screen->state().startModePreset = record;
        run(goLive->toggleLive());
    }
    // A stop brings the picture back by itself: its start is over before the next press.
    void settled()
    {
        // LiveGoLive being idle is not enough: the picture that comes back is started under the
        // studio's own flags, so those are awaited too. The short spin afterwards lets work that
        // is already queued run before the test touches the state.
        waitUntil([&] {
            const LiveStudioState& st = screen->state();
            return !goLive->busy() && !st.starting && !st.restarting && !st.busy;
        }, 5000);
        testsupport::spin(50);
    }
    // Filters the engine's call log down to the given methods and keeps the order and the repeats.
    // Other calls in between are ignored, so the expected lists stay valid when the studio makes
    // unrelated calls.
    std::vector<std::string> engineOrder(const std::set<std::string>& names) const
    {
        std::vector<std::string> out;
        for (const auto& c : fake.calls)
            if (names.count(c.method))
                out.push_back(c.method);
        return out;
    }
    // Settings reach the file with a delay, so the pending write is flushed before reading. A file
    // that cannot be opened reads as empty text.
    QString settingsText()
    {
        run(AtomicJsonFile::flush(SettingsService::settingsFile()));
        QFile f(SettingsService::settingsFile());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // Runs poll periods until the engine has been asked `n` more times and answered, or
    // the poll has ended.
    void polls(int n)
    {
        // The count is taken before the clock moves, so the wait is for a call made by this very
        // period. The clock moves by one period at a time because a larger jump makes several
        // ticks due at once. The short spin lets the answer arrive after the call has gone out.
        // The loop ends early once the poll has ended.
        for (int i = 0; i < n && goLive->polling(); ++i) {
            const int before = fake.count("status");
            clock.advance(LiveGoLive::kPollMs);
            waitUntil([&] { return fake.count("status") > before; }, 2000);
            testsupport::spin(5);
        }
    }
    void useCustom(const QString& url, const QString& key)
    {
        // The platform is switched before the address and key are written, so the fields hold
        // these values whatever the switch itself puts into them.
        StreamTargets& t = output->targets();
        t.onPlatformChanged(QStringLiteral("custom"));
        t.urlText = url;
        t.keyText = key;
    }

    testsupport::FakeBackend backend;
    qint64 freeMb = 64 * 1024;
    LiveProject project;
    std::unique_ptr<LiveStreamScreen> screen;
    // Both pointers are obtained through the screen and are not used by a test once it has reset
    // the screen.
    LiveOutput* output = nullptr;
    LiveGoLive* goLive = nullptr;
    QList<bool> tipsShown;
    int destinationAsked = 0;
    // The first value is whether the user goes on, the second whether the box that hides the tips
    // in future was ticked. {true, true} therefore makes the tips appear at most once in a test.
    std::pair<bool, bool> tipsAnswer{true, false};
    std::optional<int> lowMinutes;
    // One list for the error, info, storage and saved dialogs, in the order they were shown. The
    // entries have the form "title | text".
    QStringList errors;
    QStringList logged;
    QStringList savedShown;
    QStringList toasts;
};

// The clip is paused and put back to its beginning before the engine starts, and let go only after
// the recording is armed, so that the recorded file begins with the clip's beginning. Five calls
// are expected, with setWindowPaused at both ends; the last one carries paused = false.
TEST_F(LiveGoLiveTest, ARecordingStartRewindsPausesStartsArmsAndResumesInOrder)
{
    open();
    screen->state().recordMode = false;
    // Empties the call log but leaves the scripted answers in force; other tests script an answer
    // first and clear afterwards. From here on the log holds only what the press causes.
    fake.clear();
    press(true);
    ASSERT_TRUE(screen->state().onAir);
    EXPECT_TRUE(screen->state().recordMode);   // the desk's preset switched the stored mode
    const std::set<std::string> flow{"setWindowPaused", "seekWindow", "goLive", "armRecording"};
    EXPECT_EQ(engineOrder(flow),
              (std::vector<std::string>{"setWindowPaused", "seekWindow", "goLive", "armRecording", "setWindowPaused"}));
    EXPECT_EQ(testsupport::argText(fake.lastArgs("setWindowPaused"), "paused"), "false");
    EXPECT_EQ(destinationAsked, 0);   // a recording has no destination
    const engine::EncodableValue args = fake.lastArgs("goLive");
    // The engine is given the ".part.mp4" name, while the run keeps the final name without
    // ".part". A file under the final name therefore means a finished recording, which the
    // recovery at the next opening relies on to tell the two kinds apart.
    const QString part = QString::fromStdString(testsupport::argText(args, "recordPath"));
    EXPECT_EQ(testsupport::argText(args, "record"), "true");
    EXPECT_EQ(testsupport::argText(args, "videoBitrateKbps"), "2500");
    const QRegularExpression name(QStringLiteral("/live_recordings/live_(\\d+)\\.part\\.mp4$"));
    EXPECT_TRUE(name.match(part).hasMatch()) << part.toStdString();
    const QString final = goLive->run().recordingPath.value_or(QString());
    EXPECT_EQ(final + QString(), QString(part).replace(QStringLiteral(".part.mp4"), QStringLiteral(".mp4")));
    EXPECT_TRUE(goLive->polling());
    EXPECT_EQ(goLive->run().statusText, QStringLiteral("Recording"));
    // Until the first answer the status is the plain "Recording". One poll period brings in the
    // uptime of kRunning and replaces it with the line that shows 75 s.
    polls(1);
    EXPECT_TRUE(waitUntil([&] { return goLive->run().statusText == QStringLiteral("Recording \u00b7 75s"); }, 2000))
        << goLive->run().statusText.toStdString();
}

// goLive itself answers true here; the failure comes only from the status that follows, with
// running and starting both false and a startError. The recording may be armed only after the
// status confirms the start, so armRecording has to stay at 0.
TEST_F(LiveGoLiveTest, AFailedRecordingStartResumesTheWindowsAndTellsWithoutTheKey)
{
    open();
    output->targets().keyText = QStringLiteral("sk-SECRET-9");
    fake.script("status", {Answer::of(R"({"running":false,"starting":false,"startError":"open failed sk-SECRET-9"})")});
    fake.clear();
    press(true);
    EXPECT_FALSE(screen->state().onAir);
    EXPECT_EQ(fake.count("armRecording"), 0);
    EXPECT_EQ(engineOrder({"goLive", "setWindowPaused"}).back(), "setWindowPaused");
    // One call for the pause before the start and one for the resume after the failure. Leaving
    // out the second would leave the clips standing still in the studio.
    EXPECT_EQ(fake.count("setWindowPaused"), 2);
    EXPECT_EQ(goLive->run().statusText, QStringLiteral("Could not start recording"));
    ASSERT_EQ(errors.size(), 1);
    // The engine's error quotes the key. In the dialog the key is replaced by bullets at the place
    // where it stood, and the log lines checked next must not contain it either. A recording does
    // not use the key, but a key in the field is masked all the same.
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Could not start recording | open failed \u2022\u2022\u2022")));
    for (const QString& line : logged)
        EXPECT_FALSE(line.contains(QStringLiteral("sk-SECRET-9"))) << line.toStdString();
    EXPECT_FALSE(goLive->busy());
    EXPECT_EQ(goLive->pillLabel(), QStringLiteral("rec / live"));
}

// Goes through the questions in the order the start asks them, tips before storage. The tips are
// shown at the first three presses and the fourth must not add to them, which is why the count is
// compared with 3 only near the end.
TEST_F(LiveGoLiveTest, TipsAndStorageQuestionsGateTheStart)
{
    open();
    // Cancelled with the box ticked: nothing stored, nothing started.
    tipsAnswer = {false, true};
    press(true);
    EXPECT_EQ(tipsShown.size(), 1);
    EXPECT_FALSE(settingsText().contains(QStringLiteral("live_start_tips")));
    EXPECT_EQ(fake.count("goLive"), 0);
    // Low storage answered "Cancel".
    tipsAnswer = {true, false};
    // With the figures of the disk test below, a reserve of 150 MB and about 19.5 MB a minute, 400
    // MB leave (400 - 150) / 19.5, or 12 whole minutes. That is little enough for the question,
    // and the fixture's default answer to it is to cancel.
    freeMb = 400;
    press(true);
    ASSERT_TRUE(lowMinutes.has_value());
    EXPECT_EQ(fake.count("goLive"), 0);
    // Confirmed with the box ticked: "0" stored and the next start skips the tips.
    freeMb = 64 * 1024;
    tipsAnswer = {true, true};
    press(true);
    ASSERT_TRUE(screen->state().onAir);
    // Both spellings are accepted, with and without a space after the colon, so the check does not
    // depend on how the settings file is laid out.
    EXPECT_TRUE(settingsText().contains(QStringLiteral("\"live_start_tips\": \"0\"")) ||
                settingsText().contains(QStringLiteral("\"live_start_tips\":\"0\"")));
    run(goLive->toggleLive());   // stops
    EXPECT_FALSE(screen->state().onAir);
    press(true);
    EXPECT_EQ(tipsShown.size(), 3);
    // No program picture: the start brings it up first, then records.
    run(goLive->toggleLive());
    // The stop may bring the picture back by itself. Waiting for that and clearing the log
    // afterwards keeps its startPreview out of the order that is compared next.
    settled();
    fake.clear();
    press(true, false);
    EXPECT_EQ(engineOrder({"startPreview", "goLive"}), (std::vector<std::string>{"startPreview", "goLive"}));
    EXPECT_TRUE(screen->state().onAir);
}

// Go Live pressed on the desk with the program picture off (after a lost stream or a
// stop), for a scene of clips and no camera: the picture is started and the show goes
// live; a picture that will not start is named with the engine's reason and nothing
// goes out.
TEST_F(LiveGoLiveTest, GoLiveClickedWithThePictureOffStartsItOrSaysWhatFailed)
{
    // Works through a real mouse click on the desk and not through press(), so the window has to
    // be shown: the button counts only when it is visible and enabled.
    open();
    screen->resize(1400, 860);
    screen->show();
    useCustom(QStringLiteral("rtmp://127.0.0.1:1935/live"), QStringLiteral("k"));
    auto clickGoLive = [&] {
        waitUntil([&] { return !goLive->busy(); }, 3000);
        QAbstractButton* button = nullptr;
        waitUntil([&] {
            testsupport::drawQueued();
            // More than one button can carry this object name, so the lookup is repeated until one
            // of them is visible and enabled. Queued drawing is run on each pass, because the desk
            // may still be building its controls.
            for (QAbstractButton* b : screen->findChildren<QAbstractButton*>(QStringLiteral("deskGoLive")))
                if (b->isVisible() && b->isEnabled())
                    button = b;
            return button != nullptr;
        }, 10000);
        ASSERT_NE(button, nullptr) << "no Go Live on the desk";
        QTest::mouseClick(button, Qt::LeftButton);
        // The flow starts some turns after the click. Waiting for toggling to go up first keeps
        // the second wait from returning at once on a flow that has not begun yet.
        waitUntil([&] { return goLive->run().toggling; }, 3000);
        waitUntil([&] { return !goLive->run().toggling; }, 10000);
    };

    // The show was lost: the engine took the picture down with it.
    screen->state().previewOn = false;
    fake.clear();
    // A failed assertion inside a lambda leaves only the lambda. The wrapper turns it into the end
    // of the test, which would otherwise go on without a button having been clicked.
    ASSERT_NO_FATAL_FAILURE(clickGoLive());
    EXPECT_EQ(engineOrder({"startPreview", "goLive"}), (std::vector<std::string>{"startPreview", "goLive"}));
    EXPECT_TRUE(screen->state().previewOn);
    EXPECT_TRUE(screen->state().onAir);
    EXPECT_FALSE(toasts.contains(QStringLiteral("Add the camera first.")));
    run(goLive->toggleLive());   // stops, and the picture with it
    ASSERT_FALSE(screen->state().onAir);
    settled();

    // A picture that will not start: the toast says what failed and what to do.
    screen->state().previewOn = false;
    // The engine's error message is repeated word for word inside the brackets of the expected
    // toast, so the two texts have to be changed together. The error code does not show up there.
    fake.script("startPreview", {Answer::error("PREVIEW", "no graphics context")});
    fake.clear();
    toasts.clear();
    ASSERT_NO_FATAL_FAILURE(clickGoLive());
    EXPECT_EQ(fake.count("startPreview"), 1);
    EXPECT_EQ(fake.count("goLive"), 0);
    EXPECT_FALSE(screen->state().onAir);
    ASSERT_FALSE(toasts.isEmpty());
    EXPECT_EQ(toasts.back(), QStringLiteral("The program picture did not start (no graphics context), so nothing went "
                                            "live. Press Go Live to try again."));
}

// Recordings on a disk of their own: the check before the start, the warning and the
// early stop measure that disk, not the data folder's (which has room to spare).
TEST_F(LiveGoLiveTest, TheStorageGuardWatchesTheDiskTheRecordingsAreWrittenTo)
{
    // Puts a file system of 260 MB under the record folder before the studio opens, so the folder
    // is on the small disk from the first look at it. Where such a mount is not possible the test
    // is skipped with the reason.
    testsupport::SmallFileSystem disk((AppDirs::files() + QStringLiteral("/live_recordings")).toStdString(), 260);
    if (!disk.mounted())
        GTEST_SKIP() << disk.why();
    StorageGuard::setFreeSpaceFunctionForTesting({}); // the file systems as they are
    open();
    // The watch runs on real time here, so its period is cut to 50 ms. Many checks then fall
    // between two fill steps, which gives the single warning counted below its meaning.
    goLive->storageWatchEveryMs = 50;
    goLive->lowStorageDialog = [this](QWidget*, int minutes) -> QCoro::Task<bool> {
        lowMinutes = minutes;
        co_return true;
    };
    // 260 MB free at 2660 kbps (19.5 MB a minute) over the 150 MB reserve: 5 minutes, asked first.
    press(true);
    // (260 - 150) / 19.5 is 5.6, cut down to 5 whole minutes. This test answers the question with
    // yes, unlike the fixture, and the recording starts.
    EXPECT_EQ(lowMinutes, 5);
    ASSERT_TRUE(screen->state().onAir);
    ASSERT_TRUE(goLive->storageWatching());
    // Another program takes the disk: 190 MB left are 2 minutes, one warning.
    constexpr int64_t kMb = 1048576;
    // 190 MB leave 40 MB over the reserve, and 40 / 19.5 is a little over 2. The result sits close
    // to the edge: with a few megabytes less the toast would name 1 minute and the expected text
    // would not appear.
    ASSERT_TRUE(disk.fillLeaving(190 * kMb));
    const QString warning = QStringLiteral("Storage almost full \u2014 recording will stop in about 2 minutes.");
    ASSERT_TRUE(waitUntil([&] { return toasts.contains(warning); }, 10000)) << toasts.join(QStringLiteral(" / ")).toStdString();
    // 160 MB left: less than a minute, the recording is stopped for the user.
    ASSERT_TRUE(disk.fillLeaving(160 * kMb));
    // 10 MB over the reserve are about half a minute, below the limit of one minute that the log
    // line names. The stop has to end completely, so the busy state is awaited as well as the end
    // of the broadcast.
    ASSERT_TRUE(waitUntil([&] { return !screen->state().onAir && !goLive->busy(); }, 20000));
    EXPECT_EQ(toasts.count(warning), 1);
    EXPECT_TRUE(logged.contains(QStringLiteral("recording stop: storage guard: free space fell below the stop limit (1 "
                                               "min at the current bitrate)")))
        << logged.join(QStringLiteral("\n")).toStdString();
}

TEST_F(LiveGoLiveTest, OnlyRtmpAddressesReachTheEngine)
{
    open();
    tipsAnswer = {true, true};
    struct Row {
        const char* url;
        bool sent;
    } rows[] = {{"rtmp//h/app", false}, {"file:///x", false}, {"http://h/app", false}, {"RTMPS://h/app", true},
                {"rtmp://127.0.0.1:1935/app", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.url);
        fake.clear();
        useCustom(QString::fromLatin1(row.url), QStringLiteral("key-1"));
        press(false);
        EXPECT_EQ(fake.count("goLive") > 0, row.sent);
        if (!row.sent) {
            EXPECT_EQ(screen->lastToast(), QStringLiteral("Enter the server URL and stream key in Output settings."));
        }
        // A row that was let through leaves the studio on air. Without this stop the next press
        // would end that stream instead of trying the next address.
        if (screen->state().onAir)
            run(goLive->toggleLive());
    }
}

// The rows are one sequence and cannot be reordered: the hook flips the switch, so off, on, off,
// on follows from a monitor that starts on. The off text is the same with and without a call,
// while the on text warns of the echo only during a call.
TEST_F(LiveGoLiveTest, TheMonitorSwitchSaysWhatTheSpeakerPlays)
{
    open();
    bool call = false;
    goLive->callRunning = [&call] { return call; };
    struct Row {
        bool call;
        const char* toast;
    } rows[] = {
        // The monitor starts on.
        {false, "Monitor off \u2014 call guests are silent on this phone (their audio still goes to the stream)."},
        {false, "Monitor on \u2014 you hear the local mix."},
        {true, "Monitor off \u2014 call guests are silent on this phone (their audio still goes to the stream)."},
        {true, "Monitor on. On the speaker your guests may hear themselves \u2014 headphones fix that."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.toast);
        call = row.call;
        // Each row flips the switch once, the way the desk's headphones do.
        screen->hooks().desk.toggleMonitor();
        EXPECT_EQ(screen->lastToast(), QString::fromUtf8(row.toast));
    }
}

// With automatic quality the picture height decides and the chosen value is ignored: 6000 at 1080
// lines still gives 3500. A chosen value of 0 means none was chosen and falls back to the same
// rule by height; only a manual value other than 0 is used as it is.
TEST_F(LiveGoLiveTest, BitrateRuleTable)
{
    struct Row {
        bool autoQuality;
        int chosen;
        int height;
        int kbps;
    } rows[] = {{true, 0, 720, 2500}, {true, 6000, 1080, 3500}, {false, 0, 1080, 3500}, {false, 6000, 1080, 6000},
                {false, 0, 720, 2500}, {true, 6000, 720, 2500}};
    for (const Row& r : rows)
        EXPECT_EQ(LiveGoLive::videoBitrateFor(r.autoQuality, r.chosen, r.height), r.kbps)
            << r.autoQuality << " " << r.chosen << " " << r.height;
}

TEST_F(LiveGoLiveTest, YoutubeRefusalsAndAFacebookLiveEndedAtTheStop)
{
    open();
    tipsAnswer = {true, true};
    StreamTargets& t = output->targets();
    t.onPlatformChanged(QStringLiteral("youtube"));
    // Puts the account back into the state where a titled broadcast is tried. It is called before
    // both YouTube cases, because the limit reply switches the titles off and the account key
    // lands in the target that the next case has to find empty.
    auto prepareYoutube = [&] {
        t.ytConnected = true;
        t.ytOwnKey = false;
        t.ytTitlesAvailable = true;
        t.ytTitle = QStringLiteral("Evening news");
        t.urlText.clear();
        t.keyText.clear();
    };
    // The route that hands out the account's own key. The plain refusal must not fall back to it,
    // while the limit reply must, which shows in the key "acc-key" given to the engine.
    backend.on("GET", goLiveApi("youtube/stream"),
               FakeResponse::json({{"status", true}, {"ingest_url", "rtmp://yt.example/live2"}, {"stream_key", "acc-key"}}));
    // A plain refusal: toast with the backend's words, nothing started.
    prepareYoutube();
    backend.on("POST", goLiveApi("youtube/go_live"), FakeResponse::json({{"status", false}, {"message", "No channel."}}));
    press(false);
    EXPECT_EQ(screen->lastToast(), QStringLiteral("No channel."));
    EXPECT_EQ(fake.count("goLive"), 0);
    // limit_hit: titles become unavailable and the account key is fetched and used.
    prepareYoutube();
    backend.on("POST", goLiveApi("youtube/go_live"), FakeResponse::json({{"status", false}, {"limit_hit", true}}));
    press(false);
    ASSERT_TRUE(screen->state().onAir);
    EXPECT_FALSE(t.ytTitlesAvailable);
    EXPECT_EQ(testsupport::argText(fake.lastArgs("goLive"), "key"), "acc-key");
    run(goLive->toggleLive());

    // Facebook: the live video id is ended at the stop, with its target.
    t.onPlatformChanged(QStringLiteral("facebook"));
    t.fbConnected = true;
    t.fbOwnKey = false;
    t.fbTargetId = QStringLiteral("page-7");
    // The reply brings three things the run has to keep apart: the address and key for the engine,
    // and the live video id, which is not needed again before the stop.
    backend.on("POST", goLiveApi("facebook/go_live"),
               FakeResponse::json({{"status", true}, {"ingest_url", "rtmps://fb.example:443/rtmp/"},
                                   {"stream_key", "fb-key"}, {"live_video_id", "lv-42"}}));
    backend.on("POST", goLiveApi("facebook/end_live"), FakeResponse::json({{"status", true}}));
    // The secure relay of an rtmps address is the engine's business here; the fake starts.
    fake.script("goLive", {Answer::of(true)});
    press(false);
    if (screen->state().onAir) {
        EXPECT_EQ(goLive->run().fbLiveVideoId.value_or(QString()), QStringLiteral("lv-42"));
        run(goLive->toggleLive());
        // The request that ends the live video may still be on its way when toggleLive returns, so
        // it is awaited. Its body has to name both the video and the page it was made for.
        ASSERT_TRUE(waitUntil([&] { return !backend.requestsTo(goLiveApi("facebook/end_live")).empty(); }, 3000));
        const auto end = backend.requestsTo(goLiveApi("facebook/end_live")).front();
        EXPECT_NE(end.body.find("lv-42"), std::string::npos);
        EXPECT_NE(end.body.find("page-7"), std::string::npos);
    } else {
        ADD_FAILURE() << "the Facebook start did not go live: " << screen->lastToast().toStdString();
    }
}

// An address from the backend goes through the same scheme rule as a typed one, and it is checked
// before anything is written. "rtmpx" shows that the scheme has to match whole and not just begin
// with rtmp. A refused reply leaves neither address nor key behind, in memory or in the settings.
TEST_F(LiveGoLiveTest, AHostileIngestAddressLeavesTheStoredTargetsAsTheyWere)
{
    open();
    tipsAnswer = {true, true};
    StreamTargets& t = output->targets();
    t.onPlatformChanged(QStringLiteral("youtube"));
    const QString ownUrl = QStringLiteral("rtmp://127.0.0.1:19352/live2");
    for (const char* hostile : {"file:///etc/passwd", "http://127.0.0.1:1/x", "rtmpx://127.0.0.1/live"}) {
        SCOPED_TRACE(hostile);
        // The account is linked, its key has not been fetched yet: the backend is asked.
        t.ytConnected = true;
        t.ytOwnKey = false;
        t.ytTitlesAvailable = false;
        t.urlText = ownUrl;
        t.keyText.clear();
        // The current targets are written to the settings first, so that the values read next are
        // a known state and an unwanted write shows up as a difference. This is done anew for each
        // address.
        t.persistStreamTargets();
        const QString storedBefore = run(SettingsService::getLiveUrl());
        const Json dataBefore = run(SettingsService::getLivePlatformData());
        backend.on("GET", goLiveApi("youtube/stream"),
                   FakeResponse::json({{"status", true}, {"ingest_url", hostile}, {"stream_key", "hostile-key"}}));
        fake.clear();
        press(false);
        EXPECT_FALSE(screen->state().onAir);
        EXPECT_EQ(fake.count("goLive"), 0);
        EXPECT_EQ(screen->lastToast(), QStringLiteral("Could not get your stream key. Please try again."));
        EXPECT_EQ(t.urlText, ownUrl);
        EXPECT_EQ(t.platformUrls.value(QStringLiteral("youtube")), ownUrl);
        EXPECT_EQ(run(SettingsService::getLiveUrl()), storedBefore);
        EXPECT_EQ(run(SettingsService::getLivePlatformData()), dataBefore);
    }
}

TEST_F(LiveGoLiveTest, AnOutputThatEndsByItselfIsStoppedOnceWithOneDialog)
{
    open();
    tipsAnswer = {true, true};
    useCustom(QStringLiteral("rtmp://127.0.0.1/app"), QStringLiteral("k-77"));
    press(false);
    ASSERT_TRUE(screen->state().onAir);
    polls(1);
    // The answer reaches the pill a turn or more after the call went out (on a loaded
    // machine, past two seconds).
    EXPECT_TRUE(waitUntil([&] { return goLive->run().statusText == QStringLiteral("Live \u00b7 75s \u00b7 2250 frames"); }, 10000))
        << goLive->run().statusText.toStdString();
    fake.script("status", {Answer::of(kStopped)});
    fake.clear();
    // Three answers of not running end the output, so the loop is over after the third although 6
    // are allowed. The surplus would bring out a second stop or a second dialog if the poll went
    // on.
    polls(6);
    EXPECT_TRUE(waitUntil([&] { return !errors.isEmpty(); }, 10000));
    EXPECT_EQ(fake.count("stopLiveAsync"), 1);
    EXPECT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Connection lost | session ended by itself: endKind=\"\", lastError: peer closed")));
    EXPECT_EQ(goLive->run().statusText, QStringLiteral("Ended"));
    EXPECT_FALSE(goLive->polling());
}

// A status call that never returns keeps later periods from getting an answer, and those periods
// are counted as answerless. The first period sends the call, the next nine bring the count to 9,
// still one short, and the period after the loop makes it 10.
TEST_F(LiveGoLiveTest, AHungEngineIsCaughtAndItsLateAnswerDropped)
{
    open();
    tipsAnswer = {true, true};
    useCustom(QStringLiteral("rtmp://127.0.0.1/app"), QStringLiteral("k-77"));
    press(false);
    ASSERT_TRUE(screen->state().onAir);
    fake.script("status", {Answer::held()});
    fake.clear();
    // The first period's call never comes back; the ten periods after it go unanswered.
    for (int i = 0; i < 10; ++i) {
        clock.advance(LiveGoLive::kPollMs);
        testsupport::spin(5);
    }
    EXPECT_TRUE(screen->state().onAir);
    clock.advance(LiveGoLive::kPollMs);
    EXPECT_TRUE(waitUntil([&] { return fake.count("stopLiveAsync") == 1; }, 2000));
    // The late answers (the poll's and the stop's) change nothing more.
    fake.script("status", {Answer::of(R"({"running":false})")});
    // Lets go of the held status calls one after another until none is left. They say "running",
    // which is out of date by now and must not revive the output or raise a second dialog, while
    // fresh calls are told that the engine has stopped.
    while (fake.release("status", engine::EncodableValue(std::string(kRunning)))) {
    }
    EXPECT_TRUE(waitUntil([&] { return !errors.isEmpty(); }, 3000));
    testsupport::spin(50);
    EXPECT_FALSE(screen->state().onAir);
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(fake.count("stopLiveAsync"), 1);
}

TEST_F(LiveGoLiveTest, ClosingDuringAHeldStartStopsTheEngineWhenTheStartReturns)
{
    open();
    tipsAnswer = {true, true};
    useCustom(QStringLiteral("rtmp://127.0.0.1/app"), QStringLiteral("k-77"));
    fake.script("goLive", {Answer::held()});
    screen->state().startModePreset = false;
    // The task is kept in a local and not run to its end, because the start is to hang in the
    // engine while the test goes on. Dropping the screen below happens with this start still
    // waiting.
    auto going = goLive->toggleLive();
    ASSERT_TRUE(waitUntil([&] { return fake.heldCount() == 1; }, 3000));
    fake.clear();
    screen.reset();
    EXPECT_TRUE(waitUntil([&] { return fake.count("stopLiveAsync") >= 1; }, 3000));   // at the close
    const int atClose = fake.count("stopLiveAsync");
    // The engine reports a successful start to a studio that is already closed. The stop sent at
    // the close came too early to cover it, so one more has to follow, or the stream would go on
    // with no window to end it from.
    fake.release("goLive", engine::EncodableValue(true));
    EXPECT_TRUE(waitUntil([&] { return fake.count("stopLiveAsync") > atClose; }, 3000));   // and after the start
}

namespace {

// A question of the start that the user answers only once `answered` is set.
QCoro::Task<void> goLiveAnswerHeldUntil(bool& asked, const bool& answered)
{
    // Telling the test that the question is open has to come before the first wait, since the test
    // presses Stop on that signal. Both arguments are references to locals of the calling loop;
    // each row waits for the flow to end before it leaves them, so the coroutine does not outlive
    // them.
    asked = true;
    while (!answered)
        co_await QCoro::sleepFor(std::chrono::milliseconds(10));
}

} // namespace

// A Stop pressed at any step of a start is never lost: the desk shows "stopping" from
// the press on; a start still asking its questions is given up, one that reached the
// engine goes on air and is stopped as soon as it settled.
TEST_F(LiveGoLiveTest, StopPressedAtEachStepOfAStartStopsTheOutput)
{
    struct Row {
        const char* step;
        bool record;
        const char* heldCall;   // an engine call held until the press, else a question
        // True also for the two steps that come before the engine start of a recording. A stop
        // pressed while the clips are paused or rewound does not cut the start short: goLive is
        // still sent once and then answered by one stop.
        bool reachesEngine;
    } rows[] = {
        {"the destination question", false, nullptr, false},
        {"the start tips", false, nullptr, false},
        {"the engine start of a stream", false, "goLive", true},
        {"the monitor sent after the stream started", false, "setMonitorAudio", true},
        {"the clips paused for a recording", true, "setWindowPaused", true},
        {"the clips rewound for a recording", true, "seekWindow", true},
        {"the engine start of a recording", true, "goLive", true},
        {"the recording armed", true, "armRecording", true},
    };
    open();
    useCustom(QStringLiteral("rtmp://127.0.0.1/app"), QStringLiteral("k-88"));
    ASSERT_NE(screen->desk(), nullptr);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.step);
        const bool asksDestination = !row.heldCall && !row.record && row.step == std::string("the destination question");
        const bool asksTips = !row.heldCall && !asksDestination;
        bool questionAsked = false;
        bool answered = false;
        // Installed again for each row, because the closure refers to that row's flags. Only the
        // question under test is held open; the other one answers at once, so the start gets as
        // far as the step that is meant.
        goLive->confirmDestination = [&, asksDestination]() -> QCoro::Task<bool> {
            if (asksDestination) {
                auto waiting = goLiveAnswerHeldUntil(questionAsked, answered);
                co_await waiting;
            }
            co_return true;
        };
        goLive->startTipsDialog = [&, asksTips](QWidget*, bool) -> QCoro::Task<std::pair<bool, bool>> {
            if (asksTips) {
                auto waiting = goLiveAnswerHeldUntil(questionAsked, answered);
                co_await waiting;
            }
            co_return std::pair<bool, bool>{true, false};
        };
        ASSERT_TRUE(waitUntil([&] { return !goLive->busy(); }, 3000));
        fake.clear();
        logged.clear();
        if (row.heldCall)
            fake.script(row.heldCall, {Answer::held(), Answer::of(true)});
        screen->state().previewOn = true;
        // The same entry the desk's button uses. Without a stop in between, a second call during a
        // start is taken as a press of Stop, which is what the two calls below depend on.
        screen->desk()->zqStart(row.record);
        ASSERT_TRUE(goLive->run().toggling) << "the press started nothing";
        // The press must fall into exactly this step, so the test waits until the engine holds the
        // call or the question is open. A fixed delay could hit the step before or after.
        ASSERT_TRUE(waitUntil([&] { return row.heldCall ? fake.heldCount() == 1 : questionAsked; }, 3000));

        // Stop, twice: the button's press as the desk hands it on.
        screen->desk()->zqStart(row.record);
        screen->desk()->zqStart(row.record);
        EXPECT_EQ(screen->desk()->outputPhase(), QStringLiteral("stopping"));
        EXPECT_TRUE(goLive->busy());
        // The step is allowed to finish only after both presses. A pending stop is therefore shown
        // as "stopping" while the start is still hanging, and takes effect when the start moves
        // on.
        if (row.heldCall)
            fake.release(row.heldCall, engine::EncodableValue(true));
        answered = true;

        ASSERT_TRUE(waitUntil([&] { return !goLive->busy(); }, 5000)) << goLive->pillLabel().toStdString();
        EXPECT_FALSE(screen->state().onAir);
        EXPECT_FALSE(goLive->polling());
        EXPECT_EQ(fake.count("goLive"), row.reachesEngine ? 1 : 0);
        // Two presses of Stop make one stop call and, further down, one log line. A start that was
        // given up during its questions sends neither goLive nor a stop.
        EXPECT_EQ(fake.count("stopLiveAsync"), row.reachesEngine ? 1 : 0);
        EXPECT_EQ(logged.filter(QStringLiteral("stop pressed while the start settles")).size(), 1)
            << logged.join(QLatin1Char('\n')).toStdString();
        if (!row.reachesEngine) {
            EXPECT_EQ(logged.filter(QStringLiteral("start given up")).size(), 1);
        }
        // Puts back an answer that comes at once, so the held one does not hang the following
        // rows, which pass through the same calls on their way to their own step.
        if (row.heldCall)
            fake.script(row.heldCall, {Answer::of(true)});
        // A stop brings the preview back in studio mode; the next row starts from a picture.
        waitUntil([&] { return !goLive->busy() && !screen->state().starting; }, 3000);
    }
}

// ---- Stopping and saving a recording ----

TEST(LiveSaveProgressTable, StopPhasesRepackAndMoveMapOntoOneBar)
{
    // The bar has three parts: the four stop phases fill the first half in steps of an eighth, the
    // repack the third quarter and the move the last quarter. Phase 3, for example, gives 3 / 8 =
    // 0.375.
    struct Row {
        int phase;
        const char* message;
        std::optional<double> fraction;
    } rows[] = {{1, "Stopping the sound\u2026", 0.125}, {2, "Releasing the camera\u2026", 0.25},
                {3, "Stopping the picture\u2026", 0.375}, {4, "Finishing the file\u2026", 0.5}};
    LiveSaveProgress progress;
    EXPECT_EQ(progress.value().message, LiveSaveProgress::kFinishing);
    EXPECT_FALSE(progress.value().fraction);
    for (const Row& r : rows) {
        progress.stopPhase(r.phase);
        EXPECT_EQ(progress.value(), (LiveSaveProgress::Value{QString::fromUtf8(r.message), r.fraction})) << r.phase;
    }
    // A phase outside 1 to 4 leaves the bar where it was, here at 0.5, so an unknown number from
    // the engine cannot throw it back.
    for (int other : {0, 5, -1}) {
        progress.stopPhase(other);
        EXPECT_EQ(progress.value().fraction, 0.5) << other;
    }
    // Half of the repack is 0.5 + 0.5 * 0.25 = 0.625, and half of the move below is 0.75 + 0.5 *
    // 0.25 = 0.875.
    progress.repack(0.5);
    EXPECT_EQ(progress.value(), (LiveSaveProgress::Value{LiveSaveProgress::kFinishing, 0.625}));
    progress.move(0.5);
    EXPECT_EQ(progress.value(), (LiveSaveProgress::Value{LiveSaveProgress::kSaving, 0.875}));
    // 87.5 is rounded up to 88, and a fraction over 1 is held at 100.
    EXPECT_EQ(LiveSaveProgress::percentText(0.875), QStringLiteral("88%"));
    EXPECT_EQ(LiveSaveProgress::percentText(1.7), QStringLiteral("100%"));
}

// A whole-MiB room test against 1024 MB free on another file system; on the recording's
// own file system the move is always tried.
TEST(LiveSaveRoom, WholeMegabytesAgainstTheFreeSpace)
{
    testsupport::IsolatedHome home;
    // A directory in shared memory, so that it lies on another file system than the isolated home
    // with the recording. The rule differs between the two cases, and the test needs both.
    QTemporaryDir shm(QStringLiteral("/dev/shm/room_XXXXXX"));
    ASSERT_TRUE(shm.isValid());
    StorageGuard::setFreeSpaceFunctionForTesting([](const QString&) { return qint64(1024); });
    const qint64 mib = 1024 * 1024;
    const QString source = home.path("rec.mp4");
    // One byte short of 874 MiB counts as 873 whole MiB and still fits. The full 874 leave exactly
    // 150 of the 1024 MB and are refused, so the reserve has to be exceeded and not just met.
    EXPECT_TRUE(run(StorageGuard::roomToSave(shm.path(), 873 * mib + mib - 1, source)));
    EXPECT_FALSE(run(StorageGuard::roomToSave(shm.path(), 874 * mib, source)));
    // 5000 MiB would never fit into 1024 MB free. It is allowed because a move inside one file
    // system only renames the file and takes no extra room.
    EXPECT_TRUE(run(StorageGuard::roomToSave(home.path("saves"), 5000 * mib, source)));
    StorageGuard::setFreeSpaceFunctionForTesting({});
}

// Adds real files to the fake engine: the start puts a playable fragmented recording at the path
// it is given, the repack runs ffmpeg on it, and the stop goes through its phases on the virtual
// clock. The tests can then check the saved file itself and not only the calls.
class LiveRecordingSaveTest : public LiveGoLiveTest {
protected:
    // A fragmented recording, as the engine writes it: the index first, fragments after.
    // Made once for the suite; every case reads its own copy.
    static void SetUpTestSuite()
    {
        made = std::make_unique<QTemporaryDir>();
        madeFixture = made->filePath(QStringLiteral("fixture.part.mp4"));
        // With these flags the index is written at the front and the media follows in fragments,
        // so a file cut off at the end can still be read up to the cut. If ffmpeg fails the path
        // is emptied, and SetUp reports it for each test.
        if (!testsupport::ffmpeg({"-f", "lavfi", "-i", "testsrc=size=320x180:rate=25", "-f", "lavfi", "-i",
                                  "sine=frequency=440", "-t", "4", "-c:v", "libx264", "-preset", "ultrafast", "-c:a",
                                  "aac", "-movflags", "frag_keyframe+empty_moov+default_base_moof", madeFixture}))
            madeFixture.clear();
    }
    static void TearDownTestSuite() { made.reset(); }

    void SetUp() override
    {
        LiveGoLiveTest::SetUp();
        fixture = home.path("fixture.part.mp4");
        ASSERT_FALSE(madeFixture.isEmpty()) << "ffmpeg made no recording";
        ASSERT_TRUE(QFile::copy(madeFixture, fixture));
        // Stands for the engine writing the recording. A stream start has an empty recordPath and
        // leaves no file. The file is complete from the start, so the length of a recording in
        // these tests has nothing to do with the clock.
        fake.onCall("goLive", [this](const engine::EncodableValue& args) {
            const QString part = QString::fromStdString(testsupport::argText(args, "recordPath"));
            if (!part.isEmpty())
                QFile::copy(fixture, part);
        });
        fake.onCall("remuxRecording", [this](const engine::EncodableValue& args) {
            const QString src = QString::fromStdString(testsupport::argText(args, "src"));
            const QString dst = QString::fromStdString(testsupport::argText(args, "dst"));
            // A size above 0 replaces the repack by an empty file stretched to that size, which
            // lets a test have a recording of many megabytes without encoding one. At 0 ffmpeg
            // copies the streams into a plain MP4; the format is named because it is not left to
            // the file name.
            if (remuxBytes > 0) {
                QFile f(dst);
                if (f.open(QIODevice::WriteOnly))
                    f.resize(remuxBytes);
                return;
            }
            testsupport::ffmpeg({"-i", src, "-c", "copy", "-f", "mp4", dst});
        });
        fake.script("remuxStatus", {Answer::of(engine::EncodableValue(testsupport::encodableMap(
                                       {{"running", false}, {"progress", 1.0}})))});
    }
    // The engine's status through a stop, told to every caller alike: `live` until the
    // stop is asked, then four phases of `kStopPhaseMs` each on the poll clock, then
    // finished (well or not). Any other poller of the status (a shape probe, a stop loop
    // of a studio closed before) sees the same phase and takes nothing from the stop's.
    void scriptStop(bool recordingOk, const char* live = kRunning)
    {
        // Shared by the two functions below: the stop call writes the time, the status answer
        // reads it. Calling scriptStop() again makes a new one, so the next recording is running
        // until its own stop.
        auto stopAskedAt = std::make_shared<std::optional<std::int64_t>>();
        fake.onCall("stopLiveAsync", [this, stopAskedAt](const engine::EncodableValue&) {
            // Only the first stop call sets the time. Other callers may ask for a stop as well,
            // and a later one would otherwise throw the phases back to 1.
            if (!*stopAskedAt)
                *stopAskedAt = clock.nowMs;
        });
        // The pointer `live` is kept and read at each later status call, so it has to point to
        // text that lasts as long as the test; the callers pass string constants.
        fake.answerFrom("status", [this, stopAskedAt, recordingOk, live] {
            if (!*stopAskedAt)
                return Answer::of(std::string(live));
            // The phase follows from the time alone: 0 to 1499 ms after the stop give 1, 1500 ms
            // give 2, and from 6000 ms on the result is 5, which is answered as finished. Asking
            // twice at the same time gives the same answer.
            const std::int64_t phase = 1 + (clock.nowMs - **stopAskedAt) / kStopPhaseMs;
            if (phase > 4)
                return Answer::of(Json{{"stopping", false}, {"recordingOk", recordingOk}}.dump());
            return Answer::of(Json{{"stopping", true}, {"stopPhase", phase}}.dump());
        });
    }
    // Ten of the stop's polls: other pollers moving the clock meanwhile skip no phase.
    static constexpr std::int64_t kStopPhaseMs = 1500;
    void followProgress()
    {
        // Writes down what the user could read at each change. A step that repeats is kept once,
        // so the number of polls does not matter, and a step seen without its dialog gets a suffix
        // that makes the comparison fail. The pill's texts are collected without that filter.
        QObject::connect(goLive, &LiveGoLive::changed, [this] {
            if (const LiveSaveProgress* p = goLive->saveProgress()) {
                const auto* dialog = screen->window()->findChild<SaveProgressDialog*>();
                const QString seen = p->value().message + QLatin1Char(' ') +
                                     (p->value().fraction ? LiveSaveProgress::percentText(*p->value().fraction)
                                                          : QStringLiteral("-")) +
                                     (dialog && dialog->isVisibleTo(screen->window()) ? QString() : QStringLiteral(" (no dialog)"));
                if (steps.isEmpty() || steps.back() != seen)
                    steps << seen;
                pills << goLive->pillLabel();
            }
        });
    }
    QString recordDirFile(const QString& name) const { return LiveRecordingFiles::recordDir() + "/" + name; }

    // Static, because the suite makes the recording once and the tests copy it. The directory
    // deletes itself and the fixture with it when the suite is torn down.
    static inline std::unique_ptr<QTemporaryDir> made;
    static inline QString madeFixture;
    QString fixture;
    // In bytes; 0 selects the real repack.
    qint64 remuxBytes = 0;
    QStringList steps;
    QStringList pills;
};

// Runs the whole way from start to saved file twice, into a folder on the same file system and
// into one on another, where the file has to be copied. The steps shown to the user have to be the
// same in both.
TEST_F(LiveRecordingSaveTest, AStopShowsItsStepsAndSavesAPlayableFileBesideTheUsersOwn)
{
    QTemporaryDir shm(QStringLiteral("/dev/shm/saves_XXXXXX"));
    ASSERT_TRUE(shm.isValid());
    open();
    tipsAnswer = {true, true};
    struct Row {
        const char* label;
        QString folder;
    } rows[] = {{"same file system", home.path("Saved recordings")}, {"a tmpfs: the copy", shm.path() + "/Live"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.label);
        steps.clear();
        pills.clear();
        savedShown.clear();
        run(SettingsService::setExportPath(r.folder));
        // The row before left the status answering from its finished stop. Without this line the
        // second start would be told that nothing is running.
        fake.script("status", {Answer::of(kRunning)});
        press(true);
        ASSERT_TRUE(screen->state().onAir);
        const QString final = goLive->run().recordingPath.value_or(QString());
        ASSERT_TRUE(QFileInfo::exists(LiveRecordingFiles::partPathFor(final)));
        // The user's own file of the recording's name stays theirs.
        QDir().mkpath(r.folder);
        const QString name = QFileInfo(final).fileName();
        // Takes the name the recording would get. The save then has to choose "live_... (2).mp4"
        // and leave these four bytes alone, which both ends of the row check.
        ASSERT_TRUE(testsupport::writeFile(r.folder + "/" + name, "mine"));
        followProgress();
        scriptStop(true);
        // The stop loops of studios closed just before poll the same engine meanwhile.
        std::vector<QCoro::Task<bool>> closedStudiosStops;
        // These tasks begin at once, before the stop under test, and poll the same status on the
        // same clock. As the phases depend on time and not on the number of calls, they cannot
        // take a phase away from the stop whose steps are compared.
        for (int i = 0; i < 3; ++i)
            closedStudiosStops.push_back(LiveStreamService::stopLive());
        run(goLive->toggleLive());
        for (auto& stop : closedStudiosStops)
            EXPECT_TRUE(run(std::move(stop)));

        // The percentages are the fractions of the bar, rounded: 0.125 is 13 %, 0.375 is 38 %. The
        // move begins at 75 % and ends at 100 %, and the last entry is the "Saved" state.
        const QStringList expected{"Stopping the sound\u2026 13%", "Releasing the camera\u2026 25%",
                                   "Stopping the picture\u2026 38%", "Finishing the file\u2026 50%",
                                   "Saving to your files\u2026 75%", "Saving to your files\u2026 100%", "Saved 100%"};
        QStringList seen = steps;
        // Drops the entries that begin with this text before comparing. "Finishing the file" is a
        // different text, the fourth stop phase, and stays in the list.
        seen.removeIf([](const QString& s) { return s.startsWith(QStringLiteral("Finishing the recording")); });
        EXPECT_EQ(seen, expected) << steps.join(" | ").toStdString();
        EXPECT_TRUE(pills.contains(QStringLiteral("saving 25%"))) << pills.join(" | ").toStdString();
        const QString saved = r.folder + "/" + QFileInfo(final).completeBaseName() + " (2).mp4";
        EXPECT_EQ(savedShown, QStringList{saved});
        EXPECT_EQ(testsupport::readFile(r.folder + "/" + name), QByteArray("mine"));
        EXPECT_EQ(testsupport::ffprobe({"-select_streams", "v:0", "-show_entries", "stream=codec_name", "-of",
                                        "csv=p=0", saved}),
                  QStringLiteral("h264"));
        // Hidden files are listed too, because a copy under way carries ".copying" in its name and
        // must not be left behind in the user's folder.
        EXPECT_TRUE(QDir(r.folder).entryList(QDir::Hidden | QDir::Files).filter(".copying").isEmpty());
        EXPECT_TRUE(run(LiveRecordingFiles::unsaved()).isEmpty());
        const Json index = run(LiveRecordingFiles::saved());
        ASSERT_FALSE(index.empty());
        // The newest recording stands first in the index, so entry 0 is this row's file in the
        // second pass as well.
        EXPECT_EQ(index[0]["path"], saved.toStdString());
        EXPECT_EQ(goLive->run().statusText, QStringLiteral("Ready"));
        EXPECT_EQ(goLive->saveProgress(), nullptr);
        EXPECT_TRUE(waitUntil([&] { return goLive->pillLabel() == QStringLiteral("rec / live"); }, 3000));
        EXPECT_TRUE(waitUntil([&] { return screen->window()->findChild<SaveProgressDialog*>() == nullptr; }, 2000));
        // Takes the collecting function off again. It was connected without a receiver that could
        // end it, and the second row connects another one, so the steps would be written down
        // twice over.
        QObject::disconnect(goLive, &LiveGoLive::changed, nullptr, nullptr);
    }
}

// Two ways a save can fail, at different points. After a bad finish the part file is left as it
// was, without a repack, and marked as not finished. With too little room the repack has already
// been made, and the finished file stays in the app under its final name.
TEST_F(LiveRecordingSaveTest, ABadFinishOrNoRoomKeepsTheRecordingInTheApp)
{
    QTemporaryDir shm(QStringLiteral("/dev/shm/saves_XXXXXX"));
    ASSERT_TRUE(shm.isValid());
    open();
    tipsAnswer = {true, true};
    run(SettingsService::setExportPath(shm.path()));
    // The engine reports a bad finish: the part file stays for the next opening.
    press(true);
    ASSERT_TRUE(screen->state().onAir);
    const QString first = goLive->run().recordingPath.value_or(QString());
    scriptStop(false);
    run(goLive->toggleLive());
    EXPECT_EQ(toasts.back(), QStringLiteral("Recording couldn't be saved. Please try again."));
    EXPECT_TRUE(QFileInfo::exists(LiveRecordingFiles::partPathFor(first)));
    EXPECT_FALSE(QFileInfo::exists(first));
    // The index says it is not finished (and no copy of it is "saved").
    const Json index = run(LiveRecordingFiles::saved());
    ASSERT_EQ(index.size(), 1u) << index.dump();
    EXPECT_EQ(index[0]["path"], first.toStdString());
    EXPECT_EQ(index[0]["where"], "app");
    EXPECT_EQ(index[0]["finished"], false);
    EXPECT_EQ(index[0]["reason"], "not finished");
    EXPECT_EQ(fake.count("remuxRecording"), 0);
    EXPECT_TRUE(savedShown.isEmpty());

    // 874 MiB against 1024 MB free on the save folder's drive: nothing is moved.
    fake.script("status", {Answer::of(kRunning)});
    press(true);
    ASSERT_TRUE(screen->state().onAir);
    const QString second = goLive->run().recordingPath.value_or(QString());
    remuxBytes = 874ll * 1024 * 1024;
    // Set only after the recording has started, so the check before the start still saw the large
    // default. 874 of 1024 is the first size that LiveSaveRoom shows to be refused.
    freeMb = 1024;
    scriptStop(true);
    run(goLive->toggleLive());
    EXPECT_EQ(toasts.back(), QStringLiteral("Not enough space in your save folder. The recording is kept in the app and "
                                            "will be offered again \u2014 free up space, or change the save folder in "
                                            "settings."));
    // The repacked file is still in the record folder at its full size, and the save folder holds
    // nothing, not even a hidden partial copy. The large file is removed at the end of the test.
    EXPECT_EQ(QFileInfo(second).size(), remuxBytes);
    EXPECT_TRUE(QDir(shm.path()).isEmpty(QDir::Files | QDir::Hidden));
    EXPECT_TRUE(savedShown.isEmpty());
    QFile::remove(second);
}

TEST_F(LiveRecordingSaveTest, AStalledRecordingIsSavedThenToldWhyWithItsLog)
{
    open();
    tipsAnswer = {true, true};
    run(SettingsService::setExportPath(home.path("saves")));
    press(true);
    ASSERT_TRUE(screen->state().onAir);
    // A stalled encoder until the stop, then the engine's stop.
    scriptStop(true, R"({"running":true,"uptimeSec":9,"fps":0})");
    // One period at a time, waiting until the stall count has followed, so a late answer cannot
    // merge two periods. The first seven polls leave the recording on air; the eighth stops it,
    // after which the count is no longer compared.
    for (int i = 1; i <= 8; ++i) {
        clock.advance(LiveGoLive::kPollMs);
        ASSERT_TRUE(waitUntil([&] { return goLive->run().stallCount == i || !goLive->polling(); }, 2000)) << i;
        if (i < 8) {
            EXPECT_TRUE(screen->state().onAir);
        }
    }
    // The second entry is the reason, and its place in the list is the point: the recording is
    // saved and shown first, and only then is the user told why it stopped.
    ASSERT_TRUE(waitUntil([&] { return errors.size() >= 2; }, 5000)) << errors.join(" / ").toStdString();
    ASSERT_EQ(errors.size(), 2);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Recording saved | ") + home.path("saves"))) << errors[0].toStdString();
    EXPECT_TRUE(errors[1].startsWith(QStringLiteral("Recording stopped | "))) << errors[1].toStdString();
    EXPECT_GT(errors[1].size(), QStringLiteral("Recording stopped | ").size());
    EXPECT_FALSE(screen->state().onAir);
    // The reason is used up by the dialog. Left in place, it would be told again after the next,
    // ordinary stop.
    EXPECT_FALSE(goLive->run().stopReason);
}

// A stop asked while the studio stays busy is retried every 500 ms and given up, with a
// log line, after 40 tries: the busy step is itself a start or stop under way.
TEST_F(LiveRecordingSaveTest, AStopRequestWaitsForTheBusyStepAndGivesUpAfterFortyTries)
{
    open();
    tipsAnswer = {true, true};
    press(true);
    ASSERT_TRUE(screen->state().onAir);
    // The flag is set by hand and nothing will clear it, which plays a studio that stays busy for
    // longer than the request is willing to wait.
    screen->state().busy = true;
    clock.waits.clear();
    goLive->requestRecordingStop(LiveGoLive::kStorageFullMessage, QStringLiteral("storage guard: test"));
    EXPECT_TRUE(waitUntil([&] { return !goLive->run().stopRequested; }, 3000));
    // The waits are read from the virtual clock's record. The first try is made without a wait, so
    // 40 tries have 39 pauses between them.
    EXPECT_EQ(std::count(clock.waits.begin(), clock.waits.end(), LiveGoLive::kStopRetryMs), LiveGoLive::kStopTries - 1);
    EXPECT_TRUE(logged.contains(QStringLiteral("recording stop gave up after 40 tries: the studio stayed busy")))
        << logged.join(" / ").toStdString();
    EXPECT_TRUE(screen->state().onAir);
    // Once the studio is free a request stops and saves, and the reason follows the save.
    screen->state().busy = false;
    scriptStop(true);
    run(SettingsService::setExportPath(home.path("saves")));
    // The first request was given up for good, so nothing is left over from it and this one has to
    // be asked anew. It finds the studio free and goes through the normal stop and save.
    goLive->requestRecordingStop(LiveGoLive::kStorageFullMessage, QStringLiteral("storage guard: test"));
    ASSERT_TRUE(waitUntil([&] { return errors.size() >= 2; }, 5000)) << errors.join(" / ").toStdString();
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Recording saved | ")));
    EXPECT_EQ(errors[1], QStringLiteral("Recording stopped | storage guard: test"));
}

// The same stop is made twice and only the desk's studio mode differs. The log is cleared before
// the stop, so a startPreview counted afterwards belongs to it and not to the start.
TEST_F(LiveRecordingSaveTest, OnlyStudioModeBringsThePreviewBackAfterTheStop)
{
    open();
    tipsAnswer = {true, true};
    run(SettingsService::setExportPath(home.path("saves")));
    for (bool studio : {false, true}) {
        SCOPED_TRACE(studio ? "studio mode" : "not in studio mode");
        screen->state().desk.studioMode = studio;
        screen->state().previewOn = true;
        useCustom(QStringLiteral("rtmp://127.0.0.1/app"), QStringLiteral("k-1"));
        fake.script("status", {Answer::of(kRunning)});
        press(false);
        ASSERT_TRUE(screen->state().onAir);
        fake.clear();
        clock.waits.clear();
        scriptStop(true);
        run(goLive->toggleLive());
        EXPECT_FALSE(screen->state().onAir);
        if (studio) {
            EXPECT_TRUE(waitUntil([&] { return fake.count("startPreview") == 1; }, 3000));
            // The preview does not come back straight away but after the studio's own start delay,
            // which has to appear among the waits of the virtual clock.
            EXPECT_NE(std::find(clock.waits.begin(), clock.waits.end(), LiveStreamScreen::kAutoStartMs),
                      clock.waits.end());
        } else {
            // Something that must not happen cannot be waited for, so the event loop gets 50 ms in
            // which an unwanted preview start would show up.
            testsupport::spin(50);
            EXPECT_EQ(fake.count("startPreview"), 0);
            EXPECT_FALSE(screen->state().previewOn);
        }
        EXPECT_EQ(goLive->run().statusText, QStringLiteral("Ready"));
    }
}

// ---- Recordings left in the app ----

TEST(LiveRecoveryTexts, DamagedAndSummaryToasts)
{
    using R = LiveRecordingRecovery;
    // One recording and several have sentences of their own and not a number put into one pattern;
    // the summary below has the same two forms.
    EXPECT_EQ(R::damagedToast(1), QStringLiteral("A damaged recording that could not be played was removed."));
    EXPECT_EQ(R::damagedToast(2), QStringLiteral("2 damaged recordings that could not be played were removed."));
    const QString space = QStringLiteral("Not enough space in your save folder \u2014 free up space, or change the "
                                         "save folder in settings.");
    // When everything was saved the note plays no part. When something is left, the note tells
    // why, and without a note the general sentence about offering the rest again takes its place.
    struct Row {
        int saved, total;
        QString note;
        QString toast;
    } rows[] = {{1, 1, {}, QStringLiteral("Recording saved to your files.")},
                {3, 3, {}, QStringLiteral("3 recordings saved to your files.")},
                {2, 3, space, QStringLiteral("2 of 3 recordings saved. ") + space},
                {0, 2, {}, QStringLiteral("0 of 2 recordings saved. The rest will be offered again.")}};
    for (const Row& r : rows)
        EXPECT_EQ(R::summaryToast(r.saved, r.total, r.note), r.toast);
}

// Puts six files into the record folder that lie on either side of each limit: part files of 16384
// and 16385 bytes, finished files of 4096 and 4097, one cut recording and one whole one. Three end
// as damaged, three are offered, and two of those are saved.
TEST_F(LiveRecordingSaveTest, RecordingsLeftInTheAppAreRepairedOfferedAndSaved)
{
    open();
    auto* recovery = LiveRecordingRecovery::of(screen.get());
    ASSERT_NE(recovery, nullptr);
    QList<int> offered;
    // Set after the studio has opened and before the files are written, so the opening itself
    // found nothing to offer and the only offer is the one the test asks for.
    recovery->offerDialog = [&](QWidget*, int count) -> QCoro::Task<bool> {
        offered << count;
        co_return true;
    };
    // Builds the smallest thing that looks like an MP4 from outside: a box whose first four bytes
    // hold its own length, high byte first, followed by the type "moov" and zeros. So the
    // 4096-byte file is dropped for its size and not for its form.
    auto boxFile = [](qint64 size) {
        QByteArray bytes(int(size), '\0');
        qToBigEndian<quint32>(quint32(size), bytes.data());
        bytes.replace(4, 4, "moov");
        return bytes;
    };
    // Cut at 55 %: the fragments before the cut still play once repacked.
    QByteArray cut = testsupport::readFile(fixture);
    cut.truncate(cut.size() * 55 / 100);
    // The cut recording has to stay above the size up to which a part file counts as empty, or it
    // would be removed without a repack and the test would prove nothing about cut files.
    ASSERT_GT(cut.size(), 16385);
    ASSERT_TRUE(testsupport::writeFile(recordDirFile("live_1.part.mp4"), QByteArray(16384, 'e')));
    ASSERT_TRUE(testsupport::writeFile(recordDirFile("live_2.part.mp4"), QByteArray(16385, 'g')));
    ASSERT_TRUE(testsupport::writeFile(recordDirFile("live_3.mp4"), boxFile(4096)));
    ASSERT_TRUE(testsupport::writeFile(recordDirFile("live_4.mp4"), boxFile(4097)));
    ASSERT_TRUE(testsupport::writeFile(recordDirFile("live_5.part.mp4"), cut));
    ASSERT_TRUE(QFile::copy(fixture, home.path("whole.mp4")));
    ASSERT_TRUE(testsupport::ffmpeg({"-i", home.path("whole.mp4"), "-c", "copy", recordDirFile("live_6.mp4")}));
    QTemporaryDir shm(QStringLiteral("/dev/shm/offer_XXXXXX"));
    ASSERT_TRUE(shm.isValid());
    run(SettingsService::setExportPath(shm.path()));
    // The second recording finds no room.
    int rooms = 0;
    // Counts the questions about free space, one for each recording to be saved, in the order of
    // the names: live_4, live_5, live_6. The second one is told 150 MB and finds no room, and
    // live_6 after it shows that the saving goes on.
    StorageGuard::setFreeSpaceFunctionForTesting([&](const QString&) { return ++rooms == 2 ? qint64(150) : qint64(64 * 1024); });
    fake.clear();
    run(recovery->offerUnsavedRecordings());

    // Both part files over the empty size went to the repack; the 16385-byte one is no
    // MP4 and goes with the damaged.
    EXPECT_EQ(fake.count("remuxRecording"), 2);
    EXPECT_EQ(toasts.value(0), QStringLiteral("3 damaged recordings that could not be played were removed."));
    EXPECT_EQ(offered, QList<int>{3});
    EXPECT_EQ(toasts.value(1), QStringLiteral("2 of 3 recordings saved. Not enough space in your save folder \u2014 "
                                              "free up space, or change the save folder in settings."));
    EXPECT_EQ(QDir(shm.path()).entryList(QDir::Files), (QStringList{"live_4.mp4", "live_6.mp4"}));
    // The one without room stays and is offered again at the next opening.
    EXPECT_EQ(run(LiveRecordingFiles::unsaved()), QStringList{recordDirFile("live_5.mp4")});
    EXPECT_EQ(testsupport::ffprobe({"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0",
                                    recordDirFile("live_5.mp4")}).toDouble() > 1.0, true);
    // live_2.mp4 is in the list although it was not written here: it is where the repack of live_2
    // would have gone, and a failed repack must leave nothing there.
    for (const char* gone : {"live_1.part.mp4", "live_2.part.mp4", "live_2.mp4", "live_3.mp4"})
        EXPECT_FALSE(QFileInfo::exists(recordDirFile(QString::fromLatin1(gone)))) << gone;
    // The function refers to the local counter and has to be removed before that goes out of
    // scope.
    StorageGuard::setFreeSpaceFunctionForTesting({});
}

// A recorder killed mid-recording (SIGKILL, as a crash): a child process writes a
// fragmented recording into the record folder as the engine does and is killed by its
// pid; the next opening of the studio offers the file and "Save now" saves one that
// plays through.
TEST_F(LiveRecordingSaveTest, ARecordingCutByAKilledRecorderIsOfferedAtTheNextOpeningAndPlays)
{
    const QString part = LiveRecordingFiles::recordDir() + "/live_1700000000000.part.mp4";
    testsupport::SpawnedProcess recorder;
    // Fragments come at eight times the pace of a live recorder: the cut is the same, sooner.
    ASSERT_TRUE(recorder.start({"ffmpeg", "-hide_banner", "-loglevel", "error", "-readrate", "8", "-f", "lavfi", "-i",
                                "testsrc=size=320x180:rate=25", "-f", "lavfi", "-i", "sine=frequency=440", "-c:v",
                                "libx264", "-preset", "ultrafast", "-g", "25", "-c:a", "aac", "-movflags",
                                "frag_keyframe+empty_moov+default_base_moof", part.toStdString()}));
    // Killed once a few seconds of fragments are on disk.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(part).size() > 120 * 1024; }, 20000)) << QFileInfo(part).size();
    recorder.kill();
    const QString saves = home.path("Saved recordings");
    // The save folder has to be set before the screen is made, because the recovery runs by itself
    // during the opening.
    run(SettingsService::setExportPath(saves));

    LiveScene::Windows windows;
    SceneBook book;
    book.landscape = LiveScenes({LiveScene(QStringLiteral("a"), QStringLiteral("Studio"), SceneLayout::full, windows)}, 0);
    book.portrait = LiveScenes({LiveScene(QStringLiteral("p"), QStringLiteral("Upright"))}, 0);
    project = run(LiveProjectService::create(QStringLiteral("Morning"), book.encode()));
    // The studio is opened here without the fixture's open(), which would only hand back the
    // screen after waiting for the opening. The toast connection and the offer's answer have to be
    // in place before the event loop runs and the recovery asks.
    screen = std::make_unique<LiveStreamScreen>(project.id, nullptr, StudioHooks{});
    QObject::connect(screen.get(), &LiveStreamScreen::toasted, [this](const QString& t) { toasts << t; });
    QList<int> offered;
    LiveRecordingRecovery::of(screen.get())->offerDialog = [&](QWidget*, int count) -> QCoro::Task<bool> {
        offered << count;
        co_return true;
    };
    ASSERT_TRUE(waitUntil([&] { return toasts.contains(QStringLiteral("Recording saved to your files.")); }, 20000))
        << toasts.join(" / ").toStdString();
    EXPECT_EQ(offered, QList<int>{1});
    const QString saved = saves + "/live_1700000000000.mp4";
    ASSERT_TRUE(QFileInfo(saved).isFile());
    // Decodes the saved file from beginning to end and throws the pictures away. The duration
    // check after it makes sure that there was more than a second to decode.
    EXPECT_TRUE(testsupport::SpawnedProcess::run(
        {"ffmpeg", "-v", "error", "-i", saved.toStdString(), "-f", "null", "-"}, 30000));
    EXPECT_GT(testsupport::ffprobe({"-show_entries", "format=duration", "-of", "csv=p=0", saved}).toDouble(), 1.0);
    EXPECT_TRUE(run(LiveRecordingFiles::unsaved()).isEmpty());
}

// ---- The pill ----

TEST_F(LiveGoLiveTest, ThePillStartsOnlyWhenNotBusy)
{
    open();
    int asked = 0;
    // An empty answer means that the question was dismissed, so the start ends there and the count
    // of questions is the only trace of a press.
    goLive->askStartModeDialog = [&](QWidget*) -> QCoro::Task<std::optional<bool>> {
        ++asked;
        co_return std::nullopt;
    };
    ASSERT_TRUE(waitUntil([&] { return !goLive->busy(); }, 3000));
    GoLivePill pill(goLive);
    pill.resize(pill.sizeHint());
    EXPECT_EQ(pill.label(), QStringLiteral("rec / live"));
    QTest::mouseClick(&pill, Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return asked == 1; }, 2000));
    // Busy: drawn dimmed, the press does nothing.
    goLive->run().toggling = true;
    goLive->run().pillPhase = QStringLiteral("connecting");
    auto* progress = new LiveSaveProgress(goLive);
    goLive->run().saveProgress = progress;
    // The pill joins the phase and the percentage of the save, and 0.623 is shown as 62 %. Without
    // a save in progress the phase would stand alone.
    progress->set(LiveSaveProgress::kSaving, 0.623);
    EXPECT_EQ(pill.label(), QStringLiteral("connecting 62%"));
    QTest::mouseClick(&pill, Qt::LeftButton);
    testsupport::spin(20);
    // Still 1 after the second click: while the state is busy, the press does not reach the
    // question.
    EXPECT_EQ(asked, 1);
    delete progress;
    goLive->run().toggling = false;
    goLive->run().pillPhase.reset();
    screen->state().onAir = true;
    EXPECT_EQ(pill.label(), QStringLiteral("stop"));
    screen->state().onAir = false;
}

// The pill in each phase and the questions and answers of starting and saving, on a
// real X server; pictures in <build>/screenshots.
class LiveGoLiveShots : public LiveRecordingSaveTest {
protected:
    void shot(QWidget* w, const char* name)
    {
        // The wait gives a dialog time to open and be painted before the picture is taken.
        testsupport::spin(120);
        EXPECT_TRUE(testsupport::saveShot(w, QStringLiteral("go_live_flow_") + QString::fromLatin1(name))) << name;
    }
    void closeTop()
    {
        // Ends the topmost dialog without an answer, as if it had been dismissed, and lets the
        // coroutine that was waiting for it run to its end. Does nothing when no dialog is open.
        if (ZqOverlay* top = ZqOverlay::topOf(screen->window()))
            top->finish(std::nullopt);
        testsupport::spin(60);
    }
};

TEST_F(LiveGoLiveShots, PillPhasesAndDialogs)
{
    if (qgetenv("QT_QPA_PLATFORM") != "xcb")
        GTEST_SKIP() << "needs the virtual X server";
    open();
    screen->resize(1100, 700);
    screen->show();
    testsupport::spin(200);

    // The pill, one row per phase.
    QWidget strip;
    strip.setStyleSheet(QStringLiteral("background:#1B1B1B;"));
    auto* row = new QHBoxLayout(&strip);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(18);
    QList<GoLivePill*> pills;
    // The five pills share one LiveGoLive and therefore show the same state at any moment. Four of
    // them are turned into still pictures one after another, and the fifth stays live for the
    // saving phase.
    for (int i = 0; i < 5; ++i) {
        pills << new GoLivePill(goLive, &strip);
        row->addWidget(pills.back());
    }
    strip.resize(900, 80);
    strip.show();
    // Puts a picture of the pill in its place in the row. Without this the pill would follow the
    // next state, and the row would show one phase five times. The pill is hidden because taking
    // it out of the layout does not take it out of the window.
    auto freeze = [&](int index) {
        QPixmap shotOf = pills[index]->grab();
        auto* still = new QLabel(&strip);
        still->setPixmap(shotOf);
        row->replaceWidget(pills[index], still);
        pills[index]->hide();
    };
    testsupport::spin(80);
    freeze(0); // idle
    screen->state().onAir = true;
    // The fields were written directly, which tells nobody. The signal is sent by hand so that the
    // pills draw the new state.
    emit goLive->changed();
    testsupport::spin(40);
    freeze(1); // live
    screen->state().onAir = false;
    goLive->run().toggling = true;
    goLive->run().pillPhase = QStringLiteral("checking storage");
    emit goLive->changed();
    testsupport::spin(40);
    freeze(2);
    goLive->run().pillPhase = QStringLiteral("connecting");
    emit goLive->changed();
    testsupport::spin(40);
    freeze(3);
    screen->state().onAir = true;
    goLive->run().pillPhase = QStringLiteral("saving");
    auto* progress = new LiveSaveProgress(goLive);
    goLive->run().saveProgress = progress;
    progress->set(LiveSaveProgress::kSaving, 0.62);
    testsupport::spin(40);
    shot(&strip, "pill_phases");
    goLive->run().toggling = false;
    goLive->run().pillPhase.reset();
    // Only ends the link between the run and the progress. The object itself goes on being used
    // for the save dialog further down.
    goLive->run().saveProgress.clear();
    screen->state().onAir = false;
    strip.hide();

    // The coroutine has already run up to its dialog when it is handed over here, so letting go of
    // the task leaves the dialog open for the picture. closeTop() answers it afterwards.
    auto fire = [](QCoro::Task<void>&& t) {
        auto started = std::move(t);
        Q_UNUSED(started);
    };
    // The window is passed as a parameter and not captured. The lambda is a temporary that is gone
    // after this statement, and a capture read by the coroutine later would be gone with it, while
    // parameters are kept in the coroutine itself.
    fire([](QWidget* at) -> QCoro::Task<void> {
        auto asking = StartDialogs::askStartMode(at);
        co_await asking;
    }(screen.get()));
    shot(screen.get(), "start_mode");
    closeTop();
    fire([](QWidget* at) -> QCoro::Task<void> {
        auto asking = StartDialogs::confirmTips(at, true);
        co_await asking;
    }(screen.get()));
    shot(screen.get(), "tips");
    if (QWidget* tips = ZqOverlay::topOf(screen->window())) {
        EXPECT_EQ(tips->findChildren<QWidget*>(QStringLiteral("mTipLine")).size(), 5) << "every tip has its icon";
        for (const QLabel* label : tips->findChildren<QLabel*>())
            EXPECT_FALSE(label->text().startsWith(QChar(0x2022))) << "a bullet instead of an icon";
    } else {
        ADD_FAILURE() << "no tips dialog";
    }
    closeTop();
    fire([](QWidget* at) -> QCoro::Task<void> {
        auto asking = StartDialogs::lowStorage(at, 12);
        co_await asking;
    }(screen.get()));
    shot(screen.get(), "low_storage");
    closeTop();
    StartDialogs::showMicBar(screen.get(), {}, {});
    shot(screen.get(), "mic_bar");
    StartDialogs::hideMicBar(screen.get());

    progress->set(QStringLiteral("Stopping the picture\u2026"), 0.375);
    // A guarded pointer, so the checks below can see whether the dialog still exists after the key
    // press and the click. 0.375 is shown as 38 %.
    QPointer<SaveProgressDialog> saving = SaveProgressDialog::open(screen.get(), progress);
    ASSERT_TRUE(saving);
    EXPECT_EQ(saving->percentText(), QStringLiteral("38%"));
    // Neither Escape nor a click beside it closes the save dialog.
    QTest::keyClick(ZqOverlay::topOf(screen->window()), Qt::Key_Escape);
    // The point (5, 5) lies in the corner of the overlay, beside the dialog.
    QTest::mouseClick(ZqOverlay::topOf(screen->window()), Qt::LeftButton, {}, QPoint(5, 5));
    testsupport::spin(40);
    EXPECT_TRUE(saving);
    shot(screen.get(), "save_dialog");
    // Without a fraction there is no percentage to show, so the dialog is pictured in its
    // open-ended form as well.
    progress->set(LiveSaveProgress::kFinishing, std::nullopt);
    shot(screen.get(), "save_dialog_open_ended");
    SaveProgressDialog::closeShown(saving);
    testsupport::spin(60);
    EXPECT_FALSE(ZqOverlay::topOf(screen->window()));

    // Opened before the first fraction, as the stop opens it: the percentage that comes
    // later is drawn whole, inside the dialog's view and with no scroll bar.
    progress->set(LiveSaveProgress::kFinishing, std::nullopt);
    QPointer<SaveProgressDialog> later = SaveProgressDialog::open(screen.get(), progress);
    ASSERT_TRUE(later);
    testsupport::spin(40);
    progress->set(LiveSaveProgress::kSaving, 0.75);
    testsupport::spin(40);
    auto* percent = later->findChild<QLabel*>(QStringLiteral("saveProgressPercent"));
    auto* area = later->findChild<QScrollArea*>();
    ASSERT_TRUE(percent && area);
    EXPECT_EQ(later->percentText(), QStringLiteral("75%"));
    EXPECT_FALSE(area->verticalScrollBar()->isVisible());
    // The label's rectangle is brought into the coordinates of the scroll area's viewport, since
    // only there can it be compared with what is visible. A dialog laid out for its size without
    // the percentage would cut the label off at the bottom.
    const QRect drawn(percent->mapTo(area->viewport(), QPoint(0, 0)), percent->size());
    EXPECT_TRUE(area->viewport()->rect().contains(drawn)) << drawn.y() << "+" << drawn.height() << " in "
                                                           << area->viewport()->height();
    shot(screen.get(), "save_dialog_percent_later");
    SaveProgressDialog::closeShown(later);
    testsupport::spin(60);

    fire(RecordingDialogs::saved(screen.get(), home.path("live_1.mp4"), {}));
    shot(screen.get(), "recording_saved");
    closeTop();
    fire([](QWidget* at) -> QCoro::Task<void> {
        auto asking = RecordingDialogs::offerUnsaved(at, 2);
        co_await asking;
    }(screen.get()));
    shot(screen.get(), "recovery");
    closeTop();
}

} // namespace

// ---- Multistream: resolving the platforms, the start, the outputs while live ----

class LiveMultistreamTest : public LiveGoLiveTest {
protected:
    Multistream& openMulti()
    {
        open();
        tipsAnswer = {true, true};
        ms = Multistream::of(screen.get());
        EXPECT_NE(ms, nullptr);
        // The studio's own dialog is kept before it is replaced, because the test on the virtual
        // screen opens the real one.
        studioNotLiveDialog = ms->notLiveDialog;
        ms->notLiveDialog = [this](QWidget*, QString title, QString message, bool retry) -> QCoro::Task<bool> {
            notLive << title;
            notLiveMessages << message;
            offeredRetry << retry;
            co_return retryAnswer;
        };
        StreamTargets& t = output->targets();
        // No account is linked and both platforms use their own key, so a stored address and key
        // are taken as they are and the backend is not asked. Tests that want an account switch
        // these four fields.
        t.ytConnected = false;
        t.ytOwnKey = true;
        t.fbConnected = false;
        t.fbOwnKey = true;
        return *ms;
    }
    void store(const QString& platform, const QString& url, const QString& key)
    {
        // The platform chosen at the moment has its address and key in the text fields as well as
        // in the stored maps. Both are written, or the fields would bring an older value for that
        // platform into the start.
        StreamTargets& t = output->targets();
        t.platformUrls.set(platform, url);
        t.platformKeys.set(platform, key);
        if (t.livePlatform == platform) {
            t.urlText = url;
            t.keyText = key;
        }
    }
    void arm(const QStringList& platforms)
    {
        PcMultistream& choice = output->multistream();
        // Does what passing the selection sheet does. The arming lasts for one start only, so a
        // test has to call this again before each start that is meant for several platforms.
        choice.msTargets = platforms;
        choice.msArmed = true;
    }
    void outputs(const char* statusJson) { fake.script("status", {Answer::of(statusJson)}); }
    static QStringList outputIds(const engine::EncodableValue& args)
    {
        // Reads the ids out of the arguments of goLiveMulti in the order they were sent. Arguments
        // of another form, or without the list, give an empty result, which then fails the
        // comparison and does not crash.
        QStringList ids;
        const auto* map = args.getIf<engine::EncodableMap>();
        const auto it = map ? map->find(engine::EncodableValue("outputs")) : engine::EncodableMap::const_iterator{};
        const auto* list = map && it != map->end() ? it->second.getIf<engine::EncodableList>() : nullptr;
        if (list)
            for (const auto& item : *list)
                ids << QString::fromStdString(testsupport::argText(item, "id"));
        return ids;
    }
    QStringList retried() const
    {
        QStringList ids;
        for (const auto& c : fake.calls)
            if (c.method == "retryOutput")
                ids << QString::fromStdString(testsupport::argText(c.args, "id"));
        return ids;
    }

    Multistream* ms = nullptr;
    decltype(Multistream::notLiveDialog) studioNotLiveDialog;
    QStringList notLive;
    QStringList notLiveMessages;
    QList<bool> offeredRetry;
    // What the "not live" dialog answers. True asks for a retry, which may lead to one only where
    // the dialog offered it.
    bool retryAnswer = false;
};

// Calls resolve() directly, so nothing is started. A platform that cannot be used comes back empty
// and without a toast, in contrast to the single start, because here the other platforms go on and
// the missing one is named later.
TEST_F(LiveMultistreamTest, EachPlatformResolvesOrIsLeftOutWithoutAToast)
{
    openMulti();
    StreamTargets& t = output->targets();
    // The broadcast reply and the account key route give different ports, 19350 and 19351, so the
    // expected address shows which of the two a row really used.
    const QString ytUrl = QStringLiteral("rtmp://127.0.0.1:19350/live2");
    backend.on("GET", goLiveApi("youtube/stream"),
               FakeResponse::json({{"status", true}, {"ingest_url", "rtmp://127.0.0.1:19351/acct"}, {"stream_key", "acc-key"}}));
    struct Row {
        const char* name;
        QString platform;
        std::function<void()> setUp;
        std::optional<std::pair<QString, QString>> target;   // url, key
    };
    // Returns the set-up as a function that runs only when its row does. The reply is captured by
    // value, because the parameter is gone by then.
    auto titledYoutube = [&](FakeResponse reply) {
        return [&, reply] {
            t.ytConnected = true;
            t.ytOwnKey = false;
            t.ytTitlesAvailable = true;
            // The blanks around the title are there on purpose: the title still counts as given.
            t.ytTitle = QStringLiteral("  Evening news ");
            store(QStringLiteral("youtube"), {}, {});
            backend.on("POST", goLiveApi("youtube/go_live"), reply);
        };
    };
    auto linkedFacebook = [&](FakeResponse reply) {
        return [&, reply] {
            t.fbConnected = true;
            t.fbOwnKey = false;
            t.fbTargetId = QStringLiteral("page-7");
            backend.on("POST", goLiveApi("facebook/go_live"), reply);
        };
    };
    const std::vector<Row> rows = {
        {"youtube set up: the reply's address and key", QStringLiteral("youtube"),
         titledYoutube(FakeResponse::json({{"status", true}, {"ingest_url", ytUrl.toStdString()}, {"stream_key", "bk"},
                                           {"broadcast_id", "b-1"}})),
         std::pair{ytUrl, QStringLiteral("bk")}},
        {"youtube refused: dropped", QStringLiteral("youtube"),
         titledYoutube(FakeResponse::json({{"status", false}, {"message", "No channel."}})), std::nullopt},
        {"youtube blocked: the account key", QStringLiteral("youtube"),
         titledYoutube(FakeResponse::json({{"status", false}, {"blocked", true}})),
         std::pair{QStringLiteral("rtmp://127.0.0.1:19351/acct"), QStringLiteral("acc-key")}},
        {"youtube limit hit: the account key", QStringLiteral("youtube"),
         titledYoutube(FakeResponse::json({{"status", false}, {"limit_hit", true}})),
         std::pair{QStringLiteral("rtmp://127.0.0.1:19351/acct"), QStringLiteral("acc-key")}},
        {"youtube account key at a file: address: dropped, the target kept", QStringLiteral("youtube"),
         [&] {
             // Replaces the reply of the account key route for the rest of the test, so this row
             // has to stay behind the two rows that expect "acc-key".
             t.ytConnected = true;
             t.ytOwnKey = false;
             t.ytTitlesAvailable = false;
             store(QStringLiteral("youtube"), ytUrl, {});
             backend.on("GET", goLiveApi("youtube/stream"),
                        FakeResponse::json({{"status", true}, {"ingest_url", "file:///etc/passwd"}, {"stream_key", "x"}}));
         },
         std::nullopt},
        {"facebook refused", QStringLiteral("facebook"), linkedFacebook(FakeResponse::json({{"status", false}})),
         std::nullopt},
        {"facebook thrown", QStringLiteral("facebook"), linkedFacebook(FakeResponse::json(Json::object(), 500)), std::nullopt},
        {"facebook own key, empty address: the default ingest", QStringLiteral("facebook"),
         [&] { store(QStringLiteral("facebook"), QStringLiteral("  "), QStringLiteral(" fk ")); },
         std::pair{t.defaultIngestUrl(QStringLiteral("facebook")), QStringLiteral("fk")}},
        {"custom with an empty address never resolves", QStringLiteral("custom"),
         [&] { store(QStringLiteral("custom"), {}, QStringLiteral("ck")); }, std::nullopt},
        {"custom file: address refused", QStringLiteral("custom"),
         [&] { store(QStringLiteral("custom"), QStringLiteral("file:///tmp/out.flv"), QStringLiteral("ck")); },
         std::nullopt},
        {"custom trimmed", QStringLiteral("custom"),
         [&] { store(QStringLiteral("custom"), QStringLiteral(" RTMP://127.0.0.1:1935/app "), QStringLiteral("ck ")); },
         std::pair{QStringLiteral("RTMP://127.0.0.1:1935/app"), QStringLiteral("ck")}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Cleared before each row, so the broadcast id checked below can only come from that row's
        // own reply.
        t.ytBroadcastId.reset();
        row.setUp();
        toasts.clear();
        const std::optional<LiveOutputTarget> got = run(ms->resolve(row.platform));
        ASSERT_EQ(got.has_value(), row.target.has_value());
        if (got) {
            EXPECT_EQ(got->id, row.platform);
            EXPECT_EQ(got->url, row.target->first);
            EXPECT_EQ(got->key, row.target->second);
        }
        EXPECT_TRUE(toasts.isEmpty()) << toasts.join(QStringLiteral(" / ")).toStdString();
        if (QString(row.name).startsWith(QStringLiteral("youtube set up"))) {
            EXPECT_EQ(t.ytBroadcastId.value_or(QString()), QStringLiteral("b-1"));
        }
        // The extra checks are chosen by words in the row's name, so a renamed row loses them
        // without notice. "target kept" is asked first because the name of that row contains
        // "account key" too and would otherwise be held to the opposite result.
        if (QString(row.name).contains(QStringLiteral("target kept"))) {
            EXPECT_EQ(t.platformUrls.value(QStringLiteral("youtube")), ytUrl);
            EXPECT_TRUE(t.platformKeys.value(QStringLiteral("youtube")).isEmpty());
        } else if (QString(row.name).contains(QStringLiteral("account key"))) {
            EXPECT_FALSE(t.ytTitlesAvailable);
            EXPECT_EQ(t.platformKeys.value(QStringLiteral("youtube")), QStringLiteral("acc-key"));
        }
        // Back to the unlinked state of openMulti(), so that the later rows with their own keys do
        // not go to the backend.
        t.ytConnected = false;
        t.ytOwnKey = true;
        t.fbConnected = false;
        t.fbOwnKey = true;
    }
}

// One start per row, through to the stop. The dialog's title is made from the platforms that were
// chosen and are not live, whether they were never sent to the engine or failed there. A retry is
// offered only when an output has failed.
TEST_F(LiveMultistreamTest, TheStartNamesWhatIsNotLiveAndRetriesOnlyFailedOutputs)
{
    openMulti();
    const QString yt = QStringLiteral("youtube"), fb = QStringLiteral("facebook"), cu = QStringLiteral("custom");
    struct Row {
        const char* name;
        QStringList chosen;
        bool facebookResolves;
        const char* status;
        // The sent order is fixed and does not follow the choice: custom, facebook, youtube chosen
        // in this order go out as youtube, facebook, custom. The title and the retries follow that
        // order too.
        QStringList sent;
        QString title;      // empty: no dialog
        bool retry;
        QStringList retried;
    };
    const std::vector<Row> rows = {
        {"only youtube resolvable", {yt, fb}, false,
         R"({"running":true,"outputs":[{"id":"youtube","state":"live"}]})", {yt}, QStringLiteral("Not live on Facebook"),
         false, {}},
        {"youtube and custom failed", {cu, fb, yt}, true,
         R"({"running":true,"outputs":[{"id":"youtube","state":"failed"},{"id":"facebook","state":"live"},{"id":"custom","state":"failed"}]})",
         {yt, fb, cu}, QStringLiteral("Not live on YouTube and Custom server"), true, {yt, cu}},
        {"a connecting output is named, not retried", {yt, fb}, true,
         R"({"running":true,"outputs":[{"id":"youtube","state":"connecting"},{"id":"facebook","state":"live"}]})",
         {yt, fb}, QStringLiteral("Not live on YouTube"), false, {}},
        {"all live: no dialog", {yt, cu}, true,
         R"({"running":true,"outputs":[{"id":"youtube","state":"live"},{"id":"custom","state":"live"}]})", {yt, cu}, {},
         false, {}},
    };
    // The answer is yes throughout, so the rows that expect no retry show that it is not taken
    // from a dialog that did not offer one.
    retryAnswer = true;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        store(yt, QStringLiteral("rtmp://127.0.0.1:19360/live2"), QStringLiteral("yk-secret"));
        // Leaving out the key is what makes Facebook unresolvable in the first row: the address
        // alone is not enough.
        store(fb, QStringLiteral("rtmp://127.0.0.1:19361/rtmp/"), row.facebookResolves ? QStringLiteral("fk-secret") : QString());
        store(cu, QStringLiteral("rtmp://127.0.0.1:19362/app"), QStringLiteral("ck-secret"));
        arm(row.chosen);
        outputs(row.status);
        fake.clear();
        notLive.clear();
        notLiveMessages.clear();
        offeredRetry.clear();
        press(false);
        ASSERT_TRUE(screen->state().onAir) << screen->lastToast().toStdString();
        // The choice is used up by the start, and the single-stream call is not made beside the
        // one for several outputs.
        EXPECT_FALSE(output->multistream().msArmed);
        EXPECT_EQ(fake.count("goLive"), 0);
        EXPECT_EQ(outputIds(fake.lastArgs("goLiveMulti")), row.sent);
        EXPECT_EQ(testsupport::argText(fake.lastArgs("goLiveMulti"), "videoBitrateKbps"), "2500");
        if (row.title.isEmpty()) {
            EXPECT_TRUE(notLive.isEmpty());
        } else {
            ASSERT_EQ(notLive, QStringList{row.title});
            EXPECT_EQ(offeredRetry, QList<bool>{row.retry});
            // "Not live on " has 12 characters, so the rest of the title is the list of names, and
            // the message has to name the same platforms.
            EXPECT_EQ(notLiveMessages.last(), QStringLiteral("You are live on the other platforms. Check the stream key for ") +
                                                  row.title.mid(12) + QStringLiteral(", then try again."));
        }
        EXPECT_EQ(retried(), row.retried);
        // Nothing the studio says holds an address or a key.
        for (const QString& text : toasts + notLive + notLiveMessages + logged)
            for (const char* secret : {"yk-secret", "fk-secret", "ck-secret", "127.0.0.1"})
                EXPECT_FALSE(text.contains(QLatin1String(secret))) << text.toStdString();
        run(goLive->toggleLive());
        ASSERT_FALSE(screen->state().onAir);
    }
}

// Neither choice can be resolved, Facebook for want of a key and the custom one for its scheme, so
// no engine call goes out and a dialog says so. The failed start has used up the arming all the
// same: the second press takes the ordinary way to one destination.
TEST_F(LiveMultistreamTest, NothingResolvableStartsNothingAndArmingServesOneStart)
{
    openMulti();
    StreamTargets& t = output->targets();
    store(QStringLiteral("facebook"), QStringLiteral("rtmp://127.0.0.1:19361/rtmp/"), {});
    store(QStringLiteral("custom"), QStringLiteral("file:///tmp/x.flv"), QStringLiteral("ck"));
    arm({QStringLiteral("facebook"), QStringLiteral("custom")});
    fake.clear();
    press(false);
    EXPECT_FALSE(screen->state().onAir);
    EXPECT_EQ(fake.count("goLiveMulti"), 0);
    EXPECT_EQ(fake.count("goLive"), 0);
    EXPECT_TRUE(errors.contains(QStringLiteral(
        "Could not go live | None of the platforms could start. Please check your internet and try again.")))
        << errors.join(QStringLiteral(" / ")).toStdString();
    EXPECT_FALSE(goLive->busy());
    // The sheet was not passed again: the single destination.
    t.onPlatformChanged(QStringLiteral("custom"));
    t.urlText = QStringLiteral("rtmp://127.0.0.1:19362/app");
    t.keyText = QStringLiteral("ck");
    outputs(kRunning);
    press(false);
    ASSERT_TRUE(screen->state().onAir) << screen->lastToast().toStdString();
    EXPECT_EQ(fake.count("goLiveMulti"), 0);
    EXPECT_EQ(fake.count("goLive"), 1);
}

TEST_F(LiveMultistreamTest, PollsToastChangesOnceAndChipsFollowTheirState)
{
    openMulti();
    // The state is set by hand and poll() is fed directly, so no engine start or timer gets
    // between the steps.
    screen->state().onAir = true;
    screen->state().recordMode = false;
    auto pollWith = [&](const char* text) { ms->poll(Json::parse(text)); };
    auto chipsOn = [&](QWidget* parent) {
        QMap<QString, QString> chips;
        // "msChip_" has 7 characters, and what follows in the object name is the platform. The
        // property and the tooltip are joined into one text, so a single comparison covers the
        // colour state and the hint.
        for (QWidget* w : parent->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^msChip_"))))
            chips.insert(w->objectName().mid(7), w->property("chipState").toString() + QStringLiteral(" | ") + w->toolTip());
        return chips;
    };
    const char* live = R"({"running":true,"outputs":[{"id":"youtube","state":"live"},{"id":"custom","state":"failed"}]})";
    const char* lost = R"({"running":true,"outputs":[{"id":"youtube","state":"reconnecting"},{"id":"custom","state":"failed"}]})";
    // A toast belongs to a change and not to a state: the second "lost" and the second "live" say
    // nothing. The custom output is failed from the first answer on and does not change, so it is
    // not mentioned either.
    for (const char* step : {live, lost, lost, live, live})
        pollWith(step);
    EXPECT_EQ(toasts, (QStringList{QStringLiteral("YouTube lost the connection. Reconnecting..."),
                                   QStringLiteral("YouTube is live again.")}));
    QWidget parent;
    QWidget* row = ms->liveChips(&parent);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(chipsOn(row), (QMap<QString, QString>{{QStringLiteral("youtube"), QStringLiteral("live | Live")},
                                                   {QStringLiteral("custom"),
                                                    QStringLiteral("failed | Not live - click to try again")}}));
    EXPECT_EQ(Multistream::dotColor(QStringLiteral("live")), 0xFF2E7D32u);
    EXPECT_EQ(Multistream::dotColor(QStringLiteral("failed")), 0xFFE53935u);
    EXPECT_EQ(Multistream::dotColor(QStringLiteral("connecting")), 0xFFF9A825u);
    EXPECT_EQ(Multistream::hint(QStringLiteral("connecting")), QStringLiteral("Connecting"));
    EXPECT_EQ(Multistream::hint(QStringLiteral("reconnecting")), QStringLiteral("Reconnecting - click to try now"));

    // A live chip does nothing; a failed one retries and shows reconnecting at once.
    fake.clear();
    ms->chipClicked(QStringLiteral("youtube"));
    ms->chipClicked(QStringLiteral("custom"));
    EXPECT_TRUE(waitUntil([&] { return fake.count("retryOutput") == 1; }, 2000));
    EXPECT_EQ(retried(), QStringList{QStringLiteral("custom")});
    // The chip changes at the click, before a poll has confirmed it, so the user sees that the
    // press was taken. A reconnecting chip can be pressed again, which the next click shows.
    EXPECT_EQ(screen->state().desk.msStates.at(QStringLiteral("custom")).state, QStringLiteral("reconnecting"));
    ms->chipClicked(QStringLiteral("custom"));   // reconnecting: tried again now
    EXPECT_TRUE(waitUntil([&] { return fake.count("retryOutput") == 2; }, 2000));

    // Outputs gone: no chips; a recording shows none either.
    pollWith(R"({"running":true})");
    // An answer without outputs clears what was known, so the chips do not go on showing the
    // states of a stream that is over.
    EXPECT_FALSE(screen->state().desk.msHaveStates);
    EXPECT_EQ(ms->liveChips(&parent), nullptr);
    pollWith(live);
    // The outputs are known again at this point, so it is the record mode alone that takes the
    // chips away.
    screen->state().recordMode = true;
    EXPECT_EQ(ms->liveChips(&parent), nullptr);
}

TEST_F(LiveMultistreamTest, ChipsAndTheNotLiveDialogOnAVirtualScreen)
{
    if (qgetenv("QT_QPA_PLATFORM") != "xcb")
        GTEST_SKIP() << "needs the virtual X server";
    openMulti();
    screen->resize(1280, 800);
    screen->show();
    testsupport::spin(200);
    screen->state().onAir = true;
    screen->state().recordMode = false;
    ms->poll(Json::parse(R"({"running":true,"outputs":[{"id":"youtube","state":"live"},{"id":"facebook","state":"reconnecting"},{"id":"custom","state":"failed"}]})"));
    testsupport::spin(150);
    QWidget* chips = screen->findChild<QWidget*>(QStringLiteral("msChipRow"));
    ASSERT_NE(chips, nullptr);
    EXPECT_TRUE(chips->isVisible());
    QWidget* controls = screen->findChild<QWidget*>(QStringLiteral("deskControls"));
    ASSERT_NE(controls, nullptr);
    EXPECT_TRUE(testsupport::saveShot(controls, QStringLiteral("multistream_chips")));
    EXPECT_TRUE(testsupport::saveShot(screen.get(), QStringLiteral("multistream_desk")));
    // The call opens the dialog at once, and the task is kept because its answer is read at the
    // end. It is the studio's own dialog, saved before the fixture replaced it.
    auto asking = studioNotLiveDialog(screen.get(), QStringLiteral("Not live on YouTube and Custom server"),
                                      QStringLiteral("You are live on the other platforms. Check the stream key for "
                                                     "YouTube and Custom server, then try again."),
                                      true);
    testsupport::spin(200);
    EXPECT_TRUE(testsupport::saveShot(screen.get(), QStringLiteral("multistream_not_live")));
    ZqOverlay* top = ZqOverlay::topOf(screen->window());
    ASSERT_NE(top, nullptr);
    top->finish(std::nullopt);
    // A dialog that is dismissed without an answer counts as "no", so no retry follows from
    // closing it.
    EXPECT_FALSE(run(std::move(asking)));
    // Outputs gone: the row leaves the panel.
    ms->poll(Json::parse(R"({"running":true})"));
    testsupport::spin(50);
    QWidget* slot = screen->findChild<QWidget*>(QStringLiteral("pcMsLiveChips"));
    ASSERT_NE(slot, nullptr);
    // The place for the chips stays in the panel and is only hidden, so the next stream with
    // several outputs can fill it again.
    EXPECT_FALSE(slot->isVisible());
}
