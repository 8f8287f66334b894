// Device boxes with the real program engine, started by the studio: a network camera
// pulls a stream that a local ffmpeg serves, reaches "Live", and once that server is
// ended by its pid goes "Reconnecting" with one error dialog; a camera that serves one
// client brings its picture and sound over that one connection; a window capture of another
// program's solid red window shows red in the engine's composed frame.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "app/screens/live_studio/sources/network_sources.h"
#include "app/services/settings_service.h"
#include "app/widgets/desk/zq_overlay.h"
#include "app/widgets/live_dialog.h"
#include "composed_frame.h"
#include "studio_on_the_engine.h"
#include "support/spawned_process.h"

using testsupport::run;
using testsupport::waitUntil;

namespace {

// Listening on port 0 lets the kernel pick a free port. The probe closes when it goes out of
// scope, which leaves the number free for the ffmpeg server to bind.
int freeLocalPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Whether something listens on the local port, read from the kernel's table: a test
// connection would use up the one client that "ffmpeg -listen 1" serves.
bool portListening(int port)
{
    // The kernel writes the port as four upper-case hex digits after the address, so port 8080 is
    // looked up as ":1F90". Of the split fields, index 1 is the local address and index 3 the
    // socket state, where 0A means listening. The header line matches neither. An unreadable table
    // counts as not listening, so a waiting caller just asks again.
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    const QString local = QStringLiteral(":%1").arg(port, 4, 16, QLatin1Char('0')).toUpper();
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 3 && QString::fromLatin1(fields[1]).endsWith(local) && fields[3] == "0A")
            return true;
    }
    return false;
}

// "ffmpeg -listen 1" serves one client and ends: a first open of the engine that gives up
// early leaves it a zombie, read from its stat line without reaping it.
bool processEnded(pid_t pid)
{
    // No stat file means the process is gone altogether.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    // The program name stands in parentheses and may itself hold spaces or a bracket, so the state
    // letter is found from the last ")": in "123 (ffmpeg) Z 1" it is two characters further on. A
    // line without a bracket counts as ended.
    const int close = line.lastIndexOf(')');
    return close < 0 || line.mid(close + 2, 1) == "Z";
}

// One box of full width and height, so the centre pixel that the tests read from the composed
// frame belongs to the source under test.
LiveScene wholeBoxScene(const LiveSource& source)
{
    LiveScene scene(QStringLiteral("a"), QStringLiteral("Device"));
    SceneRect whole;
    whole.w = 1;
    whole.h = 1;
    scene.customRects = std::vector<SceneRect>{whole};
    scene.windows = {source};
    return scene;
}

class DeviceSourcesOnTheEngine : public enginefixtures::StudioOnTheEngine {
protected:
    void SetUp() override
    {
        enginefixtures::StudioOnTheEngine::SetUp();
        // A fatal assertion in the base set-up only returns from that function, so it has to be
        // asked for here before going on.
        if (HasFatalFailure())
            return;
        run(SettingsService::setLiveMicTipSeen());
    }
    // Stores a project holding just this source and opens the studio on it by id. The preview flag
    // is read only after the screen reports itself opened; if the preview is off, the engine's
    // last start error is printed.
    void open(const LiveSource& source)
    {
        SceneBook book;
        book.landscape = LiveScenes({wholeBoxScene(source)}, 0);
        const LiveProject project = run(LiveProjectService::create(QStringLiteral("Devices"), book.encode()));
        screen = std::make_unique<LiveStreamScreen>(project.id, nullptr, StudioHooks{});
        screen->resize(1280, 800);
        screen->show();
        ASSERT_TRUE(waitUntil([&] { return screen->opened(); }, 60000));
        ASSERT_TRUE(screen->state().previewOn) << LiveStreamService::lastStartError.value_or(QString()).toStdString();
    }
};

} // namespace

TEST_F(DeviceSourcesOnTheEngine, ANetworkCameraGoesLiveAndReconnectsWithOneDialogWhenItsServerEnds)
{
    const int port = freeLocalPort();
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/cam.ts";
    // "-re" sends at playing speed, as a camera would, and "-g 25" at 25 frames a second gives a
    // key frame each second, so a client that joins late soon has a picture to decode.
    const std::vector<std::string> serve{"ffmpeg", "-hide_banner", "-loglevel", "error", "-re", "-f", "lavfi", "-i",
                                         "testsrc=size=640x360:rate=25", "-c:v", "libx264", "-preset", "ultrafast",
                                         "-tune", "zerolatency", "-g", "25", "-f", "mpegts", "-listen", "1", url};
    testsupport::SpawnedProcess server;
    ASSERT_TRUE(server.start(serve));
    ASSERT_TRUE(waitUntil([&] { return portListening(port); }, 30000));
    open(LiveSource(LiveSourceType::network, QString::fromStdString(url)));
    NetworkSources& net = *NetworkSources::of(screen.get());
    // Each call runs one poll first and then reads box 0, so waiting on this also drives the
    // polling.
    const auto stateIs = [&](const char* state) {
        run(net.pollNetworkSources());
        const auto status = net.status(0);
        return status && status->state == QLatin1String(state);
    };
    ASSERT_TRUE(waitUntil(
        [&] {
            // With its single client gone the server has ended, so it is started again on the same
            // address before the next poll.
            if (processEnded(server.pid()))
                server.start(serve);
            return stateIs("live");
        },
        60000))
        << NetworkSources::netStateLabel(net.status(0)).toStdString();

    server.stop();
    // Nothing restarts the server from here on. Either state is accepted, and the retry label
    // below is checked only for "reconnecting".
    ASSERT_TRUE(waitUntil([&] { return stateIs("reconnecting") || stateIs("error"); }, 60000));
    ASSERT_TRUE(waitUntil(
        [&] {
            // The dialog may come some polls after the state changed, so polling goes on until the
            // top overlay's card is a LiveDialog.
            run(net.pollNetworkSources());
            ZqOverlay* top = ZqOverlay::topOf(screen->window());
            return top && qobject_cast<LiveDialog*>(top->card()) != nullptr;
        },
        60000));
    const auto status = net.status(0);
    ASSERT_TRUE(status.has_value());
    if (status->state == QLatin1String("reconnecting")) {
        EXPECT_EQ(NetworkSources::netStateLabel(status),
                  QStringLiteral("Reconnecting (try %1)…").arg(status->retries));
    }
    auto* dialog = qobject_cast<LiveDialog*>(ZqOverlay::topOf(screen->window())->card());
    EXPECT_EQ(dialog->titleText(), QStringLiteral("Network camera not connecting"));
    // Further ticks with the same error open nothing more.
    for (int i = 0; i < 3; ++i)
        run(net.pollNetworkSources());
    // The same pointer as before the extra polls: the dialog was neither closed nor replaced.
    EXPECT_EQ(net.errorDialog(), dialog);
}

TEST_F(DeviceSourcesOnTheEngine, AOneClientNetworkCameraBringsItsPictureAndSoundOverThatOneConnection)
{
    const int port = freeLocalPort();
    const std::string url = "rtmp://127.0.0.1:" + std::to_string(port) + "/live/cam";
    testsupport::SpawnedProcess server;
    ASSERT_TRUE(server.start({"ffmpeg", "-hide_banner", "-loglevel", "error", "-re", "-f", "lavfi", "-i",
                              "color=c=0x2060e0:s=640x360:r=25", "-f", "lavfi", "-i",
                              "sine=frequency=440:sample_rate=48000", "-c:v", "libx264", "-preset", "ultrafast",
                              "-tune", "zerolatency", "-g", "25", "-c:a", "aac", "-f", "flv", "-listen", "1", url}));
    ASSERT_TRUE(waitUntil([&] { return portListening(port); }, 30000));
    LiveSource camera(LiveSourceType::network, QString::fromStdString(url));
    camera.audioOn = true;
    open(camera);
    NetworkSources& net = *NetworkSources::of(screen.get());
    enginefixtures::ComposedFrame frame;
    // Set once and never cleared: an open error reported while picture or sound already arrives
    // would point to a second connection, which this server refuses.
    bool openFailureWhilePlaying = false;
    double level = 0.0;
    const auto bothArrive = [&] {
        run(net.pollNetworkSources());
        const auto status = net.status(0);
        // Reset on each round, so an old level cannot stand in for sound that has stopped. The
        // loudest "win:" entry counts.
        level = 0.0;
        for (const auto& [name, value] : run(LiveStreamService::sourceLevels()))
            if (name.startsWith(QLatin1String("win:")))
                level = std::max(level, value);
        const bool live = status && status->state == QLatin1String("live");
        if ((live || level > 0.0) && status && status->error.contains(QLatin1String("could not open")))
            openFailureWhilePlaying = true;
        // Picture and sound must hold in the same round; a frame is grabbed only once the state
        // and the level are good.
        if (!live || level < 0.01 || !frame.grab())
            return false;
        // The colour passes through lossy video, so each channel may be up to 23 off: red 0x20
        // (32) passes from 9 to 55.
        const auto px = frame.centre();
        return std::abs(px.r - 0x20) < 24 && std::abs(px.g - 0x60) < 24 && std::abs(px.b - 0xe0) < 24;
    };
    ASSERT_TRUE(waitUntil(bothArrive, 60000))
        << NetworkSources::netStateLabel(net.status(0)).toStdString() << " level " << level;
    EXPECT_FALSE(openFailureWhilePlaying);
    // The server ends when its client leaves and is not restarted in this test, so a running
    // process means the first connection was kept.
    EXPECT_FALSE(processEnded(server.pid())) << "the camera's one client is still served";
}

TEST_F(DeviceSourcesOnTheEngine, AWindowCaptureShowsThatWindowsColourInTheComposedFrame)
{
    testsupport::SpawnedProcess red;
    ASSERT_TRUE(red.start({"ffplay", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                           "color=c=red:s=320x240:r=10", "-window_title", "RedWin", "-noborder", "-an"}));
    LiveSource capture(LiveSourceType::screen);
    // The capture starts without naming a window; title, class and program are filled in below
    // once the window is listed.
    capture.screen = Json{{"scMode", 1}, {"scCursor", false}, {"scClient", true}, {"scName", "App window"}};
    open(capture);
    // The window as the capture dialog would list it.
    nlohmann::json listed;
    // The player's window appears some time after its process starts, so the list is asked again
    // until the title turns up.
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const nlohmann::json& w : run(LiveStreamService::screenWindows()))
                if (w.value("title", std::string()) == "RedWin")
                    listed = w;
            return !listed.is_null();
        },
        30000));
    LiveScene& scene = screen->state().scenes().scenes[0];
    scene.windows[0]->screen["scWinTitle"] = listed.value("title", std::string());
    scene.windows[0]->screen["scWinClass"] = listed.value("cls", std::string());
    scene.windows[0]->screen["scWinExe"] = listed.value("exe", std::string());
    // The edits above change only the studio's scene data, so the scene is saved and then pushed
    // before the frame is checked.
    screen->saveScenes();
    run(screen->pushActiveScene());

    enginefixtures::ComposedFrame frame;
    const bool shown = waitUntil(
        [&] {
            if (!frame.grab())
                return false;
            const auto px = frame.centre();
            return px.r > 180 && px.g < 80 && px.b < 80;
        },
        30000);
    // Without any grabbed bytes there is no pixel to read, so the failure message prints -1
    // instead of calling centre().
    const bool seen = !frame.bytes.isEmpty();
    ASSERT_TRUE(shown) << "centre " << (seen ? frame.centre().r : -1) << "," << (seen ? frame.centre().g : -1) << ","
                       << (seen ? frame.centre().b : -1) << " listed " << listed.dump();
}
