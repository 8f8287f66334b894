#pragma once
// The live studio on the real program engine, registered in this process: what the box
// tests that read the engine's composed frame start from.

#include <gtest/gtest.h>

#include <memory>

#include "app/models/live/live_scene.h"
#include "app/models/live/scene_book.h"
#include "app/screens/live_studio/live_stream_screen.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/services/live/live_project_service.h"
#include "app/services/live/live_stream_service.h"
#include "engine_qt/embedding.h"
#include "native/live/plugin/live_stream_plugin.h"
#include "support/event_wait.h"
#include "support/isolated_home.h"
#include "support/run_task.h"

namespace enginefixtures {

class StudioOnTheEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        plugins = tarnwicklive::LiveStreamPlugin::registerChannels(
            embedding.pluginRegistry()->registrarForPlugin("LiveStreamPlugin"));
        ASSERT_TRUE(plugins.program);
        LiveStreamService::forgetLayers();
    }
    // The studio goes before the engine it talks to; stopping the output leaves the
    // shared stream service clean for the next test.
    void TearDown() override
    {
        screen.reset();
        testsupport::run(LiveStreamService::stopLive());
        embedding.shutdown();
    }

    // A new project of `book`, opened with `hooks` once the engine's preview runs.
    void openStudio(const QString& title, const SceneBook& book, StudioHooks hooks = {})
    {
        const LiveProject project = testsupport::run(LiveProjectService::create(title, book.encode()));
        screen = std::make_unique<LiveStreamScreen>(project.id, nullptr, std::move(hooks));
        ASSERT_TRUE(testsupport::waitUntil([&] { return screen->opened(); }, 60000));
        ASSERT_TRUE(screen->state().previewOn) << LiveStreamService::lastStartError.value_or(QString()).toStdString();
    }

    testsupport::IsolatedHome home;
    engine_qt::Embedding embedding;
    tarnwicklive::LiveStreamPlugin::Registered plugins;
    std::unique_ptr<LiveStreamScreen> screen;
};

} // namespace enginefixtures
