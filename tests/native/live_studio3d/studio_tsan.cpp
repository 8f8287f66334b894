// Built into the engine's ThreadSanitizer target: the command thread asks pick and status
// while the compose thread renders, adopts a model and releases it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "core/gl/gl_context.h"
#include "live/sources/live_thread_reaper.h"
#include "live/studio3d/live_studio3d_win.h"
#include "studio_model_files.h"

using namespace tarnwicklive;

namespace {

// Two rounds run against the same polling thread, so pick and statusJson meet both a first load
// and a reload that follows releaseGl. The model, the query thread and the studio outlive both
// rounds; only the GL side is dropped in between.
TEST(StudioThreads, PickAndStatusWhileTheComposeThreadRenders)
{
    tarnwick::GlContext context;
    // A failed ASSERT leaves the test at once, so it has to come before the command thread exists:
    // destroying a joinable std::thread ends the process.
    ASSERT_TRUE(context.init());
    const auto folder = std::filesystem::temp_directory_path() /
                        ("studio_tsan_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(folder);
    studiotest::SceneGlb scene;
    scene.box("Floor", {-5, -0.02f, -5}, {5, 0, 5}, -1);
    scene.box("Desk", {-1, 0, -0.5f}, {1, 0.8f, 0.5f}, -1);
    const std::string path = studiotest::writeFile(folder / "set.glb", scene.file(""));
    LiveStudio3dWin studio;
    std::atomic<bool> stop{false};
    std::atomic<int> answers{0};
    std::thread commands([&] {
        while (!stop) {
            // Adds 1 only for an answer longer than two characters, so an empty string or a bare
            // "{}" does not count.
            answers += studio.pick(0.5, 0.6).size() > 2;
            answers += studio.statusJson().size() > 2;
        }
    });
    for (int round = 0; round < 2; ++round) {
        studio.setConfig(R"({"model":")" + path + R"(","quality":0,"drift":{"amount":1}})");
        // Stops at frame 21 at the earliest, after 21 renders, even if glReady came sooner, which
        // gives the queries time to overlap rendering. A slow load gets 400 frames with 2 ms
        // pauses, at least 800 ms.
        for (int frame = 0; frame < 400 && !(studio.glReady && frame > 20); ++frame) {
            studio.render(160, 90, 1000.0 + frame * 40, {});
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_TRUE(studio.glReady);
        studio.releaseGl();
    }
    // The command thread uses studio by reference, so it must end before studio goes out of scope.
    stop = true;
    commands.join();
    EXPECT_GT(answers.load(), 0);
    // Polls for up to 600 x 5 ms, about 3 s, until reap() returns 0, before the context and the
    // model folder go away.
    for (int i = 0; i < 600 && LiveThreadReaper::instance().reap() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    context.release();
    std::filesystem::remove_all(folder);
}

} // namespace
