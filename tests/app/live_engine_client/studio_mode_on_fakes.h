#pragma once
// The studio on fake engines for the tests that follow the layer messages into studio
// mode: the shared preview session stopped before and after, so that each test starts
// its own, and both engines answer their start.

#include <memory>

#include "app/screens/live_studio/desk/live_studio_desk.h"
#include "app/screens/live_studio/desk/studio_preview.h"
#include "app/screens/live_studio/live_stream_screen.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/services/live/live_preview_session.h"
#include "app/services/live/live_project_service.h"
#include "app/services/live/live_stream_service.h"
#include "on_fake_engines.h"
#include "support/event_wait.h"
#include "support/run_task.h"

namespace enginefixtures {

class StudioModeOnFakes : public OnFakeEngines {
protected:
    void SetUp() override
    {
        testsupport::run(LivePreviewSession::instance().stop());
        LiveStreamService::forgetLayers();
        fake.script("startPreview", {testsupport::FakeLiveChannel::Answer::of(int64_t(7))});
        previewFake.script("startPreview", {testsupport::FakeLiveChannel::Answer::of(int64_t(9))});
    }
    void TearDown() override
    {
        screen.reset();
        LiveStreamService::layerTap = nullptr;
        testsupport::run(LivePreviewSession::instance().stop());
    }

    LiveStudioState& st() { return screen->state(); }
    // Studio mode with scene `stage` on Preview: the desk's studio preview starts the
    // preview engine and mirrors the layer messages to it through the gate.
    void enterStudio(int stage)
    {
        if (!st().desk.studioMode)
            screen->desk()->toggleStudio();
        st().editIdx = stage;
        ASSERT_TRUE(testsupport::waitUntil([&] { return screen->desk()->preview()->running(); }));
        testsupport::spin(30);
        previewFake.clear();
    }

    LiveProject project;
    std::unique_ptr<LiveStreamScreen> screen;
};

} // namespace enginefixtures
