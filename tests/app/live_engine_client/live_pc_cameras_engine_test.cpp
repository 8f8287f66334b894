// The computer's cameras with the real program engine, started by the studio: this
// machine has no capture node, so the list comes back empty, once per load, and a load
// asked while one runs starts no second engine poll.
#include <gtest/gtest.h>

#include <memory>

#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/live_stream_screen.h"
#include "app/screens/live_studio/live_studio_state.h"
#include "app/screens/live_studio/sources/pc_cameras.h"
#include "app/screens/live_studio/studio_hooks.h"
#include "app/services/live/live_project_service.h"
#include "app/services/live/live_stream_service.h"
#include "engine_qt/embedding.h"
#include "native/live/plugin/live_stream_plugin.h"
#include "support/event_wait.h"
#include "support/isolated_home.h"
#include "support/run_task.h"

using testsupport::run;
using testsupport::waitUntil;

namespace {

// Runs against the plugin registered on the embedding instead of a scripted fake, so the waits in
// the test are real time with an upper bound, not steps of a virtual clock.
class PcCamerasOnTheEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        plugins = tarnwicklive::LiveStreamPlugin::registerChannels(
            embedding.pluginRegistry()->registrarForPlugin("LiveStreamPlugin"));
        ASSERT_TRUE(plugins.program);
        // The layer memory is static in the service and outlives a fixture, so it is emptied
        // before the screen is built.
        LiveStreamService::forgetLayers();
    }
    void TearDown() override
    {
        // The screen goes before the stop and the shutdown, so it does not outlive the engine it
        // talks to, and the stop is awaited while the embedding can still carry its calls.
        screen.reset();
        run(LiveStreamService::stopLive());
        embedding.shutdown();
    }

    // Declared first and so destroyed last, after the members that may still use the home folder.
    testsupport::IsolatedHome home;
    engine_qt::Embedding embedding;
    tarnwicklive::LiveStreamPlugin::Registered plugins;
    std::unique_ptr<LiveStreamScreen> screen;
};

} // namespace

TEST_F(PcCamerasOnTheEngine, TheListOfAMachineWithoutCamerasIsEmptyAndLoadsOneAtATime)
{
    SceneBook book;
    LiveScene studio(QStringLiteral("a"), QStringLiteral("Studio"));
    // This camera window is what makes the cameraOn check below hold.
    studio.windows[0] = LiveSource(LiveSourceType::camera);
    book.landscape = LiveScenes({studio}, 0);
    const LiveProject project = run(LiveProjectService::create(QStringLiteral("Cameras"), book.encode()));
    screen = std::make_unique<LiveStreamScreen>(project.id, nullptr, StudioHooks{});
    ASSERT_TRUE(waitUntil([&] { return screen->opened(); }, 60000));
    ASSERT_TRUE(screen->state().previewOn) << LiveStreamService::lastStartError.value_or(QString()).toStdString();
    EXPECT_TRUE(screen->state().cameraOn) << "a camera box asks for the camera";

    PcCameras& cameras = *PcCameras::of(screen.get());
    auto first = cameras.loadPcCameras();
    // The flag is already up when the call returns, before the event loop turns; without that the
    // next call would not overlap the first.
    ASSERT_TRUE(cameras.loading());
    auto second = cameras.loadPcCameras();
    EXPECT_TRUE(second.isReady()) << "no second poll while one runs";
    ASSERT_TRUE(waitUntil([&] { return first.isReady(); }, 30000));
    EXPECT_TRUE(cameras.cameras().empty());
    EXPECT_FALSE(cameras.loading());
}
