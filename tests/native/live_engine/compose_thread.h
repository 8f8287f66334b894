#pragma once
// The engine's GL state belongs to its compose thread: tests that draw with it or read it
// back post their work there and wait for it.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>

#include "live/engine/live_engine_win.h"

namespace livetest {

// Runs `task` on the engine's compose thread and waits up to ten seconds for it.
inline void onComposeThread(tarnwicklive::LiveEngineWin& engine, const std::function<void()>& task)
{
    std::promise<void> done;
    auto finished = done.get_future();
    engine.PostToRenderThread([&] {
        task();
        done.set_value();
    });
    ASSERT_EQ(finished.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

} // namespace livetest
