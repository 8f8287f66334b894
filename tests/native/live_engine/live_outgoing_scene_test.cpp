// The outgoing scene of a live fade (swap, clip pictures and sound cross-fade, release,
// the kept frame overlay), the cover reset, collected picture loads, YUV uploads and the
// 3D studio windows, checked through the drawn canvas of a 320 × 180 engine.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <future>
#include <thread>

#include "../core_video/clip_maker.h"
#include "core/gl/gl_functions.h"
#include "core/gl/gl_renderer.h"
#include "live/engine/live_engine_win.h"
#include "compose_thread.h"
#include "live_fakes.h"

using namespace tarnwicklive;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// At 320 × 180 each half-width window is 160 pixels wide, so the probes at x 80 and x 240 hit the
// centres of the left and right halves, far from edges where filtering could mix colours.
constexpr int32_t kOutW = 320;
constexpr int32_t kOutH = 180;

// Signed ints rather than bytes, so that the differences taken in expectColour can go below zero
// before std::abs.
struct OutColour {
    int r, g, b;
};
// A hold that starts in the far future: the loop's hold check never ends it in a test.
constexpr int64_t kOutHoldNeverEnds = std::numeric_limits<int64_t>::max() / 2;
constexpr OutColour kOutRed{255, 0, 0}, kOutGreen{0, 255, 0}, kOutBlue{0, 0, 255}, kOutBlack{0, 0, 0};

// A studio that shows the centre colour of its "main" screen and leaves its own
// framebuffer bound, as a real studio's passes do.
class ScreenEchoStudio final : public LiveStudioSource {
public:
    void setConfig(const std::string&) override {}
    std::vector<std::pair<std::string, int32_t>> screenWindows() const override { return screens; }
    // Takes the texel in the middle of the "main" picture as its clear colour, so what stands on
    // that screen can be read back later from the engine's canvas. Without a "main" entry the
    // result is opaque black. It runs GL calls and therefore needs the compose thread's context.
    uint32_t render(int32_t width, int32_t height, int64_t, const LiveStudioScreenMap& map) override
    {
        got = map;
        sizes.emplace_back(width, height);
        float c[4] = {0, 0, 0, 1};
        if (auto it = map.find("main"); it != map.end()) {
            // glGetTexImage writes the whole of level 0, so this buffer fits only if the width and
            // height in the map are the texture's real size.
            std::vector<uint8_t> px(size_t(it->second.width) * it->second.height * 4);
            glBindTexture(GL_TEXTURE_2D, it->second.texture);
            glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
            glBindTexture(GL_TEXTURE_2D, 0);
            // Offset of the centre texel: for a 16 × 16 picture (8 * 16 + 8) * 4 = 544.
            const uint8_t* p = &px[(size_t(it->second.height / 2) * it->second.width + it->second.width / 2) * 4];
            for (int i = 0; i < 3; ++i)
                c[i] = p[i] / 255.0f;
        }
        // The name is created on the first call and kept, while the storage is defined again on
        // each call. The size is fixed at 32 × 32 whatever size was asked for; the request is just
        // recorded in `sizes`.
        if (!texture)
            glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 32, 32, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // The default minifying filter wants mipmaps. With level 0 alone the texture would count
        // as incomplete and sample as black, which would look like a missing screen picture.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glBindTexture(GL_TEXTURE_2D, 0);
        if (!framebuffer)
            glGenFramebuffers(1, &framebuffer);
        // Framebuffer and 32 × 32 viewport are left set on return. An engine that does not bind
        // its canvas again would draw the following windows into this texture.
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        glViewport(0, 0, 32, 32);
        // glClear obeys the scissor box, so one left over from earlier drawing would leave part of
        // the texture without the colour.
        glDisable(GL_SCISSOR_TEST);
        glClearColor(c[0], c[1], c[2], 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        return texture;
    }
    int32_t outputWidth() const override { return 32; }
    int32_t outputHeight() const override { return 32; }
    // Counts each call, including one with nothing to free, so a test can tell one release from
    // two. The names go back to 0, which lets a later render create them afresh.
    void releaseGl() override
    {
        ++releases;
        if (framebuffer)
            glDeleteFramebuffers(1, &framebuffer);
        if (texture)
            glDeleteTextures(1, &texture);
        framebuffer = texture = 0;
    }

    // Screen name and the id of the window it should show; the test fills this in before handing
    // the studio to the engine.
    std::vector<std::pair<std::string, int32_t>> screens;
    LiveStudioScreenMap got;
    // One entry per render call. The compose loop renders too, so the length depends on timing and
    // tests look at the last entry.
    std::vector<std::pair<int32_t, int32_t>> sizes;
    int releases = 0;
    uint32_t texture = 0, framebuffer = 0;
};

// Runs a real engine on fake sources and a fake desk, then sets the engine's scene state directly.
// That state belongs to the compose thread, so tests touch it inside onCompose. Between two such
// blocks the compose loop keeps running and may act on what the first one left; steps that must
// not be interrupted share one block.
class LiveSceneHandOver : public ::testing::Test {
protected:
    void SetUp() override
    {
        factory = std::make_shared<livetest::FakeSourceFactory>();
        engine = std::make_unique<LiveEngineWin>();
        engine->setSourceFactory(factory);
        LivePreviewConfig c;
        c.width = kOutW;
        c.height = kOutH;
        // A failed start ends SetUp with a fatal failure, so GoogleTest skips the test body but
        // still calls TearDown.
        ASSERT_TRUE(engine->StartPreview(c)) << engine->previewError();
    }
    void TearDown() override
    {
        // Live output is stopped before the engine goes. The factory outlives both, so its desk
        // log is still there while the engine shuts down.
        engine->StopLive();
        engine.reset();
    }

    // Runs `body` on the compose thread and waits for it.
    void onCompose(const std::function<void()>& body) { livetest::onComposeThread(*engine, body); }
    // Compose thread: the scene windows over black, read back rows top-down.
    std::vector<uint8_t> drawScene()
    {
        // The canvas is bound first because earlier work in the same block may have left another
        // framebuffer bound. Clearing to opaque black makes any spot without a window read as
        // kOutBlack.
        tarnwick::GlRenderer* r = engine->renderer();
        r->bindFramebuffer();
        r->clear(0xFF000000u);
        engine->DrawSceneWindows(kOutW, kOutH);
        return readCanvas();
    }
    std::vector<uint8_t> readCanvas()
    {
        // OpenGL hands back the lowest row first. Row y is therefore copied from row kOutH - 1 -
        // y, so y 0 comes from row 179, and tests can use the same top-down coordinates as the
        // window specs.
        std::vector<uint8_t> bottomUp(size_t(kOutW) * kOutH * 4), rows(bottomUp.size());
        engine->renderer()->readPixels(bottomUp.data(), kOutW, kOutH);
        for (int y = 0; y < kOutH; ++y)
            std::copy_n(&bottomUp[size_t(kOutH - 1 - y) * kOutW * 4], kOutW * 4, &rows[size_t(y) * kOutW * 4]);
        return rows;
    }
    static OutColour at(const std::vector<uint8_t>& canvas, int x, int y)
    {
        const uint8_t* p = &canvas[(size_t(y) * kOutW + x) * 4];
        return {p[0], p[1], p[2]};
    }
    static void expectColour(const std::vector<uint8_t>& canvas, int x, int y, OutColour want, const std::string& what)
    {
        // Each channel may be off by 40, which leaves room for YUV rounding and texture filtering,
        // yet the four test colours stay apart because any two differ by 255 in at least one
        // channel. Alpha is not compared.
        const OutColour got = at(canvas, x, y);
        EXPECT_TRUE(std::abs(got.r - want.r) <= 40 && std::abs(got.g - want.g) <= 40 && std::abs(got.b - want.b) <= 40)
            << what << " at " << x << "," << y << ": got " << got.r << "," << got.g << "," << got.b;
    }
    uint32_t solid(uint32_t argb, int32_t w = 16, int32_t h = 16)
    {
        // The colour is 0xAARRGGBB, so 0xFFFF0000 is red. Passing texture 0 asks for a new one,
        // which then belongs to the caller or to the scene it is put in.
        const auto px = livetest::solidRgba(w, h, argb);
        return engine->UploadPixels(0, px.data(), w, h);
    }
    // A stretched window filling the left (x 0) or right (x 0.5) half.
    static LiveComposedWindow half(int32_t id, double x, uint32_t texture, int32_t kind = kLiveSourceClips)
    {
        LiveComposedWindow w;
        w.spec.id = id;
        w.spec.kind = kind;
        w.spec.x = x;
        w.spec.y = 0.0;
        w.spec.w = 0.5;
        w.spec.h = 1.0;
        w.spec.srcFit = 2;
        w.picture.texture = texture;
        // 16 matches the default size of solid(). Texture 0 gives a window with no picture at all,
        // size 0 × 0.
        w.picture.width = w.picture.height = texture ? 16 : 0;
        return w;
    }
    // The last gain the desk got for a desk id (NaN when none).
    double lastGain(int32_t id) const
    {
        // Starting from NaN makes EXPECT_NEAR fail when the desk never got a gain for this id,
        // instead of passing by luck against 0.
        double gain = std::numeric_limits<double>::quiet_NaN();
        // The trailing space ends the id, so "gain 5 " does not match a line for desk id 50. The
        // whole log is scanned and later matches overwrite earlier ones: "gain 5 0.5" followed by
        // "gain 5 0.25" gives 0.25.
        const std::string prefix = "gain " + std::to_string(id) + " ";
        for (const auto& line : factory->deskLog())
            if (line.rfind(prefix, 0) == 0)
                gain = std::atof(line.c_str() + prefix.size());
        return gain;
    }
    // Matches a complete log line, wherever it stands and however often it occurs; order and
    // repeats are not checked.
    bool deskSaid(const std::string& line) const
    {
        for (const auto& l : factory->deskLog())
            if (l == line)
                return true;
        return false;
    }
    static bool waitUntil(const std::function<bool()>& condition)
    {
        // 500 tries with 10 ms between them give about five seconds, plus the time the condition
        // itself takes. The condition runs on the test thread, so it has to go through onCompose
        // to look at scene state.
        for (int i = 0; i < 500; ++i) {
            if (condition())
                return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    std::shared_ptr<livetest::FakeSourceFactory> factory;
    std::unique_ptr<LiveEngineWin> engine;
};

// The live scene has a red window on the left, the old scene a blue one on the right, so each
// picture shows both what was drawn and what was left out.
TEST_F(LiveSceneHandOver, SwapDrawsTheOldSceneAndSwappingBackTheNewOne)
{
    std::vector<uint8_t> old, now;
    onCompose([&] {
        engine->sceneApplied = true;
        engine->sceneWindows = {half(1, 0.0, solid(0xFFFF0000u))};
        engine->outgoing.active = true;
        engine->holdOn = true; // the compose loop keeps a held scene
        engine->holdStartNs = kOutHoldNeverEnds;
        engine->outgoing.windows.push_back(half(2, 0.5, solid(0xFF0000FFu)));
        engine->outgoing.scene.margins.left = 0.0;
        // Swapping exchanges the live and the outgoing scene, and the same call a second time puts
        // them back. Both calls stay in one block so that the compose loop does not run on a
        // swapped scene.
        engine->SwapOutgoingScene();
        EXPECT_TRUE(engine->drawingOutgoing());
        old = drawScene();
        engine->SwapOutgoingScene();
        EXPECT_FALSE(engine->drawingOutgoing());
        now = drawScene();
    });
    expectColour(old, 240, 90, kOutBlue, "the old scene's window");
    expectColour(old, 80, 90, kOutBlack, "the live window is not in the old scene");
    expectColour(now, 80, 90, kOutRed, "the live window again");
    expectColour(now, 240, 90, kOutBlack, "the old window is gone");
}

TEST_F(LiveSceneHandOver, OutgoingClipsKeepMovingAndTheirSoundCrossFades)
{
    auto clip = std::dynamic_pointer_cast<livetest::FakeClipSource>(factory->makeClipSource()); // green 64 × 36
    clip->open({"a.mp4"}, true);
    std::vector<uint8_t> old;
    onCompose([&] {
        engine->sceneApplied = true;
        LiveComposedWindow live = half(5, 0.0, solid(0xFFFF0000u));
        live.spec.gain = 0.5;
        engine->sceneWindows = {live};
        // The leaving window starts with a red 16 × 16 picture while its clip delivers green 64 ×
        // 36. Width 64 and a green canvas can thus come only from the pull, not from the starting
        // picture.
        LiveComposedWindow leaving = half(3, 0.5, solid(0xFFFF0000u));
        leaving.spec.gain = 0.8;
        leaving.run.clip = clip;
        engine->outgoing.active = true;
        engine->outgoing.windows.push_back(std::move(leaving));
        engine->holdOn = true;
        engine->holdStartNs = kOutHoldNeverEnds;
        // One call does both jobs: it fetches the newest clip pictures of the old scene and sends
        // the gains of both scenes to the desk.
        engine->PullOutgoingPictures();
        EXPECT_EQ(engine->outgoing.windows[0].picture.width, 64);
        // Old window 3 goes by the desk id -100003, while live window 5 keeps its own id 5. The
        // two scenes can so have separate gains even where they use the same window id.
        EXPECT_NEAR(lastGain(-100003), 0.8, 1e-6) << "held: the old clip at its own gain";
        EXPECT_NEAR(lastGain(5), 0.0, 1e-6) << "held: the new window silent";
        engine->SwapOutgoingScene();
        old = drawScene();
        engine->SwapOutgoingScene();
    });
    expectColour(old, 240, 90, kOutGreen, "the outgoing window shows its clip's newest picture");

    onCompose([&] {
        // The hold has to end first, because a held scene keeps the old sound at full gain and the
        // new one silent.
        engine->holdOn = false;
        engine->fadeCoverRunning = true;
        engine->coverDurationMs = 1000;
        // The start is set 500 ms back on the steady clock, half of the 1000 ms fade. The old clip
        // is then at 0.8 * 0.5 = 0.4 and the new window at 0.5 * 0.5 = 0.25. The tolerance of 0.01
        // covers the few milliseconds that pass before the pull reads the clock.
        engine->coverStartNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count() -
                               500000000LL;
        engine->PullOutgoingPictures();
        EXPECT_NEAR(lastGain(-100003), 0.4, 0.01) << "half-way through the fade";
        EXPECT_NEAR(lastGain(5), 0.25, 0.01);
        engine->fadeCoverRunning = false;
    });
}

// Builds an old scene that holds one of each kind of texture, some owned and some shared with the
// new scene, and releases it. Deleting a shared one would blank the new scene; keeping an owned
// one would leak it.
TEST_F(LiveSceneHandOver, ReleaseDeletesOnlyWhatTheOldSceneOwnsAndRestoresGains)
{
    auto studio = std::make_shared<ScreenEchoStudio>();
    auto clip = factory->makeClipSource();
    auto frameClip = factory->makeClipSource();
    uint32_t owned = 0, sharedPicture = 0, sharedBox = 0, ownBox = 0, line = 0, strip = 0, frame = 0, bg = 0;
    onCompose([&] {
        LiveComposedWindow live = half(5, 0.0, 0);
        live.spec.gain = 0.5;
        engine->sceneWindows = {live};
        // Windows a and b mirror each other: a owns its picture and shares its box background, b
        // shares its picture and owns its box background. That way each of the two shared flags is
        // checked on its own.
        LiveComposedWindow a = half(3, 0.0, owned = solid(0xFFFF0000u));
        a.run.clip = clip;
        a.picture.bgTexture = sharedBox = solid(0xFF00FF00u);
        a.run.backgroundShared = true;
        LiveComposedWindow b = half(4, 0.5, sharedPicture = solid(0xFF0000FFu), kLiveSourceStudio);
        b.run.pictureShared = true;
        b.picture.bgTexture = ownBox = solid(0xFFFFFFFFu);
        b.run.studio = studio;
        LiveTextItem text;
        text.pictures.push_back({"sig", line = solid(0xFFFFFF00u), 16, 16, nullptr, nullptr});
        text.stripTexture = strip = solid(0xFF00FFFFu);
        engine->outgoing.active = true;
        engine->outgoing.windows.push_back(std::move(a));
        engine->outgoing.windows.push_back(std::move(b));
        engine->outgoing.texts.push_back(text);
        // frameTaken marks the frame texture as the old scene's own, which is why the release may
        // delete it. Without the mark the texture still belongs to the engine's current frame.
        engine->outgoing.frameTaken = true;
        engine->outgoing.frameTexture = frame = solid(0xFF808080u);
        engine->outgoing.frameClip = frameClip;
        engine->outgoing.backgroundTexture = bg = solid(0xFF404040u);
        engine->ReleaseOutgoingScene();
        EXPECT_FALSE(engine->outgoing.active);
        EXPECT_TRUE(engine->outgoing.windows.empty());
        for (uint32_t gone : {owned, ownBox, line, strip, frame, bg})
            EXPECT_FALSE(glIsTexture(gone)) << "texture " << gone << " owned by the old scene is deleted";
        EXPECT_TRUE(glIsTexture(sharedPicture)) << "a picture the new scene shares stays";
        EXPECT_TRUE(glIsTexture(sharedBox)) << "a box picture the new scene shares stays";
        // Nothing else in this test owns the two shared textures, so they are deleted by hand.
        glDeleteTextures(1, &sharedPicture);
        glDeleteTextures(1, &sharedBox);
    });
    EXPECT_EQ(studio->releases, 1);
    EXPECT_TRUE(deskSaid("detach -100003")) << "the old clip leaves the desk";
    EXPECT_TRUE(deskSaid("detach -1003")) << "the old frame clip leaves the desk";
    // During a hold or fade the live gain is turned down, so the release must send the window's
    // own gain again; otherwise it could stay too quiet after the fade.
    EXPECT_NEAR(lastGain(5), 0.5, 1e-6) << "the live window back at its gain";
}

TEST_F(LiveSceneHandOver, ANewFrameDuringTheFadeLeavesTheOldFrameToTheOldScene)
{
    // The process id in the name keeps test runs going on at the same time out of each other's
    // files.
    const fs::path dir = fs::temp_directory_path() / ("live_outgoing_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string red = (dir / "red.png").string(), blue = (dir / "blue.png").string();
    ASSERT_TRUE(cliptest::ffmpeg({"-f", "lavfi", "-i", "color=c=red:s=32x18", "-frames:v", "1", red}));
    ASSERT_TRUE(cliptest::ffmpeg({"-f", "lavfi", "-i", "color=c=blue:s=32x18", "-frames:v", "1", blue}));
    engine->SetFrame(red, LiveChromaKey{});
    uint32_t oldFrame = 0;
    // SetFrame returns before the picture is on the GPU, so the texture is polled for on the
    // compose thread.
    ASSERT_TRUE(waitUntil([&] {
        onCompose([&] { oldFrame = engine->frameTexture; });
        return oldFrame != 0;
    }));
    auto oldClip = std::dynamic_pointer_cast<livetest::FakeClipSource>(factory->makeClipSource());
    oldClip->open({"old.mp4"}, true);
    onCompose([&] {
        engine->sceneApplied = true;
        engine->outgoing.active = true;
        engine->holdOn = true;
        engine->holdStartNs = kOutHoldNeverEnds;
        // Both scenes now name the same texture and frameTaken is still false. When the blue frame
        // arrives, the engine has to leave this texture to the old scene and make a new one for
        // itself; writing blue into it would change both scenes.
        engine->outgoing.frameTexture = engine->frameTexture;
        engine->outgoing.frameWidth = engine->frameWidth;
        engine->outgoing.frameHeight = engine->frameHeight;
        engine->outgoing.frameClip = oldClip;
    });
    engine->SetFrame(blue, LiveChromaKey{});
    uint32_t newFrame = 0;
    ASSERT_TRUE(waitUntil([&] {
        onCompose([&] { newFrame = engine->frameTexture; });
        // A different, non-zero name is required: the red frame's texture may still be current
        // while blue is being decoded.
        return newFrame != 0 && newFrame != oldFrame;
    }));
    std::vector<uint8_t> now, old;
    onCompose([&] {
        EXPECT_TRUE(engine->outgoing.frameTaken);
        EXPECT_EQ(engine->outgoing.frameTexture, oldFrame);
        now = drawScene();
        engine->SwapOutgoingScene();
        // Green rather than red is expected here, since the old frame has a clip and its picture
        // has replaced the still one by now.
        old = drawScene();
        engine->SwapOutgoingScene();
    });
    expectColour(now, 160, 90, kOutBlue, "the new frame on the program");
    expectColour(old, 160, 90, kOutGreen, "the old scene keeps its frame, which plays on from its clip");
    EXPECT_TRUE(deskSaid("attach -1003 frame:outgoing stream=0 monitor=0"));
    EXPECT_TRUE(oldClip->running()) << "the old frame clip plays on in the old scene";
    onCompose([&] {
        // After the hand-over each scene owns its own frame, so the release deletes the old one
        // and leaves the current one alone.
        engine->ReleaseOutgoingScene();
        EXPECT_FALSE(glIsTexture(oldFrame));
        EXPECT_TRUE(glIsTexture(engine->frameTexture));
    });
    fs::remove_all(dir);
}

TEST_F(LiveSceneHandOver, ResetCoverFreesItsPicturesAndDropsALateDecode)
{
    auto clip = std::dynamic_pointer_cast<livetest::FakeClipSource>(factory->makeClipSource());
    clip->open({"cover.mp4"}, false);
    std::vector<uint32_t> names;
    // The generation is read before the reset, as a decoder would do when it starts. ResetCover
    // makes this number out of date, and that is how storeCoverPicture tells a late result from a
    // current one: the same call succeeds before the reset and is refused after it.
    const int32_t generation = engine->coverGeneration.load();
    ASSERT_TRUE(engine->storeCoverPicture(generation, livetest::solidRgba(4, 4, 0xFFFFFFFFu), 4, 4));
    onCompose([&] {
        engine->coverTexture = solid(0xFFFF0000u);
        names.push_back(engine->coverTexture);
        // The loop runs over the engine's own array, so each wipe texture gets a real name and its
        // deletion is checked, however many there are.
        for (uint32_t& t : engine->wipeTextures)
            names.push_back(t = solid(0xFF00FF00u));
        engine->coverClip = clip;
        engine->activeCoverType = 3;
        engine->coverUploaded = true;
        engine->ResetCover();
        for (uint32_t n : names)
            EXPECT_FALSE(glIsTexture(n));
        EXPECT_EQ(engine->coverTexture, 0u);
        EXPECT_EQ(engine->activeCoverType, 0);
        EXPECT_FALSE(engine->coverUploaded);
        EXPECT_FALSE(engine->coverClip);
    });
    EXPECT_FALSE(engine->coverPictureReady());
    EXPECT_FALSE(engine->storeCoverPicture(generation, livetest::solidRgba(4, 4, 0xFFFFFFFFu), 4, 4))
        << "a decode of the reset cover arriving late is dropped";
    EXPECT_FALSE(clip->running());
    EXPECT_TRUE(deskSaid("detach -1002"));
}

TEST_F(LiveSceneHandOver, FinishedWindowAndTextLoadsAreUploaded)
{
    const fs::path dir = fs::temp_directory_path() / ("live_collect_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string green = (dir / "green.png").string(), blue = (dir / "blue.png").string(),
                      broken = (dir / "broken.png").string();
    // ffmpeg's "green" is the half-bright 0,128,0, which would miss kOutGreen by 127; "lime" is
    // the full 0,255,0.
    ASSERT_TRUE(cliptest::ffmpeg({"-f", "lavfi", "-i", "color=c=lime:s=32x18", "-frames:v", "1", green}));
    ASSERT_TRUE(cliptest::ffmpeg({"-f", "lavfi", "-i", "color=c=blue:s=32x18", "-frames:v", "1", blue}));
    std::ofstream(broken) << "not a picture";

    // These two stand for text renders still under way. The scene holds the same shared objects,
    // so filling them in below reaches the engine without another call.
    auto rendered = LiveAsyncPixels::create();
    auto empty = LiveAsyncPixels::create();
    uint32_t stale = 0;
    onCompose([&] {
        engine->sceneApplied = true;
        LiveComposedWindow picture = half(1, 0.0, 0, kLiveSourcePicture);
        picture.run.pendingPicture = engine->PostPictureLoad(green);
        LiveComposedWindow backgroundOnly = half(2, 0.5, 0, kLiveSourcePicture);
        backgroundOnly.run.pendingPicture = engine->PostPictureLoad(broken);
        backgroundOnly.run.pendingBackground = engine->PostPictureLoad(blue);
        engine->sceneWindows = {picture, backgroundOnly};
        LiveTextItem item;
        item.pictures.push_back({"a", 0, 0, 0, rendered, nullptr});
        // This line already has a texture, so its empty render shows that the stale picture is
        // deleted rather than left on screen.
        item.pictures.push_back({"b", stale = solid(0xFFFFFFFFu), 16, 16, empty, nullptr});
        engine->textItems = {item};
    });
    {
        // Pixels, size and the ready mark are set under one lock, because the compose loop may
        // look at any moment and must not see ready with half a picture.
        std::lock_guard lock(rendered->mutex);
        rendered->pixels = livetest::solidRgba(8, 4, 0xFFFF0000u);
        rendered->width = 8;
        rendered->height = 4;
        rendered->ready = true;
    }
    {
        std::lock_guard lock(empty->mutex);
        // Ready without pixels is how a render that gave nothing reports its end.
        empty->ready = true;
    }
    std::vector<uint8_t> canvas, line;
    ASSERT_TRUE(waitUntil([&] {
        bool done = false;
        onCompose([&] {
            const auto& w = engine->sceneWindows;
            // Waits for all five loads. A failed one must also clear its pending pointer, or this
            // would run into the time limit.
            done = !w[0].run.pendingPicture && !w[1].run.pendingPicture && !w[1].run.pendingBackground &&
                   !engine->textItems[0].pictures[0].pending && !engine->textItems[0].pictures[1].pending;
        });
        return done;
    }));
    onCompose([&] {
        // The compose loop has already collected the loads, so these calls find nothing pending
        // and must leave the uploaded pictures as they are.
        engine->CollectLoadedPictures();
        engine->PullWindowPictures();
        const auto& w = engine->sceneWindows;
        EXPECT_EQ(w[0].picture.width, 32);
        EXPECT_FALSE(w[0].run.newPicture) << "uploaded once";
        EXPECT_EQ(w[1].picture.texture, 0u) << "a failed picture leaves the window without one";
        EXPECT_EQ(w[1].picture.bgWidth, 32);
        canvas = drawScene();
        const LiveTextPicture& a = engine->textItems[0].pictures[0];
        const LiveTextPicture& b = engine->textItems[0].pictures[1];
        EXPECT_EQ(a.width, 8);
        EXPECT_EQ(a.height, 4);
        EXPECT_EQ(b.texture, 0u) << "a render that gave nothing leaves no texture";
        EXPECT_FALSE(glIsTexture(stale));
        engine->renderer()->clear(0xFF000000u);
        engine->renderer()->drawTexture(a.texture, 0, 0, kOutW, kOutH, 1.0f);
        line = readCanvas();
    });
    expectColour(canvas, 80, 90, kOutGreen, "the image window's loaded picture");
    expectColour(canvas, 240, 90, kOutBlue, "the box background of a window whose picture failed");
    expectColour(line, 160, 90, kOutRed, "the text line's rendered picture");
    fs::remove_all(dir);
}

TEST_F(LiveSceneHandOver, AClipWindowShowsItsSourcesNewestPicture)
{
    auto clip = factory->makeClipSource(); // green 64 × 36
    clip->open({"a.mp4"}, true);
    onCompose([&] {
        engine->sceneApplied = true;
        // Starts with a red 16 × 16 picture, and the test makes no pull itself: a width of 64
        // shows that the running compose loop fetched the clip's picture.
        LiveComposedWindow w = half(1, 0.0, solid(0xFFFF0000u));
        w.run.clip = clip;
        engine->sceneWindows = {w};
    });
    std::vector<uint8_t> canvas;
    ASSERT_TRUE(waitUntil([&] {
        bool pulled = false;
        onCompose([&] {
            pulled = engine->sceneWindows[0].picture.width == 64;
            // Drawn in the same block that saw the new width, so the canvas belongs to exactly
            // that state.
            if (pulled)
                canvas = drawScene();
        });
        return pulled;
    }));
    expectColour(canvas, 80, 90, kOutGreen, "the clip's picture replaced the old one");
    onCompose([&] { EXPECT_TRUE(engine->sceneWindows[0].picture.ownsClip); });
}

// 64 × 36 planes: the top half red, the bottom half blue (BT.709, studio range).
struct OutYuvPlanes {
    std::vector<uint8_t> y, u, v, uv;
    OutYuvPlanes()
    {
        // Chroma has half the size in both directions: 64 * 36 = 2304 luma bytes, 32 * 18 = 576
        // for each chroma plane and 64 * 18 = 1152 for the interleaved one. I420 and NV12 hold the
        // same picture, so both must give the same colours.
        y.resize(64 * 36);
        u.resize(32 * 18);
        v.resize(32 * 18);
        uv.resize(64 * 18);
        for (int row = 0; row < 36; ++row)
            std::fill_n(&y[size_t(row) * 64], 64, row < 18 ? 63 : 32);
        for (int row = 0; row < 18; ++row)
            for (int col = 0; col < 32; ++col) {
                // Red in BT.709 studio range has luma 16 + 219 * 0.2126 = 63 with chroma 102 and
                // 240; blue has 16 + 219 * 0.0722 = 32 with 240 and 118. Chroma row 9 lies under
                // luma row 18, so both planes change colour at the same height.
                const uint8_t cb = row < 9 ? 102 : 240, cr = row < 9 ? 240 : 118;
                u[size_t(row) * 32 + col] = cb;
                v[size_t(row) * 32 + col] = cr;
                uv[size_t(row) * 64 + col * 2] = cb;
                uv[size_t(row) * 64 + col * 2 + 1] = cr;
            }
    }
    // The result points into this object's vectors, which must outlive it. A chroma row is 64
    // bytes in NV12, 32 pairs with Cb first, but 32 bytes per plane in I420; NV12 has no third
    // plane.
    LiveSourcePicture picture(bool nv12) const
    {
        LiveSourcePicture p;
        p.yuv = true;
        p.nv12 = nv12;
        p.width = 64;
        p.height = 36;
        p.planeY = y.data();
        p.planeU = nv12 ? uv.data() : u.data();
        p.planeV = nv12 ? nullptr : v.data();
        p.strideY = 64;
        p.strideUV = nv12 ? 64 : 32;
        return p;
    }
};

TEST_F(LiveSceneHandOver, PlanesBecomeAnUprightTextureReusedWhileTheSizeStays)
{
    const OutYuvPlanes planes;
    for (bool nv12 : {false, true}) {
        std::vector<uint8_t> canvas;
        int64_t defined = 0;
        onCompose([&] {
            uint32_t texture = 0;
            // The counter runs for the engine's whole life, so the difference is what counts. The
            // compose loop cannot add to it in between, as this block occupies its thread.
            const int64_t before = engine->yuvTargetDefinitions();
            engine->UploadPicture(&texture, planes.picture(nv12));
            const uint32_t first = texture;
            engine->UploadPicture(&texture, planes.picture(nv12));
            defined = engine->yuvTargetDefinitions() - before;
            EXPECT_EQ(texture, first);
            // Drawn with the canvas bound again by the upload.
            engine->renderer()->clear(0xFF000000u);
            engine->renderer()->drawTexture(texture, 0, 0, kOutW, kOutH, 1.0f);
            canvas = readCanvas();
            glDeleteTextures(1, &texture);
            LiveSourcePicture none = planes.picture(nv12);
            none.planeY = nullptr;
            uint32_t untouched = 0;
            engine->UploadPicture(&untouched, none);
            EXPECT_EQ(untouched, 0u) << "a picture without planes changes nothing";
        });
        EXPECT_EQ(defined, 1) << "the second upload of one size reuses the texture";
        // The 36 rows are stretched over 180, so the colour change lies at y 90. Probes at 40 and
        // 140 fall on source rows 8 and 28; an upside-down texture would swap the two colours.
        expectColour(canvas, 160, 40, kOutRed, nv12 ? "NV12 top" : "I420 top");
        expectColour(canvas, 160, 140, kOutBlue, nv12 ? "NV12 bottom" : "I420 bottom");
    }
}

TEST_F(LiveSceneHandOver, StudioScreensShowOtherWindowsNeverTheStudioItself)
{
    auto studio = std::make_shared<ScreenEchoStudio>();
    // Of the four screens only "main" names another window that exists: 9 is the studio's own
    // window, -1 names none and 42 is not in the scene. Showing window 9 to itself would mean
    // reading the texture while drawing it.
    studio->screens = {{"main", 7}, {"self", 9}, {"none", -1}, {"missing", 42}};
    std::vector<uint8_t> canvas;
    onCompose([&] {
        engine->sceneApplied = true;
        LiveComposedWindow set = half(9, 0.0, 0, kLiveSourceStudio);
        set.run.studio = studio;
        LiveComposedWindow shown = half(7, 0.5, solid(0xFF00FF00u), kLiveSourcePicture);
        shown.spec.camFlipH = true;
        shown.spec.chroma.enabled = true;
        shown.spec.studioSlot = true; // on the studio's screen, not on the canvas
        LiveComposedWindow tiny = half(11, 0.9, 0, kLiveSourceStudio);
        // 0.01 of the canvas is 3.2 × 1.8 pixels, well below the 16 × 16 minimum.
        tiny.spec.w = 0.01;
        tiny.spec.h = 0.01;
        tiny.run.studio = std::make_shared<ScreenEchoStudio>();
        engine->sceneWindows = {set, shown, tiny};
        engine->RenderStudioWindows(kOutW, kOutH);
        // The studio left its own framebuffer bound: drawing goes to the canvas only if
        // the engine bound it again.
        engine->renderer()->clear(0xFF000000u);
        engine->DrawSceneWindows(kOutW, kOutH);
        canvas = readCanvas();
        // The compose loop renders the studios every frame too: only the last call counts.
        auto* small = static_cast<ScreenEchoStudio*>(engine->sceneWindows[2].run.studio.get());
        // A failed ASSERT leaves just this lambda; the colour checks after the block still run.
        ASSERT_FALSE(small->sizes.empty());
        EXPECT_EQ(small->sizes.back(), std::make_pair(16, 16)) << "a tiny box renders at the 16 × 16 minimum";
        ASSERT_FALSE(studio->sizes.empty());
        // Half the width and the full height of the canvas: 0.5 * 320 = 160 and 1.0 * 180 = 180.
        EXPECT_EQ(studio->sizes.back(), std::make_pair(160, 180));
        ASSERT_EQ(studio->got.size(), 1u) << "only the screen naming another window gets a picture";
        const LiveStudioScreenPicture& main = studio->got.at("main");
        EXPECT_EQ(main.width, 16);
        // Flips and chroma key are passed on as settings next to the texture, so the studio has to
        // apply them itself.
        EXPECT_TRUE(main.flipH);
        EXPECT_FALSE(main.flipV);
        EXPECT_TRUE(main.chroma.enabled);
        EXPECT_EQ(engine->studioOf(9), studio);
        EXPECT_EQ(engine->studioOf(7), nullptr);
    });
    expectColour(canvas, 80, 90, kOutGreen, "the studio's picture shows the window on its screen");
    expectColour(canvas, 240, 90, kOutBlack, "the studio's screen window is not drawn itself");
}

TEST_F(LiveSceneHandOver, StudioScreenPictureByWindowKind)
{
    // Everything runs in one block, so the compose loop cannot change the camera pool or the
    // textures set by hand between two checks.
    onCompose([&] {
        LiveStudioScreenPicture got;
        LiveComposedWindow studioWindow = half(1, 0.0, solid(0xFFFF0000u), kLiveSourceStudio);
        EXPECT_FALSE(engine->StudioScreenPicture(studioWindow, got)) << "a studio offers nothing";

        const uint32_t cam = solid(0xFF00FF00u);
        engine->sceneCameraIds = {2};
        engine->SyncCameraPool(); // the pool opens camera 2
        engine->cameraTextures[2] = {cam, 16, 16, true};
        LiveComposedWindow camera = half(2, 0.0, 0, kLiveSourceCamera);
        camera.spec.camId = 2;
        camera.spec.camFlipH = true;
        ASSERT_TRUE(engine->StudioScreenPicture(camera, got));
        EXPECT_EQ(got.texture, cam);
        // The vertical flip is the camera's bottom-up mark combined with the window's own flip as
        // an exclusive or: bottom-up with camFlipV off gives true, and with camFlipV on the two
        // cancel out to false.
        EXPECT_TRUE(got.flipV) << "a bottom-up camera turns upright";
        EXPECT_TRUE(got.flipH);
        camera.spec.camFlipV = true;
        ASSERT_TRUE(engine->StudioScreenPicture(camera, got));
        EXPECT_FALSE(got.flipV) << "flipped twice";

        const uint32_t box = solid(0xFF0000FFu);
        camera.picture.bgTexture = box;
        camera.picture.bgWidth = camera.picture.bgHeight = 16;
        engine->cameraEnabled.store(false);
        ASSERT_TRUE(engine->StudioScreenPicture(camera, got));
        EXPECT_EQ(got.texture, box) << "a disabled camera falls back to its box picture";
        // camFlipH and camFlipV are still set on this window, but they describe the camera's
        // picture and so are not applied to the box picture that takes its place.
        EXPECT_FALSE(got.flipV);
        EXPECT_FALSE(got.flipH);
        engine->cameraEnabled.store(true);

        LiveComposedWindow empty = half(3, 0.0, 0, kLiveSourceClips);
        EXPECT_FALSE(engine->StudioScreenPicture(empty, got)) << "no picture and no box picture";
        empty.picture.bgTexture = box;
        empty.picture.bgWidth = empty.picture.bgHeight = 16;
        empty.spec.camFlipV = true;
        ASSERT_TRUE(engine->StudioScreenPicture(empty, got));
        EXPECT_EQ(got.texture, box);
        EXPECT_TRUE(got.flipV) << "other kinds keep their own flips on the fallback";
        // The maps are emptied before the textures are deleted, so the compose loop does not find
        // the name of a deleted texture when it goes on.
        engine->cameraTextures.clear();
        engine->sceneCameraIds.clear();
        glDeleteTextures(1, &cam);
        glDeleteTextures(1, &box);
        glDeleteTextures(1, &studioWindow.picture.texture);
    });
}

} // namespace
