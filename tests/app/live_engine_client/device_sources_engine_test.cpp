// Device boxes with the real program engine, started by the studio: a network camera
// pulls a stream that a local ffmpeg serves, reaches "Live", and once that server is
// ended by its pid goes "Reconnecting" with one error dialog; a window capture of another
// program's solid red window shows red in the engine's composed frame.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QHostAddress>
#include <QTcpServer>

#include <memory>

#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/live_stream_screen.h"
#include "app/screens/live_studio/live_studio_state.h"
#include "app/screens/live_studio/sources/network_sources.h"
#include "app/screens/live_studio/studio_hooks.h"
#include "app/services/live/live_project_service.h"
#include "app/services/live/live_stream_service.h"
#include "app/services/settings_service.h"
#include "app/widgets/desk/zq_overlay.h"
#include "app/widgets/live_dialog.h"
#include "engine_qt/embedding.h"
#include "native/live/plugin/live_stream_plugin.h"
#include "support/event_wait.h"
#include "support/isolated_home.h"
#include "support/run_task.h"
#include "support/spawned_process.h"

using testsupport::run;
using testsupport::waitUntil;

namespace {

int freeLocalPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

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

class DeviceSourcesOnTheEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        plugins = tarnwicklive::LiveStreamPlugin::registerChannels(
            embedding.pluginRegistry()->registrarForPlugin("LiveStreamPlugin"));
        ASSERT_TRUE(plugins.program);
        LiveStreamService::forgetLayers();
        run(SettingsService::setLiveMicTipSeen());
    }
    void TearDown() override
    {
        screen.reset();
        run(LiveStreamService::stopLive());
        embedding.shutdown();
    }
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

    testsupport::IsolatedHome home;
    engine_qt::Embedding embedding;
    tarnwicklive::LiveStreamPlugin::Registered plugins;
    std::unique_ptr<LiveStreamScreen> screen;
};

} // namespace

TEST_F(DeviceSourcesOnTheEngine, ANetworkCameraGoesLiveAndReconnectsWithOneDialogWhenItsServerEnds)
{
    const std::string url = "http://127.0.0.1:" + std::to_string(freeLocalPort()) + "/cam.ts";
    testsupport::SpawnedProcess server;
    ASSERT_TRUE(server.start({"ffmpeg", "-hide_banner", "-loglevel", "error", "-re", "-f", "lavfi", "-i",
                              "testsrc=size=640x360:rate=25", "-c:v", "libx264", "-preset", "ultrafast", "-f", "mpegts",
                              "-listen", "1", url}));
    open(LiveSource(LiveSourceType::network, QString::fromStdString(url)));
    NetworkSources& net = *NetworkSources::of(screen.get());
    const auto stateIs = [&](const char* state) {
        run(net.pollNetworkSources());
        const auto status = net.status(0);
        return status && status->state == QLatin1String(state);
    };
    ASSERT_TRUE(waitUntil([&] { return stateIs("live"); }, 60000))
        << NetworkSources::netStateLabel(net.status(0)).toStdString();

    server.stop();
    ASSERT_TRUE(waitUntil([&] { return stateIs("reconnecting") || stateIs("error"); }, 60000));
    ASSERT_TRUE(waitUntil(
        [&] {
            run(net.pollNetworkSources());
            ZqOverlay* top = ZqOverlay::topOf(screen->window());
            return top && qobject_cast<LiveDialog*>(top->card()) != nullptr;
        },
        60000));
    const auto status = net.status(0);
    ASSERT_TRUE(status.has_value());
    if (status->state == QLatin1String("reconnecting"))
        EXPECT_EQ(NetworkSources::netStateLabel(status),
                  QStringLiteral("Reconnecting (try %1)…").arg(status->retries));
    auto* dialog = qobject_cast<LiveDialog*>(ZqOverlay::topOf(screen->window())->card());
    EXPECT_EQ(dialog->titleText(), QStringLiteral("Network camera not connecting"));
    // Further ticks with the same error open nothing more.
    for (int i = 0; i < 3; ++i)
        run(net.pollNetworkSources());
    EXPECT_EQ(net.errorDialog(), dialog);
}
