#pragma once
// The live studio opened on a stored project, with both engines faked: what the canvas
// tests of boxes, sources, guests and lists start from.

#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

#include <nlohmann/json.hpp>

#include "app/models/live/live_scene.h"
#include "app/models/live/scene_book.h"
#include "app/screens/live_studio/desk/live_studio_desk.h"
#include "app/screens/live_studio/live_stream_screen.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/services/live/live_preview_session.h"
#include "app/services/live/live_project_service.h"
#include "app/services/settings_service.h"
#include "app/utils/json_reader.h"
#include "engine_qt/embedding.h"
#include "support/event_wait.h"
#include "support/fake_live_engine.h"
#include "support/isolated_home.h"
#include "support/run_task.h"
#include "support/virtual_poll_clock.h"

namespace canvasfixtures {

class StudioOnFakes : public ::testing::Test {
protected:
    // A new project of `book`, opened once its desk read its preferences.
    LiveStreamScreen& openStudio(const QString& title, const SceneBook& book)
    {
        project = testsupport::run(LiveProjectService::create(title, book.encode()));
        return reopenStudio();
    }
    LiveStreamScreen& reopenStudio()
    {
        // The first-run microphone tip is a dialog over the desk that no case here reads.
        testsupport::run(SettingsService::setLiveMicTipSeen());
        screen = std::make_unique<LiveStreamScreen>(project.id, nullptr);
        EXPECT_TRUE(testsupport::waitUntil([&] { return screen->opened() && screen->desk()->prefsLoaded(); }));
        settle();
        return *screen;
    }
    // The studio closed and the shared preview session stopped, so the next test starts clean.
    void closeStudio()
    {
        screen.reset();
        testsupport::run(LivePreviewSession::instance().stop());
    }
    // Three turns of the event loop: the desk's queued rebuilds have run.
    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            bool done = false;
            QTimer::singleShot(0, [&] { done = true; });
            ASSERT_TRUE(testsupport::waitUntil([&] { return done; }));
        }
    }
    LiveStudioState& st() { return screen->state(); }
    LiveScene& scene(int index) { return st().scenes().scenes[static_cast<std::size_t>(index)]; }
    LiveSource& box(int scn, int win) { return *scene(scn).windows[static_cast<std::size_t>(win)]; }
    SceneBook stored()
    {
        const auto record = testsupport::run(LiveProjectService::load(project.id));
        return record ? SceneBook::decode(record->scenes).book : SceneBook();
    }
    // The window `win` of the scene map the program engine was sent last (empty when none).
    nlohmann::ordered_json sentWindow(int win)
    {
        const engine::EncodableValue args = fake.lastArgs("setScene");
        const auto* map = args.getIf<engine::EncodableMap>();
        const auto it = map ? map->find(engine::EncodableValue("scene")) : engine::EncodableMap::const_iterator();
        const auto* text = map && it != map->end() ? it->second.getIf<std::string>() : nullptr;
        const auto sent = text ? readJson(QByteArray::fromStdString(*text), kJsonMessageCap) : std::nullopt;
        if (sent && sent->contains("windows"))
            for (const nlohmann::ordered_json& w : sent->at("windows"))
                if (w.value("win", -1) == win)
                    return w;
        return nlohmann::ordered_json::object();
    }

    testsupport::IsolatedHome home;
    testsupport::VirtualPollClock clock;
    engine_qt::Embedding embedding;
    testsupport::FakeLiveEngine fake{embedding};
    testsupport::FakeLivePreviewEngine previewFake{embedding};
    LiveProject project;
    std::unique_ptr<LiveStreamScreen> screen;
};

} // namespace canvasfixtures
