/*
 * Runs the whole studio renderer on small models written to a temporary folder and checks both its
 * pictures and its state. A test writes a model, applies a JSON configuration, renders until the
 * model is loaded and on the GPU, then reads pixels, counters or camera state. Rendering, readback
 * and release stay on the test thread, where the GL context is current; only status and pick are
 * called from a second thread. The last test goes through the engine's source interface instead of
 * the concrete class.
 */
#include "live/studio3d/live_studio3d_win.h"
#include "live/studio3d/studio_cpu_finish.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

#include "live/engine/live_source_factory.h"
#include "live/sources/live_thread_reaper.h"
#include "studio_gl_fixture.h"
#include "studio_model_files.h"

using namespace tarnwicklive;
using namespace studiotest;

namespace {

constexpr int kW = 320;
constexpr int kH = 180;

// Floor, desk and a wall that serves as a screen; materials grey, desk colour, emissive.
std::string writeStudioModel(const std::filesystem::path& path, float deskGrey = 0.25f)
{
    // The order of the boxes and of the materials below must match: floor 0, desk 1, wall 2. The
    // floor's top is at y = 0 and the desk stands on it.
    SceneGlb scene;
    scene.box("Floor", {-5, -0.02f, -5}, {5, 0, 5}, 0);
    scene.box("Desk", {-1, 0, -0.5f}, {1, 0.8f, 0.5f}, 1);
    scene.box("Wall", {-3, 0.4f, -3}, {3, 3, -2.9f}, 2);
    const std::string g = std::to_string(deskGrey);
    return writeFile(path, scene.file(R"({"name":"Floor","pbrMetallicRoughness":{"baseColorFactor":[0.3,0.3,0.34,1],"roughnessFactor":0.3}},)"
                                      R"({"name":"Wood","pbrMetallicRoughness":{"baseColorFactor":[)" + g + "," + g + "," + g +
                                      R"(,1],"metallicFactor":0}},)"
                                      R"({"name":"Glow","emissiveFactor":[0.2,0.4,1.0]})"));
}

// A test pattern (four coloured quarters) and a green-screen presenter (a red figure).
std::vector<uint8_t> pattern(int w, int h, bool presenter)
{
    std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
            if (presenter) {
                // The middle half of the width, from just below the top eighth down to the last
                // row. At 100 by 180 that is x 26..74 and y from 23, with pure green around it for
                // the key to cut.
                const bool figure = std::abs(x - w / 2) < w / 4 && y > h / 8;
                p[0] = figure ? 220 : 0;
                p[1] = figure ? 60 : 255;
                p[2] = figure ? 60 : 0;
            } else {
                // The quarters come out yellow and cyan in the first rows, magenta and near black
                // in the last, so a swapped or mirrored picture is easy to see.
                p[0] = x < w / 2 ? 255 : 0;
                p[1] = y < h / 2 ? 255 : 0;
                p[2] = (x < w / 2) != (y < h / 2) ? 255 : 40;
            }
            p[3] = 255;
        }
    return rgba;
}

// Loading goes forward only while frames are rendered, so this keeps drawing, with the studio's
// clock moving 1 ms a frame. With 5 ms of sleep after each of 3000 tries it gives up after 15
// seconds or more.
bool renderUntil(LiveStudio3dWin& studio, const StudioSlotPictures& pictures, const std::function<bool()>& done)
{
    for (int i = 0; i < 3000; ++i) {
        studio.render(kW, kH, 1000.0 + i, pictures);
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

class StudioRenderTest : public StudioGlTest {
protected:
    testsupport::TempDir dir;

    void TearDown() override
    {
        // The textures go while the context that owns them is still there.
        for (GLuint texture : made)
            glDeleteTextures(1, &texture);
        StudioGlTest::TearDown();
        // Waits up to about 3 seconds for threads that the studios left behind, so they are done
        // before the fixture's temporary folder is destroyed.
        for (int i = 0; i < 600 && LiveThreadReaper::instance().reap() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    // Makes a texture that TearDown deletes, so tests needn't free it even when an assertion ends
    // them early.
    GLuint texture(int w, int h, const std::vector<uint8_t>& rgba)
    {
        made.push_back(makeTexture(w, h, rgba));
        return made.back();
    }

    // Renders the studio's model until it is on the GPU.
    void ready(LiveStudio3dWin& studio, const StudioSlotPictures& pictures = {})
    {
        // Both conditions count: centre and the readbacks need a finished output target, not just
        // a loaded model. The status goes into the failure message.
        ASSERT_TRUE(renderUntil(studio, pictures, [&] { return studio.glReady && studio.outputTarget.texture; }))
            << studio.statusState();
    }

    // Reads kW by kH pixels, so the last render must have had that size.
    Pixel centre(LiveStudio3dWin& studio)
    {
        return readFramebuffer(studio.outputTarget.framebuffer, kW, kH).at(kW / 2, kH / 2);
    }

    std::vector<GLuint> made;
};

TEST_F(StudioRenderTest, FixtureStudioAtEachQuality)
{
    const std::string path = writeStudioModel(dir / "studio.glb");
    StudioSlotPictures pictures;
    StudioSlotPicture screen;
    screen.texture = texture(64, 36, pattern(64, 36, false));
    screen.width = 64;
    screen.height = 36;
    pictures["screen1"] = screen;
    StudioSlotPicture presenter;
    presenter.texture = texture(100, 180, pattern(100, 180, true));
    presenter.width = 100;
    presenter.height = 180;
    // The key is a property of the picture passed to render, not of the slot in the configuration.
    presenter.chroma.enabled = true;
    pictures["anchor1"] = presenter;
    for (int quality = 0; quality <= 2; ++quality) {
        // A new studio for each quality, so that a target left over from one level can't satisfy
        // the checks of the next.
        LiveStudio3dWin studio;
        studio.setConfig(R"({"model":")" + path + R"(","quality":)" + std::to_string(quality) + R"(,
            "slots":[{"id":"anchor1","win":1,"pos":[1.6,0,0.9],"height":1.7,"rim":0.4},
                     {"id":"screen1","type":"screen","win":2,"object":"Wall","bright":1.2}],
            "lights":[{"id":"spot","type":1,"pos":[3,4,4],"aim":"anchor1","color":16764057,"intensity":2,"range":12},
                      {"id":"bulb","pos":[-2,2,1],"color":6737151,"intensity":1.5}],
            "bloom":{"amount":0.8,"threshold":0.5},
            "shots":[{"id":"wide","pos":[0.5,1.6,6.5],"target":[0,0.9,-0.5],"fov":45}],"startShot":"wide"})");
        ready(studio, pictures);
        EXPECT_EQ(studio.statusState(), "ready");
        EXPECT_TRUE(studio.floorFound);
        const Readback picture = readFramebuffer(studio.outputTarget.framebuffer, kW, kH);
        std::printf("studio picture: %s\n", writePng(picture, "quality" + std::to_string(quality)).c_str());
        // Quality 0 goes without reflection, bloom and multisampling. Level 1 has all three with
        // the reflection at half width (160), level 2 has it at full width (320) and uses 4
        // samples.
        EXPECT_EQ(studio.reflectionTarget.framebuffer != 0, quality >= 1);
        EXPECT_EQ(studio.bloomTargetA.framebuffer != 0, quality >= 1);
        EXPECT_EQ(studio.msFramebuffer != 0, quality >= 1);
        if (quality == 1) {
            EXPECT_EQ(studio.reflectionTarget.width, kW / 2);
        }
        if (quality == 2) {
            EXPECT_EQ(studio.reflectionTarget.width, kW);
            EXPECT_EQ(studio.msSamples, 4);
        }
        // The GL objects are given back while the context is current, before the studio goes out
        // of scope.
        studio.releaseGl();
    }
}

TEST_F(StudioRenderTest, RenderCacheSizesAndExposure)
{
    const std::string path = writeStudioModel(dir / "desk.glb");
    // The closing brace is left off so that each step can append its own fields. The camera looks
    // straight at the desk's front, which fills the centre pixel with the desk's grey.
    const std::string base = R"({"model":")" + path + R"(","quality":0,"lighting":"baked","vignette":0,
        "view":{"pos":[0,0.4,3],"target":[0,0.4,0],"fov":30})";
    LiveStudio3dWin studio;
    EXPECT_EQ(studio.render(0, 720, 0.0, {}), 0u) << "nothing before any picture";
    studio.setConfig(base + "}");
    ready(studio);
    const uint32_t output = studio.outputTarget.texture;
    const uint64_t drawn = studio.framesDrawn;
    // Only the time differs between these calls, and time alone must not cause drawing. A width of
    // 0 likewise hands back the last output.
    EXPECT_EQ(studio.render(kW, kH, 5000.0, {}), output);
    EXPECT_EQ(studio.render(kW, kH, 5040.0, {}), output);
    EXPECT_EQ(studio.framesDrawn, drawn) << "same size and pose: no drawing";
    EXPECT_EQ(studio.render(0, 720, 5080.0, {}), output);
    EXPECT_EQ(studio.framesDrawn, drawn);
    studio.render(kW + 1, kH, 5120.0, {});
    EXPECT_EQ(studio.framesDrawn, drawn + 1) << "one pixel wider draws again";
    StudioSlotPictures live;
    // The studio's own white texture stands in as a live picture, which saves making one.
    live["anchor"].texture = studio.whiteTexture;
    live["anchor"].width = 1;
    studio.setConfig(base + R"(,"slots":[{"id":"anchor"}]})");
    studio.render(kW, kH, 5160.0, live);
    studio.render(kW, kH, 5200.0, live);
    // One draw for the wider picture and one for each of the two live frames: 1 + 2 = 3.
    EXPECT_EQ(studio.framesDrawn, drawn + 3) << "a live picture draws every frame";

    struct Case {
        const char* exposure;
        int value;
    };
    // Exposure counts in powers of two. The desk's 0.25 shows as 64 with baked lighting, so +1
    // gives 128 and -1 gives 32.
    for (const Case& c : {Case{"0", 64}, Case{"1", 128}, Case{"-1", 32}}) {
        studio.setConfig(base + R"(,"exposure":)" + c.exposure + "}");
        // Time and size are the same for each case, so the changed exposure has to bring about the
        // new drawing by itself.
        studio.render(kW, kH, 6000.0, {});
        EXPECT_NEAR(centre(studio).g, c.value, 2) << "exposure " << c.exposure;
    }
}

TEST_F(StudioRenderTest, ThePictureFinishedOnTheCpuIsTheCompositePassOne)
{
    const std::string path = writeStudioModel(dir / "desk.glb");
    const std::string base = R"({"model":")" + path + R"(","quality":0,
        "view":{"pos":[0.4,1.2,3],"target":[0,0.4,0],"fov":50})";
    // Reads a texture without a framebuffer. GL writes the whole level, so w and h must be the
    // texture's real size or the vector is overrun.
    const auto texels = [](uint32_t texture, int w, int h) {
        std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
        glBindTexture(GL_TEXTURE_2D, texture);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        return rgba;
    };
    struct Case {
        const char* name;
        const char* exposure;
        const char* vignette;
        int width, height;
    };
    // The second case is 323 by 181, which shows up any step that assumes an even size or the size
    // of the first frame.
    const Case cases[] = {{"the default vignette", "0", "0.12", kW, kH},
                          {"brighter with dark corners, an odd size", "0.7", "0.5", kW + 3, kH + 1},
                          {"darker without a vignette", "-1", "0", kW, kH}};
    LiveStudio3dWin studio;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        studio.setConfig(base + R"(,"exposure":)" + c.exposure + R"(,"vignette":)" + c.vignette + "}");
        // First the composite pass on the GPU, which gives the reference picture.
        studio.allowCpuFinish(false);
        ready(studio);
        // ready draws at kW by kH, so the case's own size needs a render of its own.
        studio.render(c.width, c.height, 7000.0, {});
        ASSERT_FALSE(studio.outputRaw());
        const std::vector<uint8_t> gpu = texels(studio.outputTarget.texture, c.width, c.height);

        studio.allowCpuFinish(true);
        // Same size and time as before: the switch alone must make the studio draw again. It now
        // returns the main pass's texture, without exposure and vignette applied.
        ASSERT_EQ(studio.render(c.width, c.height, 7000.0, {}), studio.mainTarget.texture) << "drawn again, raw";
        ASSERT_TRUE(studio.outputRaw());
        const std::vector<uint8_t> raw = texels(studio.mainTarget.texture, c.width, c.height);
        std::vector<uint8_t> cpu(raw.size());
        // Applies exposure and vignette and turns the rows over, so that the result compares byte
        // for byte with the GPU's output.
        studioFinishOnCpu(raw.data(), c.width, c.height, studio.outputExposure(), studio.vignette, cpu.data());
        int worst = 0;
        double squares = 0.0;
        for (size_t i = 0; i < cpu.size(); ++i) {
            const int d = std::abs(int(cpu[i]) - int(gpu[i]));
            worst = std::max(worst, d);
            squares += double(d) * d;
        }
        // Two bounds: no channel may be off by more than 2, and the signal-to-noise ratio must
        // reach 45 dB, a mean squared error of about 2.06. The second catches a small error spread
        // over the whole picture. The 1e-9 keeps identical pictures from dividing by zero.
        EXPECT_LE(worst, 2);
        EXPECT_GE(10.0 * std::log10(255.0 * 255.0 * double(cpu.size()) / std::max(squares, 1e-9)), 45.0);
        // Turned over: the top row of the picture is the main pass's last.
        const size_t last = size_t(c.height - 1) * size_t(c.width) * 4;
        // If the two rows were equal, a picture left upside down could pass the comparison above.
        EXPECT_NE(std::vector<uint8_t>(raw.begin() + long(last), raw.begin() + long(last) + c.width * 4),
                  std::vector<uint8_t>(raw.begin(), raw.begin() + c.width * 4))
            << "the fixture's top and bottom rows differ, so a missing turn shows";
        studio.allowCpuFinish(false);
    }
}

TEST_F(StudioRenderTest, FailedLoadKeepsThePictureAndReleaseReloads)
{
    const std::string path = writeStudioModel(dir / "desk.glb");
    const std::string text = R"({"model":")" + path + R"(","quality":0,"lighting":"baked",
        "view":{"pos":[0,0.4,3],"target":[0,0.4,0],"fov":30}})";
    LiveStudio3dWin studio;
    studio.setConfig(text);
    ready(studio);
    const Pixel before = centre(studio);
    // Same view and lighting as before, so only the missing model differs and the centre pixel can
    // be compared.
    studio.setConfig(R"({"model":")" + (dir / "missing.glb").string() + R"(","quality":0,"lighting":"baked",
        "view":{"pos":[0,0.4,3],"target":[0,0.4,0],"fov":30}})");
    ASSERT_TRUE(renderUntil(studio, {}, [&] { return studio.statusState() == "error"; }));
    // The error is reported, yet the earlier model stays loaded and on the GPU, and the picture
    // with it.
    EXPECT_TRUE(studio.glReady);
    EXPECT_EQ(studio.loadedPath, path);
    EXPECT_EQ(centre(studio).g, before.g);

    studio.releaseGl();
    EXPECT_FALSE(studio.glReady);
    EXPECT_EQ(studio.outputTarget.texture, 0u);
    // Applied straight after the release, with no render in between: the state must turn to
    // loading at once, and the model is then read and uploaded afresh to the same picture.
    studio.setConfig(text);
    EXPECT_EQ(studio.statusState(), "loading") << "the same text applies again after a release";
    ready(studio);
    EXPECT_EQ(centre(studio).g, before.g);
}

TEST_F(StudioRenderTest, StartShotMotionAndSequence)
{
    const std::string path = writeStudioModel(dir / "desk.glb");
    // Left open at the end like the other configurations. The ids "tour" and "spin" belong to a
    // sequence and a motion, and the cases below put either one into startMotion.
    const std::string start = R"({"model":")" + path + R"(","quality":0,
        "shots":[{"id":"a","pos":[0,1,4]},{"id":"b","pos":[2,1,4]}],"startShot":"b",
        "sequences":[{"id":"tour","steps":[{"shot":"a"},{"shot":"b"}]}],
        "motions":[{"id":"spin","length":4,"cam":[{"t":0},{"t":4,"pos":[3,2,3]}]}])";
    {
        LiveStudio3dWin studio;
        // A view is given as well, and the running sequence must win over it: viewOverride stays
        // false.
        studio.setConfig(start + R"(,"startMotion":"tour","view":{"fov":20}})");
        ready(studio);
        EXPECT_TRUE(studio.camera.seqActive) << "a start motion naming a sequence starts it";
        EXPECT_FALSE(studio.viewOverride);
        studio.releaseGl();
    }
    {
        LiveStudio3dWin studio;
        studio.setConfig(start + R"(,"startMotion":"spin"})");
        ready(studio);
        EXPECT_TRUE(studio.camera.motionActive);
        studio.releaseGl();
    }
    {
        LiveStudio3dWin studio;
        studio.setConfig(start + R"(,"startMotion":"tour","edit":true})");
        ready(studio);
        EXPECT_FALSE(studio.camera.seqActive) << "edit mode starts neither";
        EXPECT_FALSE(studio.camera.motionActive);
        // The start shot "b" has its camera at x = 2, where shot "a" has 0. The pose is taken at
        // the time of the last frame drawn.
        EXPECT_FLOAT_EQ(studio.camera.poseAt(studio.frameTimeMs).px, 2.0f) << "only the start shot";
        studio.releaseGl();
    }
}

TEST_F(StudioRenderTest, PresentersFarthestFirstAndSilhouettesInEditMode)
{
    const std::string path = writeStudioModel(dir / "desk.glb");
    // Wall, desk and floor are out of the way, and the camera looks along -z at height 1.4. Both
    // presenters reach from 0.5 to 2.0 at x = 0, so the centre pixel crosses both, at distances 5
    // and 3.
    const std::string base = R"({"model":")" + path + R"(","quality":0,"floor":"none","lighting":"baked","hidden":["Wall","Desk"],
        "view":{"pos":[0,1.4,6],"target":[0,1.4,0],"fov":30},
        "slots":[{"id":"far","pos":[0,0.5,1],"height":1.5,"shadow":0},{"id":"near","pos":[0,0.5,3],"height":1.5,"shadow":0}])";
    StudioSlotPictures pictures;
    // One texel of solid colour each, red far and blue near, so the centre pixel tells which was
    // drawn on top.
    pictures["far"] = {texture(1, 1, {255, 0, 0, 255}), 1, 1, false, false, {}};
    pictures["near"] = {texture(1, 1, {0, 0, 255, 255}), 1, 1, false, false, {}};
    LiveStudio3dWin studio;
    studio.setConfig(base + "}");
    ready(studio, pictures);
    Pixel c = centre(studio);
    EXPECT_GT(c.b, 200) << "the nearer presenter is drawn last, on top: " << c;
    EXPECT_LT(c.r, 40) << c;

    // Without pictures: nothing on air, a grey figure in edit mode.
    studio.setConfig(base + R"(,"slots":[{"id":"alone","pos":[0,0.5,3],"height":1.5,"shadow":0}]})");
    // An empty picture map: the slot exists but has nothing to show.
    studio.render(kW, kH, 9000.0, {});
    c = centre(studio);
    EXPECT_LT(c.g, 20) << "invisible on air: " << c;
    studio.setConfig(base + R"(,"edit":true,"slots":[{"id":"alone","pos":[0,0.5,3],"height":1.5,"shadow":0}]})");
    studio.render(kW, kH, 9040.0, {});
    c = centre(studio);
    EXPECT_GT(c.g, 80) << "grey silhouette in edit mode: " << c;
    // Red and blue close together is what makes the figure grey and not tinted.
    EXPECT_NEAR(c.r, c.b, 30) << c;
    EXPECT_EQ(studio.reflectionTarget.framebuffer, 0u) << "no floor, no reflection pass";
}

TEST_F(StudioRenderTest, FloorLightsAndStatusWhileRendering)
{
    const std::string path = writeStudioModel(dir / "desk.glb");
    LiveStudio3dWin studio;
    studio.setConfig(R"({"model":")" + path + R"(","quality":0,
        "lights":[{"aim":"centre","pos":[0,5,5]}],"drift":{"amount":1}})");
    ready(studio);
    EXPECT_TRUE(studio.floorFound);
    // The top face of the floor box, not its underside at -0.02.
    EXPECT_FLOAT_EQ(studio.floorY, 0.0f);
    ASSERT_EQ(studio.placedLights.size(), 1u);
    // The box is (-5,-0.02,-5)..(5,3,5): the centre aim is (0, -0.02 + 0.3 x 3.02, 0).
    const float aimY = -0.02f + 0.3f * 3.02f;
    const float len = std::hypot(5.0f - aimY, 5.0f);
    EXPECT_NEAR(studio.placedLights[0].direction[1], (aimY - 5.0f) / len, 1e-4f);
    EXPECT_NEAR(studio.placedLights[0].direction[2], -5.0f / len, 1e-4f);

    // The same model again, so no reload is needed and the floor must be gone before any further
    // frame.
    studio.setConfig(R"({"model":")" + path + R"(","quality":0,"floor":"none","drift":{"amount":1}})");
    EXPECT_FALSE(studio.floorFound);
    EXPECT_NE(studio.statusJson().find(R"("floor":"")"), std::string::npos);

    // The command thread reads pick and status while the compose thread draws.
    std::atomic<bool> stop{false};
    std::atomic<int> answers{0};
    std::thread reader([&] {
        while (!stop) {
            // Counts the rounds in which both replies held more than two characters, that is, more
            // than an empty pair of brackets.
            answers += studio.pick(0.5, 0.5).size() > 2 && studio.statusJson().size() > 2;
        }
    });
    for (int frame = 0; frame < 20; ++frame)
        studio.render(kW, kH, 7000.0 + frame * 40, {});
    // The thread uses the studio and both atomics by reference, so it must be joined before they
    // go out of scope.
    stop = true;
    reader.join();
    EXPECT_GT(answers.load(), 0);
    EXPECT_NE(studio.statusJson().find(R"("state":"ready")"), std::string::npos);
}

} // namespace

namespace {

TEST_F(StudioRenderTest, TheEngineMakesTheStudioBehindItsSeam)
{
    const std::string path = writeStudioModel(dir / "studio.glb");
    // From here on only the interface is used, as the engine uses it, so the studio's fields can't
    // be looked at.
    const std::shared_ptr<LiveStudioSource> source = LiveSourceFactory::standard()->makeStudioSource();
    source->setConfig(R"({"model":")" + path + R"(","quality":0,"slots":[{"id":"anchor","win":3},
        {"id":"wall","type":"screen","object":"Wall","win":5},{"id":"off"}]})");
    // Slots come in the order of the configuration, screens and presenters alike. "off" names no
    // window and is left out.
    EXPECT_EQ(source->screenWindows(), (std::vector<std::pair<std::string, int32_t>>{{"anchor", 3}, {"wall", 5}}));
    LiveStudioScreenMap screens;
    screens["wall"].texture = texture(2, 2, std::vector<uint8_t>(16, 255));
    screens["wall"].width = 2;
    screens["wall"].height = 2;
    uint32_t output = 0;
    // The same wait as renderUntil, written for the interface: render returns 0 until there is a
    // picture, and the first other value ends the loop.
    for (int i = 0; i < 3000 && !output; ++i) {
        output = source->render(kW, kH, 1000 + i, screens);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_NE(output, 0u);
    EXPECT_EQ(source->outputWidth(), kW);
    EXPECT_EQ(source->outputHeight(), kH);
    source->releaseGl();
    // After the release there is no output, and the width says so without a further render.
    EXPECT_EQ(source->outputWidth(), 0);
}

} // namespace
