// Where the show goes, end to end with the real program engine: the studio opens, the
// go-live sheet is answered as a user would, the go-live flow starts the output, and
// what arrives is probed with ffprobe: loopback RTMP listeners (ffmpeg children on
// 127.0.0.1, stopped by pid), an RTMPS listener whose certificate comes from a test
// authority made at test time, two listeners at once, a recording, and a recording whose
// studio process is killed with SIGKILL while it writes.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/config/env.h"
#include "app/screens/live_studio/live_stream_screen.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/output/go_live_sheet.h"
#include "app/screens/live_studio/output/live_go_live.h"
#include "app/screens/live_studio/output/live_output.h"
#include "app/screens/live_studio/output/live_recording_recovery.h"
#include "app/screens/live_studio/base/live_run_state.h"
#include "app/screens/live_studio/output/multistream.h"
#include "app/screens/live_studio/output/pc_multistream.h"
#include "app/screens/live_studio/output/stream_targets.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/services/api_service.h"
#include "app/services/app_trust_overrides.h"
#include "app/services/storage_guard.h"
#include "app/utils/app_dirs.h"
#include "app/services/auth_service.h"
#include "app/services/live/live_project_service.h"
#include "app/services/live/live_recording_files.h"
#include "app/services/live/live_stream_service.h"
#include "app/services/live/rtmps_relay_service.h"
#include "app/services/settings_service.h"
#include "engine_qt/embedding.h"
#include "live_fakes.h"
#include "native/live/plugin/live_stream_plugin.h"
#include "support/event_wait.h"
#include "support/fake_backend.h"
#include "support/ffmpeg_tool.h"
#include "support/isolated_home.h"
#include "support/loopback_rtmp.h"
#include "support/run_task.h"
#include "support/small_file_system.h"
#include "support/spawned_process.h"
#include "support/test_files.h"
#include "support/test_paths.h"
#include "support/virtual_poll_clock.h"

using testsupport::run;
using testsupport::waitUntil;
using Field = GoLiveSheet::Field;

namespace {

QString probeOf(const QString& file, const QStringList& select)
{
    return testsupport::ffprobe(select + QStringList{"-of", "csv=p=0", file});
}

// The codecs of a file's streams, then its first picture stream as "1280x720@30" (the
// frame rate rounded from the average), as ffprobe's JSON lists them; `frames` is what that
// picture stream counted, when ffprobe was asked to count.
QStringList streamsIn(const QString& shown, int* frames = nullptr)
{
    const nlohmann::json doc = nlohmann::json::parse(shown.toStdString(), nullptr, false);
    const nlohmann::json streams = doc.is_object() ? doc.value("streams", nlohmann::json::array()) : nlohmann::json::array();
    QStringList out;
    const nlohmann::json* picture = nullptr;
    for (const nlohmann::json& s : streams) {
        if (!s.is_object())
            continue;
        if (const std::string codec = s.value("codec_name", std::string()); !codec.empty())
            out << QString::fromStdString(codec);
        if (!picture && s.value("codec_type", std::string()) == "video")
            picture = &s;
    }
    if (picture && picture->contains("width") && picture->contains("height") && picture->contains("avg_frame_rate")) {
        const QStringList rate =
            QString::fromStdString(picture->value("avg_frame_rate", std::string())).split(QLatin1Char('/'));
        const double fps = rate.size() == 2 && rate[1].toDouble() > 0 ? rate[0].toDouble() / rate[1].toDouble() : 0;
        out << QStringLiteral("%1x%2@%3").arg(picture->value("width", 0)).arg(picture->value("height", 0)).arg(qRound(fps));
    }
    if (frames)
        *frames = picture ? QString::fromStdString(picture->value("nb_read_frames", std::string())).toInt() : 0;
    return out;
}

// A file's streams (see streamsIn); one run of ffprobe reads them all.
QStringList streamsOf(const QString& file)
{
    return streamsIn(testsupport::ffprobe(
        {"-show_entries", "stream=codec_name,codec_type,width,height,avg_frame_rate", "-of", "json", file}));
}

// A file's streams and the pictures its first picture stream decodes to, in one run of
// ffprobe.
struct Probed {
    QStringList streams;
    int frames = 0;
};

Probed probedOf(const QString& file)
{
    Probed out;
    out.streams = streamsIn(testsupport::ffprobe({"-count_frames", "-show_entries",
                                                  "stream=codec_name,codec_type,width,height,avg_frame_rate,nb_read_frames",
                                                  "-of", "json", file}),
                            &out.frames);
    return out;
}

const QStringList kStream720 = {QStringLiteral("h264"), QStringLiteral("aac"), QStringLiteral("1280x720@30")};

// Seconds of a cut recording that are on the disk: the end of its last whole packet. A
// fragment's header lists every packet of the fragment before their bytes follow, so the
// container's duration of a file cut in a fragment counts packets that never reached it;
// and FFmpeg refuses a file cut inside a fragment's header as a whole, so such a file is
// measured up to that header.
double writtenSecondsOf(const QString& file)
{
    double end = 0;
    const QStringList packets = probeOf(file, {"-show_entries", "packet=pts_time,duration_time,flags"})
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : packets) {
        const QStringList f = line.split(QLatin1Char(','));
        if (f.size() == 3 && !f[2].contains(QLatin1Char('C')))
            end = std::max(end, f[0].toDouble() + f[1].toDouble());
    }
    if (!packets.isEmpty())
        return end;
    QFile cut(file);
    if (!cut.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray bytes = cut.readAll();
    const qsizetype lastHeader = bytes.lastIndexOf("moof") - 4;
    // Beside the test's other files: the part's own disk is the full one.
    const QTemporaryDir elsewhere;
    QFile whole(elsewhere.filePath(QStringLiteral("whole.mp4")));
    if (lastHeader <= 0 || !whole.open(QIODevice::WriteOnly) || whole.write(bytes.left(lastHeader)) != lastHeader)
        return 0;
    whole.close();
    std::printf("full disk: the part ends inside a fragment's header at byte %lld of %lld\n",
                static_cast<long long>(lastHeader), static_cast<long long>(bytes.size()));
    return writtenSecondsOf(whole.fileName());
}

constexpr const char* kChildDirVariable = "TARNWICK_JOURNEY_CHILD_DIR";

QCoro::Task<void> settlingWait(int ms, std::vector<int>* passed)
{
    if (ms == LiveGoLive::kArmDelayMs || ms == LiveStreamScreen::kAfterFirstFrameMs) {
        passed->push_back(ms);
        co_return;
    }
    auto sleeping = QCoro::sleepFor(std::chrono::milliseconds(ms));
    co_await sleeping;
}

// The wall clock, but for the studio's two settling pauses, which pass at once: the
// recording's arming after its start and the pause after a studio's first picture. They
// wait for nothing these journeys have (a user's first look); pictures, sound, outputs,
// polls and deadlines all keep their real time. The pauses passed are kept in `passed`.
class SettledPollClock {
public:
    SettledPollClock()
    {
        LivePollClock::install({{}, [this](int ms) { return settlingWait(ms, &passed); }, {}});
    }
    ~SettledPollClock() { LivePollClock::install({}); }
    SettledPollClock(const SettledPollClock&) = delete;
    SettledPollClock& operator=(const SettledPollClock&) = delete;

    std::vector<int> passed;
};

class LiveOutputJourney : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(backend.start());
        Env::setOverrides(QString::fromStdString(backend.baseUrl()), QStringLiteral("s"));
        ApiService::instance().resetForTesting();
        AuthService::instance().resetForTesting();
        plugins = tarnwicklive::LiveStreamPlugin::registerChannels(
            embedding.pluginRegistry()->registrarForPlugin("LiveStreamPlugin"));
        ASSERT_TRUE(plugins.program);
        // Synthetic cameras and a desk that sounds a tone: the machine has neither.
        auto factory = std::make_shared<livetest::FakeSourceFactory>();
        factory->deskSounds = true;
        plugins.program->engine().setSourceFactory(factory);
        LiveStreamService::forgetLayers();
    }
    void TearDown() override
    {
        RtmpsRelayService::setExtraCaCertificatesPem({});
        StorageGuard::setFreeSpaceFunctionForTesting({});
        screen.reset();
        run(LiveStreamService::stopLive());
        embedding.shutdown();
        AuthService::instance().resetForTesting();
        ApiService::instance().resetForTesting();
        Env::clearOverrides();
    }

    void open()
    {
        SceneBook book;
        book.landscape = LiveScenes({LiveScene(QStringLiteral("a"), QStringLiteral("Studio"))}, 0);
        book.portrait = LiveScenes({LiveScene(QStringLiteral("p"), QStringLiteral("Upright"))}, 0);
        project = run(LiveProjectService::create(QStringLiteral("Evening"), book.encode()));
        screen = std::make_unique<LiveStreamScreen>(project.id, nullptr, StudioHooks{});
        ASSERT_TRUE(waitUntil([&] { return screen->opened(); }, 60000));
        output = LiveOutput::attach(screen.get());
        goLive = LiveGoLive::of(screen.get());
        ASSERT_NE(goLive, nullptr);
        goLive->startTipsDialog = [](QWidget*, bool) -> QCoro::Task<std::pair<bool, bool>> { co_return {true, false}; };
        goLive->errorDialog = [this](QWidget*, QString title, QString, QString details) -> QCoro::Task<void> {
            errors << title + QStringLiteral(" | ") + details;
            co_return;
        };
        goLive->infoDialog = [this](QWidget*, QString title, QString message) -> QCoro::Task<void> {
            errors << title + QStringLiteral(" | ") + message;
            co_return;
        };
        // "Recording saved" answered with Done, as a user would.
        goLive->savedDialog = [](QWidget*, QString) -> QCoro::Task<void> { co_return; };
        output->sheetShown = [this](QWidget* shown) {
            // Answered once its own loop runs, as a user's clicks would be.
            QPointer<GoLiveSheet> sheet = qobject_cast<GoLiveSheet*>(shown);
            QTimer::singleShot(0, shown, [this, sheet] {
                if (sheet && answerSheet)
                    answerSheet(*sheet);
            });
        };
        run(screen->restartPreview());
        ASSERT_TRUE(screen->state().previewOn) << LiveStreamService::lastStartError.value_or(QString()).toStdString();
    }

    // Presses the desk's start, as a stream or a recording, and waits until the output
    // runs or the start has given up.
    bool start(bool record)
    {
        screen->state().startModePreset = record;
        starting.emplace(goLive->toggleLive());
        waitUntil([&] { return screen->state().onAir || !goLive->run().toggling; }, 60000);
        return screen->state().onAir;
    }
    bool stop()
    {
        run(goLive->toggleLive());
        return !screen->state().onAir;
    }
    // Frames the engine has sent (a recording counts only once armed).
    bool sends(int64_t frames)
    {
        return waitUntil([&] { return plugins.program->engine().framesSent.load() >= frames; }, 60000);
    }
    // The output size and a manual frame rate, as the panel and the quality screen set
    // them; each restarts the preview.
    void useQuality(int lines, int fps)
    {
        const auto engineAt = [this](int h, int f) {
            const tarnwicklive::LivePreviewConfig& c = plugins.program->engine().canvas;
            return screen->state().previewOn && !screen->state().starting && c.height == h && c.fps == f;
        };
        output->setOutput([lines](LiveStudioState& state) { state.outputQuality = lines; });
        ASSERT_TRUE(waitUntil([&] { return engineAt(lines, 30); }, 60000));
        run(SettingsService::setLiveAutoQuality(false));
        run(SettingsService::setLiveFps(fps));
        run(output->openCameraQuality(screen.get()));
        ASSERT_TRUE(waitUntil([&] { return engineAt(lines, fps); }, 60000));
    }

    testsupport::IsolatedHome home;
    SettledPollClock clock;
    engine_qt::Embedding embedding;
    tarnwicklive::LiveStreamPlugin::Registered plugins;
    testsupport::FakeBackend backend;
    LiveProject project;
    std::unique_ptr<LiveStreamScreen> screen;
    LiveOutput* output = nullptr;
    LiveGoLive* goLive = nullptr;
    std::function<void(GoLiveSheet&)> answerSheet;
    QStringList toasts;
    std::optional<QCoro::Task<void>> starting;
    QStringList errors;
};

} // namespace


TEST_F(LiveOutputJourney, ACustomServerReceivesTheStudiosStream)
{
    const int port = testsupport::freeLoopbackPort();
    const QString got = home.path("got.flv");
    testsupport::LoopbackRtmpServer listener(port, got.toStdString(), "journeyKey");
    ASSERT_TRUE(listener.started());
    open();
    answerSheet = [port](GoLiveSheet& s) {
        s.choose(QStringLiteral("custom"));
        s.pressPrimary();
        s.setText(Field::customUrl, QStringLiteral("rtmp://127.0.0.1:%1/app").arg(port));
        s.setText(Field::customKey, QStringLiteral("journeyKey"));
        s.pressPrimary();
    };
    ASSERT_TRUE(start(false)) << errors.join(QStringLiteral("\n")).toStdString();
    // Two seconds: a whole key-frame interval, twice the frames the file must hold.
    ASSERT_TRUE(sends(60));
    ASSERT_TRUE(stop());
    ASSERT_TRUE(listener.finish());
    const Probed received = probedOf(got);
    EXPECT_EQ(received.streams, kStream720);
    EXPECT_GT(received.frames, 30);
}

TEST_F(LiveOutputJourney, FacebookWithAnOwnKeyStreamsOverRtmpsOnlyToACertificateItTrusts)
{
    testsupport::TempDir pki;
    testsupport::TestCertificates certificates(pki.path());
    ASSERT_TRUE(certificates.ok);
    // Two listeners with the same certificate: the TLS front of the first ends with the
    // refused handshake.
    const int refusingPort = testsupport::freeLoopbackPort();
    testsupport::LoopbackRtmpServer refusing(refusingPort, home.path("refused.flv").toStdString(), "fbKey",
                                             certificates.certFile, certificates.keyFile);
    const int port = testsupport::freeLoopbackPort();
    const QString got = home.path("fb.flv");
    testsupport::LoopbackRtmpServer listener(port, got.toStdString(), "fbKey", certificates.certFile,
                                             certificates.keyFile);
    ASSERT_TRUE(refusing.started());
    ASSERT_TRUE(listener.started());
    open();
    int sheetPort = refusingPort;
    answerSheet = [&sheetPort](GoLiveSheet& s) {
        s.choose(QStringLiteral("facebook"));
        s.pressPrimary();
        s.fbRoute = QStringLiteral("key");
        s.pressPrimary();
        s.setText(Field::fbUrl, QStringLiteral("rtmps://127.0.0.1:%1/app").arg(sheetPort));
        s.setText(Field::fbKey, QStringLiteral("fbKey"));
        s.pressPrimary();
    };
    // Signed by an authority the system does not know: refused, nothing sent.
    EXPECT_FALSE(start(false));
    EXPECT_EQ(plugins.program->engine().framesSent.load(), 0);
    EXPECT_FALSE(QFile::exists(home.path("refused.flv")) && QFileInfo(home.path("refused.flv")).size() > 0);
    EXPECT_EQ(LiveStreamService::lastStartError, QStringLiteral("The server's security certificate could not be verified."));
    sheetPort = port;

    // The authority given to the app (its extra-authority file, as TARNWICK_EXTRA_CA_FILE
    // names it at start-up) is trusted by the relay as by every other TLS connection.
    EXPECT_EQ(AppTrustOverrides::addExtraAnchors(QString::fromStdString(certificates.caFile)), 1);
    ASSERT_TRUE(start(false)) << errors.join(QStringLiteral("\n")).toStdString();
    EXPECT_EQ(output->targets().livePlatform, QStringLiteral("facebook"));
    ASSERT_TRUE(sends(60));
    ASSERT_TRUE(stop());
    ASSERT_TRUE(listener.finish());
    EXPECT_EQ(streamsOf(got), kStream720);

    // Live again, then the TLS front dies: the user hears "Connection lost" promptly, and
    // its details name the first error the writer met.
    const QString again = home.path("fb-again.flv");
    sheetPort = testsupport::freeLoopbackPort();
    testsupport::LoopbackRtmpServer dying(sheetPort, again.toStdString(), "fbKey", certificates.certFile,
                                          certificates.keyFile);
    ASSERT_TRUE(dying.started());
    errors.clear();
    run(screen->restartPreview()); // the engine stopped its preview with the output
    ASSERT_TRUE(start(false)) << errors.join(QStringLiteral("\n")).toStdString();
    ASSERT_TRUE(sends(plugins.program->engine().framesSent.load() + 60));
    dying.kill();
    QElapsedTimer told;
    told.start();
    ASSERT_TRUE(waitUntil([&] { return !errors.isEmpty(); }, 30000));
    EXPECT_LT(told.elapsed(), 5000);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Connection lost | session ended by itself: endKind=\"\", lastError: "
                                                    "video write failed")) ||
                errors[0].startsWith(QStringLiteral("Connection lost | session ended by itself: endKind=\"\", lastError: "
                                                    "audio write failed")))
        << errors.join(QStringLiteral("\n")).toStdString();
    EXPECT_EQ(errors.size(), 1) << errors.join(QStringLiteral("\n")).toStdString();
    EXPECT_FALSE(screen->state().onAir);
    // The head bar's "Ended" goes as soon as the next start begins.
    EXPECT_EQ(goLive->run().statusText, QStringLiteral("Ended"));
    // (The server is gone, so that start fails; what matters is the line meanwhile.)
    run(screen->restartPreview());
    EXPECT_EQ(goLive->run().statusText, QStringLiteral("Ended")) << "a preview alone is no new start";
    screen->state().startModePreset = false;
    auto next = goLive->toggleLive();
    EXPECT_TRUE(waitUntil([&] { return goLive->run().statusText != QStringLiteral("Ended"); }, 10000));
    EXPECT_TRUE(waitUntil([&] { return !goLive->run().toggling; }, 60000));
}

// A disk that fills while recording: the recordings folder is a small file system of its
// own that another program fills up. The user reads that the disk is full and where, the
// part file stays and the index says it is not finished, and the next start offers the
// recording and saves what was written.
TEST_F(LiveOutputJourney, ARecordingStoppedByAFullDiskIsKeptUntilTheDiskHasRoomThenSaved)
{
    const QString recordings = AppDirs::files() + QStringLiteral("/live_recordings");
    testsupport::SmallFileSystem disk(recordings.toStdString(), 24);
    if (!disk.mounted())
        GTEST_SKIP() << disk.why();
    const QString saves = home.path("Saved recordings");
    run(SettingsService::setExportPath(saves));
    // The start's check sees room (the disk is taken by another program only later).
    StorageGuard::setFreeSpaceFunctionForTesting([](const QString&) { return qint64(100000); });
    open();
    QStringList messages;
    goLive->errorDialog = [&](QWidget*, QString title, QString message, QString details) -> QCoro::Task<void> {
        errors << title + QStringLiteral(" | ") + details;
        messages << message;
        co_return;
    };
    int savedDialogs = 0;
    goLive->savedDialog = [&](QWidget*, QString) -> QCoro::Task<void> {
        ++savedDialogs;
        co_return;
    };
    QObject::connect(screen.get(), &LiveStreamScreen::toasted, [this](const QString& t) { toasts << t; });
    ASSERT_TRUE(start(true)) << errors.join(QStringLiteral("\n")).toStdString();
    const QString finalPath = goLive->run().recordingPath.value_or(QString());
    const QString part = LiveRecordingFiles::partPathFor(finalPath);
    ASSERT_TRUE(sends(30));
    // The studio's picture is plain, so its sound is most of what is written (some 20 KB a
    // second): the room left is filled within a couple of seconds, not a dozen.
    ASSERT_TRUE(disk.fillLeaving(32 * 1024));
    ASSERT_TRUE(waitUntil([&] { return !screen->state().onAir && !goLive->busy(); }, 60000));
    SCOPED_TRACE(errors.join(QStringLiteral("\n")).toStdString() + " / " + toasts.join(QStringLiteral(" / ")).toStdString());

    // Told why and where; nothing says "saved".
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], LiveGoLive::fullDiskMessage(recordings));
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Recording stopped | disk write refused: ")));
    EXPECT_TRUE(errors[0].contains(QStringLiteral("No space left on device")));
    EXPECT_EQ(savedDialogs, 0);
    for (const QString& text : messages + toasts)
        EXPECT_FALSE(text.contains(QStringLiteral("saved"), Qt::CaseInsensitive)) << text.toStdString();
    // The part file is kept, and the index says the recording is not finished.
    ASSERT_TRUE(QFileInfo(part).isFile());
    EXPECT_FALSE(QFileInfo(finalPath).exists());
    const nlohmann::ordered_json index = run(LiveRecordingFiles::saved());
    ASSERT_EQ(index.size(), 1u) << index.dump();
    EXPECT_EQ(index[0]["path"], finalPath.toStdString());
    EXPECT_EQ(index[0]["where"], "app");
    EXPECT_EQ(index[0]["finished"], false);
    EXPECT_EQ(index[0]["reason"], "disk full");
    const double written = writtenSecondsOf(part);
    const QString announced = probeOf(part, {"-show_entries", "format=duration"});
    EXPECT_GT(written, 0.5);

    // The studio opened again, its recovery answered as a user would.
    int offered = 0;
    QStringList told;
    const auto reopen = [&](const QString& name) {
        screen.reset();
        run(LiveStreamService::stopLive());
        toasts.clear();
        SceneBook book;
        book.landscape = LiveScenes({LiveScene(QStringLiteral("a"), QStringLiteral("Studio"))}, 0);
        project = run(LiveProjectService::create(name, book.encode()));
        screen = std::make_unique<LiveStreamScreen>(project.id, nullptr, StudioHooks{});
        QObject::connect(screen.get(), &LiveStreamScreen::toasted, [this](const QString& t) { toasts << t; });
        LiveRecordingRecovery* recovery = LiveRecordingRecovery::of(screen.get());
        recovery->offerDialog = [&](QWidget*, int count) -> QCoro::Task<bool> {
            offered += count;
            co_return true;
        };
        recovery->errorDialog = [&](QWidget*, QString title, QString message, QString details) -> QCoro::Task<void> {
            told << title + QStringLiteral(" | ") + message + QStringLiteral(" | ") + details;
            co_return;
        };
    };

    // Opened again with the disk still full: the repack finds no room, and the recording
    // stays as it was, not finished, the user told why.
    StorageGuard::setFreeSpaceFunctionForTesting({});
    const QByteArray partBytes = testsupport::readFile(part);
    reopen(QStringLiteral("Noon"));
    ASSERT_TRUE(waitUntil([&] { return !told.isEmpty(); }, 60000)) << toasts.join(QStringLiteral(" / ")).toStdString();
    std::printf("full disk at the next start: %s\n", qPrintable(told[0]));
    EXPECT_TRUE(told[0].startsWith(QStringLiteral("Recording not finished | ") +
                                   LiveRecordingRecovery::unfinishedMessage(1, recordings) + QStringLiteral(" | ") +
                                   QFileInfo(part).fileName() + QStringLiteral(": ")));
    EXPECT_TRUE(told[0].contains(QStringLiteral("No space left on device")));
    EXPECT_EQ(offered, 0);
    for (const QString& text : toasts)
        EXPECT_FALSE(text.contains(QStringLiteral("saved"), Qt::CaseInsensitive)) << text.toStdString();
    EXPECT_EQ(testsupport::readFile(part), partBytes);
    EXPECT_FALSE(QFileInfo(finalPath).exists());
    EXPECT_FALSE(QFileInfo(LiveRecordingFiles::repackPathFor(finalPath)).exists());
    EXPECT_EQ(run(LiveRecordingFiles::saved()), index);

    // The user frees the disk and opens the studio again: the recording is offered,
    // repacked and saved as far as it was written.
    disk.dropFiller();
    told.clear();
    reopen(QStringLiteral("Morning"));
    ASSERT_TRUE(waitUntil([&] { return toasts.contains(QStringLiteral("Recording saved to your files.")); }, 60000))
        << toasts.join(QStringLiteral(" / ")).toStdString();
    EXPECT_EQ(offered, 1);
    EXPECT_TRUE(told.isEmpty()) << told.join(QStringLiteral("\n")).toStdString();
    const QString saved = saves + QLatin1Char('/') + QFileInfo(finalPath).fileName();
    ASSERT_TRUE(QFileInfo(saved).isFile()) << saved.toStdString();
    QProcess check;
    check.start(QStringLiteral("ffmpeg"), {"-v", "error", "-i", saved, "-f", "null", "-"});
    ASSERT_TRUE(check.waitForFinished(60000));
    EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardError().toStdString();
    EXPECT_EQ(streamsOf(saved).mid(0, 2), (QStringList{QStringLiteral("h264"), QStringLiteral("aac")}));
    const double savedSeconds = probeOf(saved, {"-show_entries", "format=duration"}).toDouble();
    std::printf("full disk: %.3f s written whole into the part (its fragments announce %s), %.3f s saved\n", written,
                qPrintable(announced.isEmpty() ? QStringLiteral("nothing FFmpeg reads") : announced + QStringLiteral(" s")),
                savedSeconds);
    EXPECT_NEAR(savedSeconds, written, 0.25);
    EXPECT_FALSE(QFileInfo(part).exists());
    const nlohmann::ordered_json after = run(LiveRecordingFiles::saved());
    ASSERT_EQ(after.size(), 1u) << after.dump();
    EXPECT_EQ(after[0]["where"], "files");
    EXPECT_EQ(after[0]["path"], saved.toStdString());
}

TEST_F(LiveOutputJourney, AMultistreamReachesBothListeners)
{
    const int firstPort = testsupport::freeLoopbackPort();
    const QString firstGot = home.path("first.flv");
    testsupport::LoopbackRtmpServer first(firstPort, firstGot.toStdString(), "fk");
    ASSERT_TRUE(first.started());
    const int secondPort = testsupport::freeLoopbackPort();
    const QString secondGot = home.path("second.flv");
    testsupport::LoopbackRtmpServer second(secondPort, secondGot.toStdString(), "ck");
    ASSERT_TRUE(second.started());
    open();
    StreamTargets& t = output->targets();
    t.fbOwnKey = true;
    t.platformUrls.set(QStringLiteral("facebook"), QStringLiteral("rtmp://127.0.0.1:%1/app").arg(firstPort));
    t.platformKeys.set(QStringLiteral("facebook"), QStringLiteral("fk"));
    t.platformUrls.set(QStringLiteral("custom"), QStringLiteral("rtmp://127.0.0.1:%1/app").arg(secondPort));
    t.platformKeys.set(QStringLiteral("custom"), QStringLiteral("ck"));
    answerSheet = [](GoLiveSheet& s) {
        s.multi = true;
        s.chosen = {QStringLiteral("custom"), QStringLiteral("facebook")};
        s.rebuild();
        s.pressPrimary();
    };
    Multistream::of(screen.get())->notLiveDialog = [](QWidget*, QString, QString, bool) -> QCoro::Task<bool> {
        co_return false;
    };
    ASSERT_TRUE(start(false)) << errors.join(QStringLiteral("\n")).toStdString();
    EXPECT_EQ(output->multistream().msTargets.size(), 2);
    // Two seconds: a whole key-frame interval, twice the frames each file must hold.
    ASSERT_TRUE(sends(60));
    ASSERT_TRUE(stop());
    ASSERT_TRUE(first.finish());
    ASSERT_TRUE(second.finish());
    for (const QString& got : {firstGot, secondGot}) {
        SCOPED_TRACE(got.toStdString());
        const Probed received = probedOf(got);
        EXPECT_EQ(received.streams, kStream720);
        EXPECT_GT(received.frames, 30);
    }
}

TEST_F(LiveOutputJourney, AMultistreamShowsEachOutputAndFollowsADroppedListener)
{
    const int ytPort = testsupport::freeLoopbackPort();
    const QString ytGot = home.path("youtube.flv");
    testsupport::LoopbackRtmpServer youtube(ytPort, ytGot.toStdString(), "yk", {}, {}, "live2");
    ASSERT_TRUE(youtube.started());
    const int fbPort = testsupport::freeLoopbackPort();
    const QString fbGot = home.path("facebook.flv");
    auto facebook = std::make_unique<testsupport::LoopbackRtmpServer>(fbPort, fbGot.toStdString(), "fk", "", "", "rtmp");
    ASSERT_TRUE(facebook->started());
    const int closedPort = testsupport::freeLoopbackPort();
    open();
    QObject::connect(screen.get(), &LiveStreamScreen::toasted, [this](const QString& t) { toasts << t; });
    StreamTargets& t = output->targets();
    t.ytConnected = false;
    t.ytOwnKey = true;
    t.fbConnected = false;
    t.fbOwnKey = true;
    t.platformUrls.set(QStringLiteral("youtube"), QStringLiteral("rtmp://127.0.0.1:%1/live2").arg(ytPort));
    t.platformKeys.set(QStringLiteral("youtube"), QStringLiteral("yk"));
    t.platformUrls.set(QStringLiteral("facebook"), QStringLiteral("rtmp://127.0.0.1:%1/rtmp/").arg(fbPort));
    t.platformKeys.set(QStringLiteral("facebook"), QStringLiteral("fk"));
    t.platformUrls.set(QStringLiteral("custom"), QStringLiteral("rtmp://127.0.0.1:%1/app").arg(closedPort));
    t.platformKeys.set(QStringLiteral("custom"), QStringLiteral("ck"));
    t.urlText = t.platformUrls.value(t.livePlatform);
    t.keyText = t.platformKeys.value(t.livePlatform);
    answerSheet = [](GoLiveSheet& s) {
        s.multi = true;
        s.chosen = {QStringLiteral("custom"), QStringLiteral("facebook"), QStringLiteral("youtube")};
        s.rebuild();
        s.pressPrimary();
    };
    Multistream* ms = Multistream::of(screen.get());
    ASSERT_NE(ms, nullptr);
    QStringList notLive;
    QList<bool> retry;
    ms->notLiveDialog = [&](QWidget*, QString title, QString, bool offerRetry) -> QCoro::Task<bool> {
        notLive << title;
        retry << offerRetry;
        co_return false;
    };
    // The destinations' clock: the steady clock, moved on past the reconnect delay below.
    tarnwicklive::LiveMultistream& destinations = plugins.program->engine().multistreamForTesting();
    const auto skippedNs = std::make_shared<std::atomic<int64_t>>(0);
    destinations.setClock([skippedNs] {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
                   .count()
               + skippedNs->load();
    });
    ASSERT_TRUE(start(false)) << errors.join(QStringLiteral("\n")).toStdString();
    ASSERT_TRUE(waitUntil([&] { return !notLive.isEmpty(); }, 60000));
    EXPECT_EQ(notLive, QStringList{QStringLiteral("Not live on Custom server")});
    EXPECT_EQ(retry, QList<bool>{true});
    auto chipStates = [&] {
        QWidget parent;
        QStringList states;
        if (QWidget* row = ms->liveChips(&parent))
            for (const QString& id : {QStringLiteral("youtube"), QStringLiteral("facebook"), QStringLiteral("custom")})
                if (QWidget* chip = row->findChild<QWidget*>(QStringLiteral("msChip_") + id))
                    states << chip->property("chipState").toString();
        return states;
    };
    EXPECT_EQ(chipStates(), (QStringList{QStringLiteral("live"), QStringLiteral("live"), QStringLiteral("failed")}));
    EXPECT_EQ(Multistream::dotColor(QStringLiteral("failed")), Multistream::kFailedColor);
    ASSERT_TRUE(sends(60));

    // The Facebook listener goes away: its toast and an amber chip; back: live again.
    facebook->kill();
    ASSERT_TRUE(waitUntil([&] { return toasts.contains(QStringLiteral("Facebook lost the connection. Reconnecting...")); },
                          60000))
        << toasts.join(QStringLiteral(" / ")).toStdString();
    EXPECT_EQ(chipStates().value(1), QStringLiteral("reconnecting"));
    EXPECT_EQ(Multistream::dotColor(QStringLiteral("reconnecting")), Multistream::kWaitingColor);
    // The try at once has failed (the first connection and that one), so the reconnect
    // delay runs; the listener comes back and the delay is passed on the clock: the
    // destination reconnects by itself once it is due.
    ASSERT_TRUE(waitUntil([&] { return destinations.attemptCount("facebook") >= 2; }, 30000))
        << destinations.attemptCount("facebook") << " attempts";
    EXPECT_EQ(tarnwicklive::LiveMultistream::kBackoffStartMs, 2000);
    const QString fbAgain = home.path("facebook-again.flv");
    facebook = std::make_unique<testsupport::LoopbackRtmpServer>(fbPort, fbAgain.toStdString(), "fk", "", "", "rtmp");
    ASSERT_TRUE(facebook->started());
    skippedNs->fetch_add(int64_t(tarnwicklive::LiveMultistream::kBackoffStartMs) * 1000000);
    ASSERT_TRUE(waitUntil([&] { return toasts.contains(QStringLiteral("Facebook is live again.")); }, 90000))
        << toasts.join(QStringLiteral(" / ")).toStdString();
    EXPECT_EQ(chipStates().value(1), QStringLiteral("live"));
    const int64_t sent = plugins.program->engine().framesSent.load();
    ASSERT_TRUE(sends(sent + 60));
    for (const QString& text : toasts)
        EXPECT_FALSE(text.contains(QStringLiteral("127.0.0.1")) || text.contains(QStringLiteral("fk"))) << text.toStdString();
    ASSERT_TRUE(stop());
    ASSERT_TRUE(youtube.finish());
    ASSERT_TRUE(facebook->finish());
    for (const QString& got : {ytGot, fbAgain}) {
        SCOPED_TRACE(got.toStdString());
        const QStringList streams = streamsOf(got);
        EXPECT_EQ(streams.mid(0, 2), (QStringList{QStringLiteral("h264"), QStringLiteral("aac")}));
    }
}

TEST_F(LiveOutputJourney, ARecordingAt1080pAndAManual24Fps)
{
    open();
    run(SettingsService::setExportPath(home.path("saved")));
    useQuality(1080, 24);
    ASSERT_TRUE(start(true)) << errors.join(QStringLiteral("\n")).toStdString();
    // The start armed the recording after the studio's arming pause (passed at once here).
    EXPECT_EQ(LiveGoLive::kArmDelayMs, 1200);
    EXPECT_EQ(std::count(clock.passed.begin(), clock.passed.end(), LiveGoLive::kArmDelayMs), 1);
    ASSERT_TRUE(sends(72));
    ASSERT_TRUE(stop());
    ASSERT_TRUE(waitUntil([&] { return !goLive->busy(); }, 60000));
    QStringList saved;
    for (QDirIterator it(home.path("saved"), {QStringLiteral("*.mp4")}, QDir::Files); it.hasNext();)
        saved << it.next();
    ASSERT_EQ(saved.size(), 1) << errors.join(QStringLiteral("\n")).toStdString();
    const Probed recorded = probedOf(saved[0]);
    EXPECT_EQ(recorded.streams, (QStringList{QStringLiteral("h264"), QStringLiteral("aac"), QStringLiteral("1920x1080@24")}));
    EXPECT_GE(recorded.frames, 60);
    // The saved recording has its index entry.
    EXPECT_TRUE(run(LiveRecordingFiles::saved()).dump().find(QFileInfo(saved[0]).fileName().toStdString()) !=
                std::string::npos)
        << run(LiveRecordingFiles::saved()).dump();
}

// Not a journey of its own: the studio process that the kill journey starts and kills.
// It records as the desk does and reports the part file and the frames written.
TEST_F(LiveOutputJourney, RecordingStudioForTheKillJourney)
{
    const QString reportDir = qEnvironmentVariable(kChildDirVariable);
    if (reportDir.isEmpty())
        GTEST_SKIP() << "started only by the kill journey";
    open();
    useQuality(1080, 24);
    ASSERT_TRUE(start(true));
    const QString part = LiveRecordingFiles::partPathFor(goLive->run().recordingPath.value_or(QString()));
    const QString ownHome = QString::fromStdString(home.dir().path().string());
    QFile report(reportDir + QStringLiteral("/report.txt"));
    for (;;) {
        waitUntil([] { return false; }, 200);
        if (!report.open(QIODevice::WriteOnly | QIODevice::Truncate))
            continue;
        report.write(QStringLiteral("%1\n%2\n%3\n").arg(part, ownHome)
                         .arg(plugins.program->engine().framesSent.load()).toUtf8());
        report.close();
    }
}

TEST_F(LiveOutputJourney, ARecordingKilledWithSigkillIsOfferedAtTheNextOpeningAndSavedWhole)
{
    testsupport::TempDir reports;
    ::setenv(kChildDirVariable, reports.path().c_str(), 1);
    testsupport::SpawnedProcess studio;
    const bool spawned = studio.start({QCoreApplication::applicationFilePath().toStdString(),
                                       "--gtest_filter=LiveOutputJourney.RecordingStudioForTheKillJourney"},
                                      (reports / "studio.log").string());
    ::unsetenv(kChildDirVariable);
    ASSERT_TRUE(spawned);
    QStringList report;
    const auto readReport = [&] {
        QFile f(QString::fromStdString((reports / "report.txt").string()));
        report = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')) : QStringList();
        return report.size() >= 3 ? report[2].toLongLong() : 0;
    };
    // A studio that failed ends by itself (a zombie until it is reaped).
    const auto studioGone = [&] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(studio.pid()));
        return !stat.open(QIODevice::ReadOnly) || QString::fromLatin1(stat.readAll()).section(QLatin1Char(')'), 1).trimmed().startsWith(QLatin1Char('Z'));
    };
    // Three seconds of pictures at 24 fps written, then killed without a word.
    ASSERT_TRUE(waitUntil([&] { return readReport() >= 72 || studioGone(); }, 90000) && !studioGone())
        << "the studio never recorded; its log: " << (reports / "studio.log").string();
    studio.kill();
    const QString part = report[0];
    const QString childHome = report[1];
    ASSERT_TRUE(part.endsWith(QStringLiteral(".part.mp4"))) << part.toStdString();
    ASSERT_TRUE(QFileInfo::exists(part));
    QProcess decode;
    decode.start(QStringLiteral("ffmpeg"), {"-v", "error", "-i", part, "-f", "null", "-"});
    ASSERT_TRUE(decode.waitForFinished(60000));
    EXPECT_EQ(decode.exitCode(), 0) << decode.readAllStandardError().toStdString();
    const Probed partProbed = probedOf(part);
    EXPECT_GE(partProbed.frames, 24);
    const QStringList& partStreams = partProbed.streams;
    EXPECT_EQ(partStreams.value(0), QStringLiteral("h264"));
    // A live recorder on a busy machine drops a late picture rather than fall behind, so
    // the average rate of three seconds may round to 23.
    const QString picture = partStreams.value(2);
    EXPECT_TRUE(picture == QStringLiteral("1920x1080@24") || picture == QStringLiteral("1920x1080@23")) << picture.toStdString();
    // The killed studio left its home behind.

    // The next opening of the studio (the same user's files: the part is moved into this
    // process's record folder) offers it, and "Save now" saves a file that plays.
    const QString left = LiveRecordingFiles::recordDir() + QLatin1Char('/') + QFileInfo(part).fileName();
    ASSERT_TRUE(QFile::copy(part, left));
    if (childHome.startsWith(QDir::tempPath() + QStringLiteral("/tarnwick-test-")))
        QDir(childHome).removeRecursively();
    const QString saves = home.path("Saved recordings");
    run(SettingsService::setExportPath(saves));
    SceneBook book;
    book.landscape = LiveScenes({LiveScene(QStringLiteral("a"), QStringLiteral("Studio"))}, 0);
    project = run(LiveProjectService::create(QStringLiteral("Morning"), book.encode()));
    screen = std::make_unique<LiveStreamScreen>(project.id, nullptr, StudioHooks{});
    QStringList toasts;
    QObject::connect(screen.get(), &LiveStreamScreen::toasted, [&toasts](const QString& t) { toasts << t; });
    int offered = 0;
    LiveRecordingRecovery::of(screen.get())->offerDialog = [&](QWidget*, int count) -> QCoro::Task<bool> {
        offered += count;
        co_return true;
    };
    ASSERT_TRUE(waitUntil([&] { return toasts.contains(QStringLiteral("Recording saved to your files.")); }, 60000))
        << toasts.join(QStringLiteral(" / ")).toStdString();
    EXPECT_EQ(offered, 1);
    // The offer came after the pause that follows the studio's first picture (passed at once here).
    EXPECT_EQ(LiveStreamScreen::kAfterFirstFrameMs, 600);
    EXPECT_EQ(std::count(clock.passed.begin(), clock.passed.end(), LiveStreamScreen::kAfterFirstFrameMs), 1);
    const QString saved = saves + QLatin1Char('/') + LiveRecordingFiles::finalPathFor(QFileInfo(part).fileName());
    ASSERT_TRUE(QFileInfo(saved).isFile()) << saved.toStdString();
    QProcess check;
    check.start(QStringLiteral("ffmpeg"), {"-v", "error", "-i", saved, "-f", "null", "-"});
    ASSERT_TRUE(check.waitForFinished(60000));
    EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardError().toStdString();
    EXPECT_EQ(streamsOf(saved).value(0), QStringLiteral("h264"));
}

// The start's wait under a clock that jumps (its 40 s deadline passes at once): the app
// gives up on a start while the engine is still connecting. What the app says and what
// the engine does must agree. (The engine's preview alone: a studio's own waits would
// jump too.)
TEST_F(LiveOutputJourney, AStartTheAppGaveUpOnNeverGoesOnAirBehindItsBack)
{
    tarnwicklive::LiveEngineWin& engine = plugins.program->engine();
    tarnwicklive::LivePreviewConfig config;
    config.width = 320;
    config.height = 180;
    ASSERT_TRUE(engine.StartPreview(config)) << engine.previewError();
    const auto settled = [&] { return waitUntil([&] { return !engine.starting.load(); }, 30000); };
    const auto giveUpAtOnce = [](QString url) {
        testsupport::VirtualPollClock clock;
        return run(LiveStreamService::goLive(url, QStringLiteral("k"), 800));
    };
    // A server that takes the connection and never answers: the start is withdrawn at
    // once instead of connecting on for the network timeout.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    EXPECT_FALSE(giveUpAtOnce(QStringLiteral("rtmp://127.0.0.1:%1/app").arg(silent.serverPort())));
    EXPECT_EQ(LiveStreamService::lastStartError,
              QStringLiteral("The server did not answer. Check the connection and try again."));
    ASSERT_TRUE(settled());
    EXPECT_FALSE(engine.live.load());
    EXPECT_TRUE(engine.previewRunning.load());

    // A server that answers: the start is either withdrawn in time or already live, and
    // the answer says which.
    const int port = testsupport::freeLoopbackPort();
    testsupport::LoopbackRtmpServer listener(port, home.path("raced.flv").toStdString(), "k");
    ASSERT_TRUE(listener.started());
    const bool started = giveUpAtOnce(QStringLiteral("rtmp://127.0.0.1:%1/app").arg(port));
    ASSERT_TRUE(settled());
    EXPECT_EQ(engine.live.load(), started);
    EXPECT_TRUE(engine.previewRunning.load());
}
