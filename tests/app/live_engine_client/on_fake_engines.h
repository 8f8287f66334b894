#pragma once
// Both live engines faked on one embedding, in a home of the test's own and on a virtual
// poll clock: what the studio tests without a real engine start from.

#include <gtest/gtest.h>

#include "engine_qt/embedding.h"
#include "support/event_wait.h"
#include "support/fake_live_engine.h"
#include "support/isolated_home.h"
#include "support/virtual_poll_clock.h"

namespace enginefixtures {

class OnFakeEngines : public ::testing::Test {
protected:
    testsupport::IsolatedHome home;
    testsupport::VirtualPollClock clock;
    engine_qt::Embedding embedding;
    testsupport::FakeLiveEngine fake{embedding};
    testsupport::FakeLivePreviewEngine previewFake{embedding};

    // Waits for the end of a studio's start, when `asked` names of the current microphone
    // had been asked for before it: the start's longest chain, the microphone list (polled
    // until the fake engine's list times out), ends by asking for that name; what its
    // answer queues runs too.
    void waitStudioStarted(int asked)
    {
        testsupport::waitUntil([&] { return fake.count("currentMic") > asked; }, 10000);
        testsupport::drawQueued();
    }
};

} // namespace enginefixtures
