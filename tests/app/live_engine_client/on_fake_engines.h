#pragma once
// Both live engines faked on one embedding, in a home of the test's own and on a virtual
// poll clock: what the studio tests without a real engine start from.

#include <gtest/gtest.h>

#include "engine_qt/embedding.h"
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
};

} // namespace enginefixtures
