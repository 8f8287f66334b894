// 3D studio windows in the live engines as they compose on the CPU: the studio's last pass
// finished there gives the GPU's picture, and a preview engine showing the program's
// studio from the same camera takes the program's pictures instead of drawing its own.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "live/engine/live_cam_share_win.h"
#include "live/engine/live_engine_win.h"
#include "live/engine/live_studio3d_source.h"
#include "live/sources/live_thread_reaper.h"
#include "live/studio3d/live_studio3d_win.h"
#include "studio_model_files.h"
#include "support/test_paths.h"

using namespace tarnwicklive;
using namespace studiotest;
using namespace std::chrono_literals;

namespace studioengines {

constexpr int kEngineW = 320;
constexpr int kEngineH = 180;

std::string writeSet(const std::filesystem::path& path)
{
    SceneGlb scene;
    scene.box("Floor", {-5, -0.02f, -5}, {5, 0, 5}, 0);
    scene.box("Desk", {-1, 0, -0.5f}, {1, 0.8f, 0.5f}, 1);
    scene.box("Wall", {-3, 0.4f, -3}, {3, 3, -2.9f}, 2);
    return writeFile(path, scene.file(R"({"name":"Floor","pbrMetallicRoughness":{"baseColorFactor":[0.3,0.3,0.34,1],"roughnessFactor":0.3}},)"
                                      R"({"name":"Wood","pbrMetallicRoughness":{"baseColorFactor":[0.5,0.35,0.2,1]}},)"
                                      R"({"name":"Glow","emissiveFactor":[0.2,0.4,1.0]})"));
}

std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// One studio window over the canvas.
std::string studioScene(const std::string& model, double drift)
{
    const std::string studio = R"({"model":)" + quoted(model) +
                               R"(,"quality":0,"exposure":0.4,"vignette":0.3,"drift":{"amount":)" + std::to_string(drift) +
                               R"(,"speed":0.5},"shots":[{"id":"side","pos":[3,1.5,2],"target":[0,0.5,0]}],)"
                               R"("lights":[{"type":1,"pos":[3,4,4]},{"pos":[-2,2,1]}]})";
    return R"({"windows":[{"win":0,"type":"studio","x":0,"y":0,"w":1,"h":1,"studioJson":)" + quoted(studio) + "}]}";
}

// A studio window on the left half whose screen shows window 1, a picture on the right
// half: as the desk sends it, the picture is flagged a slot unless `flat`.
std::string slotScene(const std::string& model, const std::string& picture, bool flat)
{
    const std::string studio = R"({"model":)" + quoted(model) +
                               R"(,"quality":0,"shots":[{"id":"side","pos":[3,1.5,2],"target":[0,0.5,0]}],)"
                               R"("slots":[{"id":"screen_1","type":"screen","win":1,"pos":[0,1.5,-2.8]}]})";
    return R"({"windows":[{"win":0,"type":"studio","x":0,"y":0,"w":0.5,"h":1,"studioJson":)" + quoted(studio) +
           R"(},{"win":1,"type":"image","x":0.5,"y":0,"w":0.5,"h":1,"path":)" + quoted(picture) +
           (flat ? "}]}" : R"(,"studioSlot":true}]})");
}

// A plain red picture file (binary PPM).
std::string writeRedPicture(const std::filesystem::path& path)
{
    std::string file = "P6\n32 18\n255\n";
    for (int i = 0; i < 32 * 18; ++i)
        file += std::string("\xFF\x00\x00", 3);
    return writeFile(path, file);
}

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

std::vector<uint8_t> grab(LiveEngineWin& engine)
{
    engine.grabRequest.store(true);
    std::vector<uint8_t> px;
    int32_t w = 0, h = 0;
    waitFor([&] { return engine.takeGrab(px, w, h) && !engine.grabRequest.load(); }, 5s);
    return px;
}

// The pictures the engine's studio window has drawn, read on its compose thread.
int64_t drawnFrames(LiveEngineWin& engine)
{
    auto drawn = std::make_shared<std::atomic<int64_t>>(-2);
    engine.PostToRenderThread([&engine, drawn] {
        const auto source = std::dynamic_pointer_cast<LiveStudio3dSource>(engine.studioOf(0));
        drawn->store(source ? int64_t(source->studio().framesDrawn) : -1);
    });
    waitFor([&] { return drawn->load() != -2; }, 5s);
    return drawn->load();
}

// The studio has drawn a picture and the engine delivered a few frames since.
bool showsStudio(LiveEngineWin& engine)
{
    return waitFor([&] { return drawnFrames(engine) > 0; }) &&
           waitFor([&, from = engine.framesDelivered.load()] { return engine.framesDelivered.load() > from + 5; });
}

double psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    double sum = 0.0;
    size_t n = 0;
    for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
        for (int c = 0; c < 3; ++c, ++n) {
            const double d = double(a[i + c]) - double(b[i + c]);
            sum += d * d;
        }
    return n == 0 ? 0.0 : sum == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 * double(n) / sum);
}

class StudioEngines : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (int i = 0; i < 600 && LiveThreadReaper::instance().reap() > 0; ++i)
            std::this_thread::sleep_for(5ms);
    }
    testsupport::TempDir dir;
};

} // namespace studioengines

using studioengines::StudioEngines;

TEST_F(StudioEngines, AStudioWindowComposedOnTheCpuIsTheGpuPicture)
{
    using namespace studioengines;
    const std::string model = writeSet(dir / "set.glb");
    std::vector<uint8_t> pictures[2];
    const int32_t ways[2] = {LiveEngineWin::kCompositorGpu, LiveEngineWin::kCompositorCpu};
    for (int i = 0; i < 2; ++i) {
        LiveEngineWin engine;
        engine.compositor.store(ways[i]);
        LivePreviewConfig config;
        config.width = kEngineW;
        config.height = kEngineH;
        ASSERT_TRUE(engine.StartPreview(config)) << engine.previewError();
        engine.SetScene(studioScene(model, 0.0));
        ASSERT_TRUE(showsStudio(engine));
        pictures[i] = grab(engine);
        const int64_t cpuFrames = engine.cpuFramesComposed.load();
        engine.StopLive();
        EXPECT_EQ(cpuFrames > 0, i == 1);
    }
    ASSERT_EQ(pictures[0].size(), size_t(kEngineW) * kEngineH * 4);
    ASSERT_EQ(pictures[1].size(), pictures[0].size());
    EXPECT_GE(psnr(pictures[0], pictures[1]), 45.0);
}

TEST_F(StudioEngines, APreviewShowingTheProgramsStudioTakesItsPicturesUntilItsCameraGoesElsewhere)
{
    using namespace studioengines;
    const std::string model = writeSet(dir / "set.glb");
    auto share = std::make_shared<LiveCamShareWin>();
    LiveEngineWin program, preview;
    program.camShare = share;
    preview.preview = true;
    preview.camShareProgram = share;
    for (LiveEngineWin* engine : {&program, &preview})
        engine->compositor.store(LiveEngineWin::kCompositorCpu);
    LivePreviewConfig config;
    config.width = kEngineW;
    config.height = kEngineH;
    LivePreviewConfig monitor = config;
    monitor.width = kEngineW / 2;
    monitor.height = kEngineH / 2;
    monitor.designWidth = kEngineW;
    monitor.designHeight = kEngineH;
    ASSERT_TRUE(program.StartPreview(config)) << program.previewError();
    ASSERT_TRUE(preview.StartPreview(monitor)) << preview.previewError();
    // The camera drifts: every frame is a new picture.
    const std::string scene = studioScene(model, 1.0);
    program.SetScene(scene);
    preview.SetScene(scene);
    ASSERT_TRUE(showsStudio(program));
    ASSERT_TRUE(showsStudio(preview));

    const int64_t programFrom = drawnFrames(program), previewFrom = drawnFrames(preview);
    const int64_t delivered = preview.framesDelivered.load();
    ASSERT_TRUE(waitFor([&] { return preview.framesDelivered.load() > delivered + 30; }));
    const int64_t programDrew = drawnFrames(program) - programFrom, previewDrew = drawnFrames(preview) - previewFrom;
    EXPECT_GE(programDrew, 20);
    // (A program late by more than a few slots on a busy machine leaves it one to draw.)
    EXPECT_LE(previewDrew * 4, programDrew) << "the preview drew pictures of its own";
    // What it shows is the program's studio at its own size (the camera drifts between
    // the two grabs, so they agree only roughly).
    const std::vector<uint8_t> small = grab(preview), large = grab(program);
    ASSERT_EQ(small.size(), size_t(kEngineW / 2) * (kEngineH / 2) * 4);
    ASSERT_EQ(large.size(), size_t(kEngineW) * kEngineH * 4);
    std::vector<uint8_t> halved(small.size());
    for (int y = 0; y < kEngineH / 2; ++y)
        for (int x = 0; x < kEngineW / 2; ++x)
            for (int c = 0; c < 4; ++c) {
                int sum = 0;
                for (int k = 0; k < 4; ++k)
                    sum += large[(size_t(y * 2 + k / 2) * kEngineW + size_t(x * 2 + k % 2)) * 4 + c];
                halved[(size_t(y) * (kEngineW / 2) + x) * 4 + c] = uint8_t((sum + 2) / 4);
            }
    EXPECT_GE(psnr(small, halved), 20.0);
    // Its camera goes to another shot: it draws its own again.
    preview.StudioShot(0, "side", 0);
    const int64_t apart = drawnFrames(preview);
    EXPECT_TRUE(waitFor([&] { return drawnFrames(preview) >= apart + 10; }));
    preview.StopLive();
    program.StopLive();
}

TEST_F(StudioEngines, AWindowOnAStudiosScreenIsNotDrawnFlatOnTheProgramByEitherCompositor)
{
    using namespace studioengines;
    const std::string model = writeSet(dir / "set.glb");
    const std::string picture = writeRedPicture(dir / "red.ppm");
    auto redAt = [](const std::vector<uint8_t>& px, int x, int y) {
        const size_t i = (size_t(y) * kEngineW + x) * 4;
        return i + 2 < px.size() && px[i] > 200 && px[i + 1] < 60 && px[i + 2] < 60;
    };
    struct Way {
        int32_t compositor;
        bool flat;
    };
    // The same picture without the flag shows, so the file is read and drawn.
    const Way ways[] = {{LiveEngineWin::kCompositorCpu, true},
                        {LiveEngineWin::kCompositorGpu, false},
                        {LiveEngineWin::kCompositorCpu, false}};
    for (const Way& way : ways) {
        LiveEngineWin engine;
        engine.compositor.store(way.compositor);
        LivePreviewConfig config;
        config.width = kEngineW;
        config.height = kEngineH;
        ASSERT_TRUE(engine.StartPreview(config)) << engine.previewError();
        engine.SetScene(slotScene(model, picture, way.flat));
        ASSERT_TRUE(showsStudio(engine));
        // The picture is in (read on the compose thread), and a few frames went out since.
        ASSERT_TRUE(waitFor([&] {
            auto width = std::make_shared<std::atomic<int32_t>>(-1);
            engine.PostToRenderThread([&engine, width] {
                width->store(engine.sceneWindows.size() == 2 ? engine.sceneWindows[1].picture.width : 0);
            });
            return waitFor([&] { return width->load() >= 0; }, 5s) && width->load() > 0;
        }));
        const int64_t from = engine.framesDelivered.load();
        ASSERT_TRUE(waitFor([&] { return engine.framesDelivered.load() > from + 5; }));
        const std::vector<uint8_t> px = grab(engine);
        const int64_t cpuFrames = engine.cpuFramesComposed.load();
        engine.StopLive();
        const bool cpu = way.compositor == LiveEngineWin::kCompositorCpu;
        ASSERT_EQ(px.size(), size_t(kEngineW) * kEngineH * 4);
        EXPECT_EQ(redAt(px, kEngineW * 3 / 4, kEngineH / 2), way.flat) << (cpu ? "cpu" : "gpu");
        // A slot keeps nothing on the GPU path: the CPU composes the frame.
        EXPECT_EQ(cpuFrames > 0, cpu) << (way.flat ? "flat" : "slot");
    }
}
