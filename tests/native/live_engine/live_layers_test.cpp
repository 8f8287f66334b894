// The graphic layers, stickers, text items and covers of a 320 x 180 engine, checked on the
// drawn canvas within a tolerance. Time comes from the engine's clock, which the test moves.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>

#include "../core_video/clip_maker.h"
#include "core/gl/gl_renderer.h"
#include "live/engine/live_engine_win.h"
#include "compose_thread.h"
#include "live_fakes.h"
#include "steady_now.h"

using namespace tarnwicklive;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Drives a small live engine through its public setters and then draws single layers or whole
// program frames itself, comparing pixels of the canvas. Sources are fakes from a factory that the
// tests can inspect, and the clock is the steady one plus an offset. The engine's own compose loop
// keeps running meanwhile, so drawing, reading back and touching the engine's layer state happen
// in a body run on the compose thread. Work done elsewhere, such as decoding, is waited for by
// polling. State that the loop could change is set again right before the draw that depends on it.
constexpr int32_t kLayW = 320;
constexpr int32_t kLayH = 180;

// Plain ints, so that the difference of two channels can go below zero before its absolute value
// is taken.
struct LayColour {
    int r, g, b;
};

// Owns one engine, its fake factory and a scratch folder per test. SetUp leaves the engine
// unstarted, so a test can still set the logo, the design size or a loader before it calls
// start().
class LiveLayers : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The factory is shared with the engine, so the tests can look at the clips it made even
        // after the engine has let go of them.
        factory = std::make_shared<livetest::FakeSourceFactory>();
        engine = std::make_unique<LiveEngineWin>();
        engine->setSourceFactory(factory);
        // Goes in before the preview starts. The lambda holds this fixture, so the engine must not
        // outlive it; TearDown resets the engine first.
        engine->clockNs = [this] { return livetest::steadyNowNs() + skipNs.load(); };
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        dir = fs::temp_directory_path() / ("live_layers_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    // Builds the configuration from the fixture's fields, which therefore have to be set before
    // the call. It can be called again after StopLive. A failed ASSERT leaves this helper, not the
    // calling test.
    void start()
    {
        LivePreviewConfig c;
        c.width = kLayW;
        c.height = kLayH;
        c.logoPath = logoPath;
        c.logoIsClip = logoIsClip;
        c.designWidth = designWidth;
        c.designHeight = designHeight;
        ASSERT_TRUE(engine->StartPreview(c)) << engine->previewError();
    }
    void TearDown() override
    {
        // The engine goes before the folder, so no decoding is still reading files that are being
        // deleted.
        engine->StopLive();
        engine.reset();
        fs::remove_all(dir);
    }
    // Returns after the body has run, which the tests rely on when they fill locals by reference
    // and read them on the next line.
    void onCompose(const std::function<void()>& body) { livetest::onComposeThread(*engine, body); }
    // Compose thread: the canvas read back, rows top-down.
    std::vector<uint8_t> readCanvas()
    {
        // readPixels delivers the lowest row first, as OpenGL does, so output row 0 is taken from
        // row 179.
        std::vector<uint8_t> bottomUp(size_t(kLayW) * kLayH * 4), rows(bottomUp.size());
        engine->renderer()->readPixels(bottomUp.data(), kLayW, kLayH);
        for (int y = 0; y < kLayH; ++y)
            std::copy_n(&bottomUp[size_t(kLayH - 1 - y) * kLayW * 4], kLayW * 4, &rows[size_t(y) * kLayW * 4]);
        return rows;
    }
    void clearCanvas(uint32_t argb = 0xFF000000u)
    {
        // Sets the target and the viewport as well as the colour, as a layer drawn alone does not
        // get them from DrawProgramFrame. Without the clear, pixels of an earlier frame could
        // satisfy the next check.
        engine->renderer()->bindFramebuffer();
        engine->renderer()->setViewport(0, 0, kLayW, kLayH);
        engine->renderer()->clear(argb);
    }
    // Four bytes a pixel, rows from the top: 10, 2 starts at byte (2 * 320 + 10) * 4 = 2600. The
    // coordinates are not checked and must lie on the canvas.
    static LayColour at(const std::vector<uint8_t>& canvas, int x, int y)
    {
        const uint8_t* p = &canvas[(size_t(y) * kLayW + x) * 4];
        return {p[0], p[1], p[2]};
    }
    // A channel passes when it is within the tolerance either way: with the usual 40, an expected
    // 128 accepts 88 to 168. Checks that must tell half-tones apart pass a smaller one.
    static void expectColour(const std::vector<uint8_t>& canvas, int x, int y, LayColour want,
                             const std::string& what, int tolerance = 40)
    {
        const LayColour got = at(canvas, x, y);
        EXPECT_TRUE(std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
                    std::abs(got.b - want.b) <= tolerance)
            << what << " at " << x << "," << y << ": got " << got.r << "," << got.g << "," << got.b;
    }
    // Texture id 0 asks UploadPixels for a new texture, while an existing id has its contents
    // replaced. It needs the graphics context, so it is called inside onCompose.
    uint32_t solid(uint32_t argb, int32_t w = 16, int32_t h = 16)
    {
        const auto px = livetest::solidRgba(w, h, argb);
        return engine->UploadPixels(0, px.data(), w, h);
    }
    // The default of 32 x 18 has the canvas's 16:9 shape, so a picture that fills the canvas is
    // not cropped or stretched.
    std::string picture(const std::string& name, const std::string& colour, const std::string& size = "32x18")
    {
        const std::string path = (dir / name).string();
        EXPECT_TRUE(cliptest::ffmpeg({"-f", "lavfi", "-i", "color=c=" + colour + ":s=" + size, "-frames:v", "1", path}));
        return path;
    }
    // Polls up to 500 times with 10 ms between, so about 5 s plus the time the condition itself
    // takes. The condition is asked before the first pause, and one that already holds costs
    // nothing.
    static bool waitUntil(const std::function<bool()>& condition)
    {
        for (int i = 0; i < 500; ++i) {
            if (condition())
                return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
    // The layer pictures uploaded on the compose thread once `ready` holds.
    bool uploadedWhen(const std::function<bool()>& ready)
    {
        // Decoding ends at an unknown moment, so each try uploads whatever has arrived and then
        // asks, both in one body with no loop frame between them.
        return waitUntil([&] {
            bool ok = false;
            onCompose([&] {
                engine->UploadLayerPictures();
                ok = ready();
            });
            return ok;
        });
    }

    std::shared_ptr<livetest::FakeSourceFactory> factory;
    std::unique_ptr<LiveEngineWin> engine;
    // Nanoseconds added to the engine's clock. It is atomic because the clock can be read by the
    // engine's threads while the test moves it.
    std::atomic<int64_t> skipNs{0};
    fs::path dir;
    std::string logoPath;
    bool logoIsClip = false;
    // The size the layer settings are given for. Left at 0, the canvas's own size counts and
    // nothing is scaled.
    int32_t designWidth = 0, designHeight = 0;
};

constexpr LayColour kLayRed{255, 0, 0}, kLayGreen{0, 255, 0}, kLayBlue{0, 0, 255}, kLayBlack{0, 0, 0},
    kLayWhite{255, 255, 255};

// Half of 320 x 180 at the half-way point gives the rectangle 160, 90 to 320, 180. The frame
// texture is set by hand first, so the geometry is checked without any file or decoding.
TEST_F(LiveLayers, FrameLayerDrawsInItsRectangleAndReportsItsClip)
{
    start();
    EXPECT_EQ(engine->FrameStatus(), "0,0,0");
    engine->SetFrameRect(0.5, 0.5, 0.5, 0.5);
    onCompose([&] {
        engine->frameTexture = solid(0xFFFF0000u);
        engine->frameWidth = engine->frameHeight = 16;
        clearCanvas();
        engine->DrawFrameLayer(kLayW, kLayH);
        const auto c = readCanvas();
        expectColour(c, 240, 135, kLayRed, "inside the rectangle");
        expectColour(c, 150, 85, kLayBlack, "left of and above it");
        expectColour(c, 170, 95, kLayRed, "its corner at 160, 90");
    });
    engine->SetFrameRect(0.5, 0.5, std::nan(""), 0.5);
    onCompose([&] {
        clearCanvas();
        engine->DrawFrameLayer(kLayW, kLayH);
        expectColour(readCanvas(), 10, 10, kLayRed, "NaN width: the whole canvas");
    });

    // No such file is ever written, so loading it as a picture fails and the engine asks the
    // factory for a clip instead.
    engine->SetFrame((dir / "frame.mov").string(), LiveChromaKey{});
    std::shared_ptr<livetest::FakeClipSource> clip;
    ASSERT_TRUE(waitUntil([&] {
        // The engine adds clips from its own threads, so the list is read under the factory's
        // lock.
        std::lock_guard lock(factory->mutex);
        if (factory->clips.empty())
            return false;
        clip = factory->clips.back();
        return true;
    })) << "a file that is no picture plays as a clip";
    // The fake's position and duration are set directly, and the status text then shows them in
    // that order with the paused flag last. It is polled because the new values reach it some time
    // later.
    clip->position = 1500;
    clip->duration = 10000;
    engine->SetFramePaused(true);
    EXPECT_TRUE(waitUntil([&] { return engine->FrameStatus() == "1500,10000,1"; })) << engine->FrameStatus();
    // A seek target is a share of the clip and is clamped: 1.5 arrives as 1.0 and -1.0 as 0.0.
    // Waiting for the seek count first makes sure that lastSeek belongs to this request and not to
    // the one before.
    engine->SeekFrame(1.5);
    EXPECT_TRUE(waitUntil([&] { return clip->seeks.load() == 1; }));
    EXPECT_EQ(clip->lastSeek.load(), 1.0);
    engine->SeekFrame(-1.0);
    EXPECT_TRUE(waitUntil([&] { return clip->seeks.load() == 2; }));
    EXPECT_EQ(clip->lastSeek.load(), 0.0);
}

// Follows one bar through a new text, a changed text, an empty one and a return. The offset
// survives a change of text but not a time of being empty.
TEST_F(LiveLayers, ScrollBarBandOffsetAndRemoval)
{
    start();
    LiveScrollStyle style;
    style.fontSize = 20.0f;
    // Speed 0 keeps the compose loop's own frames from moving the offset between checks.
    engine->SetScroll("Breaking news", style, 0xFF0000FFu, 40, 0, 0.0, false, 0, 0, 2);
    // The last argument is the bar's number. Bar -1 does not exist and must have no effect, and
    // bar 2 is there to show that moving bar 0 leaves the others where they are.
    engine->SetScroll("Breaking news", style, 0xFF0000FFu, 40, 0, 0.0, false, 0, 0, -1);
    engine->SetScroll("Breaking news", style, 0xFF0000FFu, 40, 0, 0.0, false, 0, 0, 0);
    onCompose([&] {
        engine->UploadLayerPictures();
        clearCanvas();
        engine->DrawScrollBars(kLayW, kLayH, 0.0);
        const auto c = readCanvas();
        // The band is 40 high without a gap, so it covers rows 140 to 179. Column 5 is free of
        // text because a first text still stands outside the right edge.
        expectColour(c, 5, 170, kLayBlue, "the band at the bottom");
        expectColour(c, 5, 130, kLayBlack, "above the band");
        EXPECT_EQ(engine->scrollOffset(0), 0.0) << "a first text starts at the edge";
        // Speed, draw and speed back to 0 happen in one body, so no frame of the loop can add to
        // the offset: one second at 120 gives 120 exactly.
        engine->UpdateScroll(40, 0, 120.0, 0, 0, 0);
        engine->DrawScrollBars(kLayW, kLayH, 1.0);
        engine->UpdateScroll(40, 0, 0.0, 0, 0, 0);
        EXPECT_NEAR(engine->scrollOffset(0), 120.0, 1e-9);
        EXPECT_EQ(engine->scrollOffset(2), 0.0);
    });
    engine->SetScroll("Other news", style, 0xFF0000FFu, 40, 0, 0.0, false, 0, 0, 0);
    onCompose([&] {
        engine->UploadLayerPictures();
        // Half a second passes at speed 0, so the 120 can differ only if the new text had reset
        // the offset.
        engine->DrawScrollBars(kLayW, kLayH, 0.5);
        EXPECT_NEAR(engine->scrollOffset(0), 120.0, 1e-9) << "a changed text keeps its offset";
    });
    engine->SetScroll("", style, 0xFF0000FFu, 40, 0, 0.0, false, 0, 0, 0);
    onCompose([&] {
        engine->UploadLayerPictures();
        clearCanvas();
        engine->DrawScrollBars(kLayW, kLayH, 0.0);
        expectColour(readCanvas(), 5, 170, kLayBlack, "an empty text removes bar and band");
    });
    // The offset was 120 before the text was emptied, so a 0 here shows a true restart.
    engine->SetScroll("Back", style, 0xFF0000FFu, 40, 0, 0.0, false, 0, 0, 0);
    onCompose([&] {
        engine->UploadLayerPictures();
        engine->DrawScrollBars(kLayW, kLayH, 0.0);
        EXPECT_EQ(engine->scrollOffset(0), 0.0) << "a bar that was empty starts again from the edge";
    });
}

// Stacks background, overlay and black in one program frame. The pictures are waited for first,
// and after that each draw gets its frame time by hand.
TEST_F(LiveLayers, BackgroundOverlayAndFadeToBlack)
{
    start();
    const std::string red = picture("red.png", "red"), blue = picture("blue.png", "blue");
    engine->SetBackground(0xFF00FF00u, red);
    ASSERT_TRUE(uploadedWhen([&] { return engine->backgroundTexture != 0; }));
    engine->SetOverlay(blue);
    // A scale of 0.25 makes the overlay 80 wide, and the picture's shape makes it 45 high, so it
    // covers about rows 68 to 112 and leaves row 60 to the background.
    engine->UpdateOverlay(0.5, 0.5, 0.25);
    ASSERT_TRUE(uploadedWhen([&] { return engine->overlayWidth > 0; }));
    onCompose([&] {
        engine->DrawProgramFrame(kLayW, kLayH, 0.0);
        const auto c = readCanvas();
        expectColour(c, 10, 10, kLayRed, "the background picture");
        expectColour(c, 160, 90, kLayBlue, "the overlay, 80 x 45 at the centre");
        expectColour(c, 160, 60, kLayRed, "above the overlay");
    });
    engine->SetBackground(0xFF00FF00u, "");
    engine->SetOverlay("");
    // Waiting for the texture to go matters: while the red picture is still there it hides the new
    // green colour.
    ASSERT_TRUE(uploadedWhen([&] { return engine->backgroundTexture == 0; }));
    // A duration of 0 stands for the default of 600 ms, which is why 0.3 s of frame time is half
    // the way.
    engine->SetFadeToBlack(true, 0);
    onCompose([&] {
        // The loop may already have begun to darken, so the level is put back to 0 and the two
        // draws then start from a known place.
        engine->fadeLevel = 0.0f;
        engine->DrawProgramFrame(kLayW, kLayH, 0.3);
        const auto c = readCanvas();
        expectColour(c, 10, 10, {0, 128, 0}, "the new colour, half black after 300 of 600 ms");
        expectColour(c, 160, 90, {0, 128, 0}, "the emptied overlay is gone");
        engine->DrawProgramFrame(kLayW, kLayH, 0.3);
        expectColour(readCanvas(), 10, 10, kLayBlack, "black at 600 ms");
    });
    engine->SetFadeToBlack(false, 0);
    onCompose([&] {
        engine->fadeLevel = 1.0f; // the loop's own frames may have begun the way back
        engine->DrawProgramFrame(kLayW, kLayH, 0.3);
        EXPECT_NEAR(engine->fadeLevel, 0.5f, 1e-4);
        engine->DrawProgramFrame(kLayW, kLayH, 0.3);
        expectColour(readCanvas(), 10, 10, kLayGreen, "back in 600 ms");
    });
}

// With a 40-pixel band the program area is 320 x 140, so the lower half of the frame runs from row
// 70 to 140. Row 80 decides: without the squeeze the frame would begin at 90 and the background
// would show there.
TEST_F(LiveLayers, AnAdvertisementBandSqueezesTheProgramAboveIt)
{
    start();
    const std::string band = picture("band.png", "purple", "320x40"), red = picture("bg.png", "red");
    engine->SetBackground(0xFF000000u, red);
    ASSERT_TRUE(uploadedWhen([&] { return engine->backgroundTexture != 0; }));
    // The settings are put in on the compose thread, which reads them while drawing. The preview
    // then shows item 0 without a scene.
    onCompose([&] {
        LiveAdSettings ads;
        ads.present = true;
        ads.bandH = 40;
        LiveAdItem item;
        item.path = band;
        ads.items.push_back(item);
        engine->adSettings = ads;
    });
    engine->PreviewAd(0, 60000);
    // adPictureState reports through its two references, and a nonzero texture shows that the
    // band's picture is decoded and uploaded. Before that the band would have nothing to draw.
    ASSERT_TRUE(waitUntil([&] {
        uint32_t texture = 0;
        bool failed = false;
        return engine->adPictureState(band, texture, failed) && texture != 0;
    }));
    engine->SetFrameRect(0.0, 0.5, 1.0, 0.5);
    onCompose([&] {
        engine->frameTexture = solid(0xFF00FF00u);
        engine->frameWidth = engine->frameHeight = 16;
        engine->DrawProgramFrame(kLayW, kLayH, 0.0);
        const auto c = readCanvas();
        expectColour(c, 160, 160, {128, 0, 128}, "the band along the bottom");
        expectColour(c, 160, 60, kLayRed, "the background, squeezed above the band");
        expectColour(c, 160, 80, kLayGreen, "the frame's lower half starts half-way down the program area (70)");
        expectColour(c, 160, 136, kLayGreen, "and ends at the band");
        // Takes the hand-made texture out again, so that later frames of the loop no longer draw
        // it.
        engine->frameTexture = 0;
    });
    // Index -1 with no time ends the preview.
    engine->PreviewAd(-1, 0);
}

// The first half runs the logo as a clip, the second starts the same engine again with clips that
// refuse to open. The logo widths tell the ways apart: 64 is the fake clip's picture, 32 the file
// made here.
TEST_F(LiveLayers, LogoClipPausesWhileInactiveAndAFailedClipLoadsAsPicture)
{
    logoPath = (dir / "logo.mov").string();
    logoIsClip = true;
    start();
    std::shared_ptr<livetest::FakeClipSource> clip;
    {
        // The clip exists as soon as start() returns, so it is taken without waiting, though still
        // under the lock.
        std::lock_guard lock(factory->mutex);
        ASSERT_EQ(factory->clips.size(), 1u);
        clip = factory->clips[0];
    }
    engine->UpdateLogo(0.5, 0.5, 0.5);
    ASSERT_TRUE(uploadedWhen([&] { return engine->logoWidth == 64; })) << "the clip's picture is the logo";
    onCompose([&] {
        clearCanvas();
        engine->DrawLogo(kLayW, kLayH);
        expectColour(readCanvas(), 160, 90, kLayGreen, "the logo clip");
    });
    // Paused at once on the calling thread, whereas the hiding shows in the next draw. The clip
    // stays open, which the check of its opens count relies on.
    engine->SetLogoActive(false);
    EXPECT_TRUE(clip->paused_.load());
    onCompose([&] {
        clearCanvas();
        engine->DrawLogo(kLayW, kLayH);
        expectColour(readCanvas(), 160, 90, kLayBlack, "an inactive logo is hidden");
    });
    engine->SetScene(R"({"sceneId":"a","windows":[]})");
    EXPECT_TRUE(waitUntil([&] {
        const auto log = factory->deskLog();
        // One attach comes from the start and another from the scene, so two lines show that
        // applying a scene attaches the logo again.
        return std::count(log.begin(), log.end(), "attach -1001 logo:clip stream=0 monitor=0") >= 2;
    })) << "a scene keeps the logo clip on the desk, its sound going nowhere";
    // The desk's keep list follows the attach on the compose thread.
    std::string keep;
    // Each pass overwrites the string with later keep lines, so the condition looks at the newest
    // one. It is polled because that line may follow the attach a little later.
    EXPECT_TRUE(waitUntil([&] {
        for (const auto& line : factory->deskLog())
            if (line.rfind("keep", 0) == 0)
                keep = line;
        return keep.find(" -1001") != std::string::npos;
    })) << keep;
    engine->SetLogoActive(true);
    EXPECT_FALSE(clip->paused_.load());
    EXPECT_EQ(clip->opens.load(), 1) << "runs on where it stood, not opened again";
    engine->StopLive();
    EXPECT_FALSE(clip->running()) << "stopped with the compose thread";

    // logoIsClip stays true here, so the engine tries a clip first and falls back to the picture
    // loader when the open fails.
    factory->clipsRefuseOpen = true;
    logoPath = picture("logo.png", "white");
    start();
    ASSERT_TRUE(uploadedWhen([&] { return engine->logoWidth == 32; })) << "loaded as a picture";
    EXPECT_FALSE(engine->logoClip());
}

// The logo clip is created before the graphics are set up, so a failed start has one to clean up.
// start() is not used because it demands success.
TEST_F(LiveLayers, APreviewThatCannotStartStopsItsLogoClip)
{
    engine->graphicsInit = [](tarnwick::GlContext&, const tarnwick::GlContext*) { return false; };
    LivePreviewConfig c;
    c.width = kLayW;
    c.height = kLayH;
    c.logoPath = (dir / "logo.mov").string();
    c.logoIsClip = true;
    EXPECT_FALSE(engine->StartPreview(c));
    // The factory still holds the clip, so its state can be read after the engine has dropped it.
    std::lock_guard lock(factory->mutex);
    ASSERT_EQ(factory->clips.size(), 1u);
    EXPECT_FALSE(factory->clips[0]->running());
    EXPECT_FALSE(engine->logoClip());
}

// The plate grows with its text and does not shrink while the style stays, so a clock's changing
// digits do not make it jump. A new SetStamp begins the measuring again.
TEST_F(LiveLayers, StampTurnsOffWithoutStyleAndKeepsItsWidestPlate)
{
    start();
    LiveStampStyle style;
    style.type = "custom";
    style.customText = "WWWWWWWW";
    style.x = 0.5;
    style.y = 0.5;
    engine->SetStamp(style, true);
    int32_t wide = 0;
    onCompose([&] {
        engine->DrawStamp(kLayW, kLayH, 0);
        wide = engine->stampWidth;
        EXPECT_GT(wide, 0);
        EXPECT_NE(engine->stampTexture, 0u);
    });
    // A narrower text without a new SetStamp: the plate stays at the widest width.
    onCompose([&] {
        // Overwriting the remembered text makes the next draw see a change and render again,
        // without a SetStamp that would start a new width.
        engine->stampLastText = "x";
        engine->DrawStamp(kLayW, kLayH, 0);
        EXPECT_EQ(engine->stampWidth, wide);
    });
    style.customText = "i";
    engine->SetStamp(style, true);
    onCompose([&] {
        engine->DrawStamp(kLayW, kLayH, 0);
        EXPECT_LT(engine->stampWidth, wide) << "a new style starts from its own width";
    });
    // Turning the stamp off takes effect in the next DrawStamp, which releases the texture on the
    // compose thread, so the check comes after a draw.
    engine->SetStamp(LiveStampStyle{}, false);
    onCompose([&] {
        engine->DrawStamp(kLayW, kLayH, 0);
        EXPECT_EQ(engine->stampTexture, 0u) << "no style: the stamp is off";
    });
}

TEST_F(LiveLayers, PreviewAdShowsAtLeastHalfASecond)
{
    start();
    // Read in the engine's own time, in milliseconds, before both calls. The 50 ms tolerance
    // covers what passes between this line and them.
    const int64_t before = (livetest::steadyNowNs() + skipNs.load()) / 1000000;
    engine->PreviewAd(0, 100);
    EXPECT_NEAR(double(engine->adPreviewEndMs.load() - before), 500.0, 50.0);
    engine->PreviewAd(1, 2000);
    EXPECT_NEAR(double(engine->adPreviewEndMs.load() - before), 2000.0, 50.0);
    EXPECT_EQ(engine->adPreviewIndex.load(), 1);
}

TEST_F(LiveLayers, StickersLoadOnceDrawOnTheirTimelineAndKeepTheClockPerScene)
{
    // A shared atomic counter, because the loader may run on another thread and the lambda stored
    // in the engine can live longer than this scope.
    auto loads = std::make_shared<std::atomic<int>>(0);
    // Knows one path and gives it a 20 x 10 picture; any other path fails. A scale of 0.25 then
    // makes a box of 80 x 40. It is installed before start(), ahead of the first sticker.
    engine->stickerLoader = [loads](const std::string& path, std::vector<uint8_t>& px, int32_t& w, int32_t& h) {
        ++*loads;
        if (path != "red.png")
            return false;
        w = 20;
        h = 10;
        px = livetest::solidRgba(w, h, 0xFFFF0000u);
        return true;
    };
    start();
    engine->SetStickers("s1", R"([{"path":"red.png","scale":0.25,"loop":true,"stayMs":3000,"cycleMs":5000},
                                  {"path":"missing.png","cx":0.1}])");
    int64_t started = 0;
    // Drawing at the start time asks for the pictures and shows when red.png has arrived. The
    // clock's start is read in the same body, so it matches the list being drawn.
    ASSERT_TRUE(waitUntil([&] {
        bool ready = false;
        onCompose([&] {
            clearCanvas();
            engine->DrawStickers(kLayW, kLayH, engine->stickerStartMs);
            ready = engine->stickerPictures.count("red.png") > 0;
            started = engine->stickerStartMs;
        });
        return ready;
    }));
    onCompose([&] {
        clearCanvas();
        // The time is passed in, so nothing has to be waited for: 1000 is inside the 3000 ms stay,
        // and 4000 falls in the gap before the 5000 ms cycle begins again.
        engine->DrawStickers(kLayW, kLayH, started + 1000);
        auto c = readCanvas();
        expectColour(c, 160, 90, kLayRed, "the sticker, 80 x 40 at the centre");
        expectColour(c, 160, 60, kLayBlack, "above it");
        clearCanvas();
        engine->DrawStickers(kLayW, kLayH, started + 4000);
        expectColour(readCanvas(), 160, 90, kLayBlack, "hidden between its showings");
    });
    EXPECT_EQ(loads->load(), 2) << "a failed path is not tried again";

    // Moves the clock on by 5 s, so that a restarted start time would differ clearly from the old
    // one. The same scene id keeps it and a new id takes the present time.
    skipNs += 5000 * 1000000LL;
    engine->SetStickers("s1", R"([{"path":"red.png"}])");
    onCompose([&] { EXPECT_EQ(engine->stickerStartMs, started) << "same scene: the clock runs on"; });
    engine->SetStickers("s2", R"([{"path":"red.png"}])");
    onCompose([&] { EXPECT_GE(engine->stickerStartMs, started + 5000) << "another scene starts again"; });
    // A list that cannot be read leaves no stickers, rather than the ones from before.
    engine->SetStickers("s2", "not json");
    onCompose([&] { EXPECT_TRUE(engine->stickers.empty()); });
}

// Items are addressed by index. Their text pictures are rendered in the background and matched by
// signature, so a scene that repeats a text need not render it again.
TEST_F(LiveLayers, TextItemsGrowByIndexAndReuseRenderingsAcrossASceneSwitch)
{
    start();
    LiveTextStyle style;
    style.width = 120;
    style.height = 40;
    style.fontSize = 24.0f;
    style.fillMode = 1;
    style.fillColor = 0xFF0000FFu;
    engine->ReloadTextItems(1, {"one"}, {}, style, 2000, "none", 500, 0);
    // Index 5 makes the list six long. The -1 below and the UpdateText for item 9 name no item,
    // and the size of 6 shows that neither changed the list.
    engine->ReloadTextItems(5, {"a", "b", "c"}, {"sa", "sb"}, style, 2000, "none", 500, 0);
    engine->ReloadTextItems(-1, {"x"}, {}, style, 2000, "none", 500, 0);
    engine->UpdateText(9, 0.5, 0.5);
    onCompose([&] {
        ASSERT_EQ(engine->textItems.size(), 6u);
        EXPECT_TRUE(engine->textItems[3].lines.empty()) << "items up to the index are made empty";
        const LiveTextItem& item = engine->textItems[5];
        ASSERT_EQ(item.pictures.size(), 3u);
        EXPECT_EQ(item.pictures[1].signature, "sb");
        EXPECT_EQ(item.pictures[2].signature, "c") << "a line without signature uses its text";
        EXPECT_NE(item.stripTexture, 0u) << "the fill strip is rendered at once";
    });
    // A picture counts as ready when it has a texture and nothing is pending.
    // CollectLoadedPictures has to run in each try, as it brings finished renderings in.
    ASSERT_TRUE(waitUntil([&] {
        bool done = false;
        onCompose([&] {
            engine->CollectLoadedPictures();
            done = true;
            for (const LiveTextPicture& p : engine->textItems[5].pictures)
                done = done && p.texture && !p.pending;
        });
        return done;
    }));
    onCompose([&] {
        clearCanvas();
        // The position is written straight into the item, so the strip of 120 x 40 starts at the
        // corner and 200, 100 lies outside it.
        engine->textItems[5].x = 0.0;
        engine->textItems[5].y = 0.0;
        engine->DrawTextItems(kLayW, kLayH, 0);
        const auto c = readCanvas();
        expectColour(c, 2, 2, kLayBlue, "the strip behind the text");
        expectColour(c, 200, 100, kLayBlack, "outside the item");
    });

    uint32_t sb = 0;
    onCompose([&] { sb = engine->textItems[5].pictures[1].texture; });
    engine->SetScene(R"({"windows":[],"texts":[{"x":0,"y":0,"stayMs":1000,
        "style":{"w":120,"h":40},"items":[{"text":"b","sig":"sb"},{"text":"new","sig":"sn"}]}]})");
    ASSERT_TRUE(waitUntil([&] {
        bool applied = false;
        onCompose([&] {
            // Six items shrinking to one is the sign that the new scene is in use; until then the
            // body leaves and is tried again.
            applied = engine->textItems.size() == 1;
            if (!applied)
                return;
            const LiveTextItem& item = engine->textItems[0];
            EXPECT_EQ(item.pictures[0].texture, sb) << "an equal signature is taken over, not rendered again";
            EXPECT_TRUE(item.pictures[1].pending || item.pictures[1].texture);
        });
        return applied;
    }));
}

// A picture is reduced by canvas over design size: 640 x 360 becomes 320 x 180 for half the
// design. Reducing it once at loading means less to keep than the full picture. A smaller picture
// is not enlarged.
TEST_F(LiveLayers, AnOutputSizedBackgroundIsReducedOnceForASmallerCanvasAndKeptWholeOnItsOwn)
{
    const std::string large = picture("large.png", "red", "640x360");
    const std::string small = picture("small.png", "blue", "160x90");
    struct Case {
        int32_t designWidth, designHeight;
        std::string path;
        int32_t width, height;
        const char* what;
    } cases[] = {
        {640, 360, large, kLayW, kLayH, "a half-size canvas takes the picture at its own size"},
        {0, 0, large, 640, 360, "an engine at its design size keeps the picture whole"},
        {640, 360, small, 160, 90, "a picture smaller than the canvas stays as it is"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        designWidth = c.designWidth;
        designHeight = c.designHeight;
        start();
        engine->SetBackground(0xFF000000u, c.path);
        // A width above 0 shows that the new picture has been decoded. It is the picture kept in
        // memory that is asked about, so no upload is needed.
        ASSERT_TRUE(waitUntil([&] { return engine->layerPicture(LiveEngineWin::LayerPicture::Background).width > 0; }));
        const auto kept = engine->layerPicture(LiveEngineWin::LayerPicture::Background);
        EXPECT_EQ(kept.width, c.width);
        EXPECT_EQ(kept.height, c.height);
        // Cleared and stopped before the next round, so that its wait cannot be met by the picture
        // of this one.
        engine->SetBackground(0xFF000000u, "");
        engine->StopLive();
    }
    // The reduced picture fills the canvas as the whole one did.
    designWidth = 640;
    designHeight = 360;
    start();
    engine->SetBackground(0xFF00FF00u, large);
    ASSERT_TRUE(uploadedWhen([&] { return engine->backgroundTexture != 0; }));
    onCompose([&] {
        engine->DrawProgramFrame(kLayW, kLayH, 0.0);
        const auto c = readCanvas();
        expectColour(c, 2, 2, kLayRed, "a corner");
        expectColour(c, kLayW - 3, kLayH - 3, kLayRed, "the opposite corner");
    });
}

// One engine's text item (fill strip, stroke) and scroll bar, read back once both stand:
// the picture of a canvas of `w` x `h` for layers given in `design` pixels.
std::vector<uint8_t> layDesignedLayers(int32_t w, int32_t h, int32_t design)
{
    LiveEngineWin engine;
    engine.setSourceFactory(std::make_shared<livetest::FakeSourceFactory>());
    LivePreviewConfig c;
    c.width = w;
    c.height = h;
    c.designWidth = design;
    // Multiplies before dividing, because the division is in integers: 640 * 180 / 320 is 360,
    // while 180 / 320 alone would be 0.
    c.designHeight = design * h / w;
    EXPECT_TRUE(engine.StartPreview(c)) << engine.previewError();
    LiveTextStyle text;
    text.width = 240;
    text.height = 60;
    text.fontSize = 36.0f;
    text.fillMode = 1;
    text.fillColor = 0xFF2040C0u;
    text.strokeEnabled = true;
    text.strokeWidth = 2.0f;
    // No entrance and a stay of a minute, so the text looks the same whenever it is read back and
    // two engines can be compared.
    engine.ReloadTextItems(0, {"Harbour"}, {}, text, 60000, "none", 500, 0);
    engine.UpdateText(0, 0.1, 0.1);
    LiveScrollStyle scroll;
    scroll.fontSize = 24.0f;
    scroll.stripHeight = 40.0f;
    // Speed 0 until the test moves it: the compose loop's frames leave the bar alone.
    engine.SetScroll("Council meets tonight", scroll, 0xFFC02020u, 40, 20, 0.0, false, 40, 40, 0);
    std::vector<uint8_t> rows;
    // An empty result means not ready yet, and the loop tries again for about 5 s. If the text
    // never arrives the empty vector is returned, and the caller reports it through its size
    // check.
    for (int i = 0; i < 500 && rows.empty(); ++i) {
        livetest::onComposeThread(engine, [&] {
            engine.CollectLoadedPictures();
            engine.UploadLayerPictures();
            const LiveTextItem& item = engine.textItems[0];
            // Leaves the body before anything is drawn. An item whose text is missing would still
            // show its strip and spoil the comparison.
            if (item.pictures.empty() || !item.pictures[0].texture || item.pictures[0].pending)
                return;
            engine.renderer()->bindFramebuffer();
            engine.renderer()->setViewport(0, 0, w, h);
            engine.renderer()->clear(0xFF000000u);
            engine.DrawTextItems(w, h, 0);
            // One second at 320 design pixels a second: the text 320 pixels in from the right.
            engine.UpdateScroll(40, 20, 320.0, 40, 40, 0);
            engine.DrawScrollBars(w, h, 1.0);
            // Back to speed 0 in the same body, so the loop's frames do not carry the bar on
            // afterwards.
            engine.UpdateScroll(40, 20, 0.0, 40, 40, 0);
            std::vector<uint8_t> bottomUp(size_t(w) * h * 4);
            engine.renderer()->readPixels(bottomUp.data(), w, h);
            rows.resize(bottomUp.size());
            for (int y = 0; y < h; ++y)
                std::copy_n(&bottomUp[size_t(h - 1 - y) * w * 4], w * 4, &rows[size_t(y) * w * 4]);
        });
        if (rows.empty())
            std::this_thread::sleep_for(10ms);
    }
    engine.StopLive();
    return rows;
}

// Draws the same settings on 640 x 360 and on 320 x 180, both with a design width of 640, and
// compares the smaller with the larger one averaged down. The overall measure allows for
// differently rendered text edges, and the single pixels afterwards pin the boxes.
TEST(LiveDesignedLayers, AHalfSizeCanvasDrawsTheOutputsLayersAtHalfTheirBoxes)
{
    constexpr int32_t kFullW = 640, kFullH = 360;
    const std::vector<uint8_t> full = layDesignedLayers(kFullW, kFullH, kFullW);
    const std::vector<uint8_t> half = layDesignedLayers(kFullW / 2, kFullH / 2, kFullW);
    ASSERT_EQ(full.size(), size_t(kFullW) * kFullH * 4) << "the full-size layers never stood";
    ASSERT_EQ(half.size(), full.size() / 4) << "the half-size layers never stood";
    // The full picture taken down 2 x 2 against the half-size one.
    double squares = 0.0;
    for (int y = 0; y < kFullH / 2; ++y)
        for (int x = 0; x < kFullW / 2; ++x)
            for (int ch = 0; ch < 3; ++ch) {
                // Reads one of the four full-size pixels behind the half-size pixel x, y: for x =
                // 5 and y = 3 these are columns 10 and 11 in rows 6 and 7.
                auto f = [&](int dx, int dy) { return double(full[(size_t(2 * y + dy) * kFullW + 2 * x + dx) * 4 + ch]); };
                const double down = (f(0, 0) + f(1, 0) + f(0, 1) + f(1, 1)) / 4.0;
                const double d = down - half[(size_t(y) * (kFullW / 2) + x) * 4 + ch];
                squares += d * d;
            }
    const double mse = squares / (double(kFullW / 2) * (kFullH / 2) * 3);
    // Identical pictures give an error of 0, which would divide by zero, so 99 is used instead.
    // The limit of 35 dB allows a mean squared error of about 20, or 4 to 5 steps of 255 a
    // channel.
    const double psnr = mse > 0 ? 10.0 * std::log10(255.0 * 255.0 / mse) : 99.0;
    EXPECT_GE(psnr, 35.0) << "the half-size canvas differs from the output's picture taken down";
    // The boxes themselves: the strip's corner and the band's top edge and gaps, in canvas pixels.
    auto px = [&](int x, int y) { return &half[(size_t(y) * (kFullW / 2) + x) * 4]; };
    // The strip of 240 x 60 at 0.1, 0.1 becomes 120 x 30 at 32, 18, so it ends at row 48. Its blue
    // is 192, and the index 2 picks that channel.
    EXPECT_GT(px(33, 19)[2], 150) << "the fill strip from 32, 18";
    EXPECT_LT(px(30, 16)[2], 40) << "nothing left of and above the strip";
    EXPECT_LT(px(33, 50)[2], 40) << "the strip 30 high, not 60";
    // The band of 40 with a gap of 20 becomes 20 high and 10 above the bottom, rows 150 to 169.
    // Row 152 is inside and row 148 above it.
    EXPECT_GT(px(25, 180 - 10 - 18)[0], 150) << "the band 20 high, 10 above the bottom";
    EXPECT_LT(px(25, 180 - 10 - 22)[0], 40) << "nothing above the band";
    EXPECT_LT(px(15, 180 - 10 - 10)[0], 40) << "the 20-pixel gap on the left";
}

// Takes the cover through its real path, armed before the scene switch that uses it, and then
// picks moments by moving its start.
TEST_F(LiveLayers, ColourWipeCoversTheCanvasAndEndsWithItsDuration)
{
    start();
    engine->SetNextCover("wipe", 0xFFFF0000u, "", 1500, LiveChromaKey{}, false);
    engine->SetScene(R"({"sceneId":"a","windows":[]})");
    // The switch is carried out on the compose thread some time after SetScene. Type 1 is the
    // wipe, and both fields are read together in one body.
    ASSERT_TRUE(waitUntil([&] {
        bool running = false;
        onCompose([&] { running = engine->fadeCoverRunning && engine->activeCoverType == 1; });
        return running;
    }));
    onCompose([&] {
        // Setting the start back by 900 ms is the same as having waited that long, without
        // touching the clock the other layers use. It falls in the full phase, from 150 to 1150
        // ms.
        engine->coverStartNs = engine->clockNs() - 900 * 1000000LL;
        engine->DrawProgramFrame(kLayW, kLayH, 0.0);
        const auto c = readCanvas();
        for (int x : {10, 160, 310}) {
            const LayColour p = at(c, x, 90);
            EXPECT_GT(p.r, 120) << "the band at " << x;
            EXPECT_LT(p.g, 40);
        }
        // At 75 ms the band covers 240 of the 320 pixels from the right, so column 10 is still
        // free and column 310 is covered.
        engine->coverStartNs = engine->clockNs() - 75 * 1000000LL;
        engine->DrawProgramFrame(kLayW, kLayH, 0.0);
        const auto in = readCanvas();
        expectColour(in, 10, 90, kLayBlack, "the band comes in from the right");
        EXPECT_GT(at(in, 310, 90).r, 120);
        // At exactly its duration the wipe is over, and the draw that notices it also gives up the
        // textures.
        engine->coverStartNs = engine->clockNs() - 1500 * 1000000LL;
        engine->DrawProgramFrame(kLayW, kLayH, 0.0);
        EXPECT_FALSE(engine->fadeCoverRunning);
        EXPECT_EQ(engine->wipeTextures[0], 0u) << "ended through the reset";
    });
}

// Sets the cover's fields by hand and calls DrawCover alone, so each kind can be put at a chosen
// age without a scene switch. It all happens in one body, as the loop would otherwise draw the
// same cover in between.
TEST_F(LiveLayers, FadeAndClipCovers)
{
    start();
    auto clip = std::make_shared<livetest::FakeClipSource>(8, 8, 0xFF00FF00u);
    clip->open({"long.mov"}, false);
    onCompose([&] {
        engine->holdTexture = solid(0xFFFFFFFFu);
        engine->activeCoverType = 4;
        engine->fadeCoverRunning = true;
        engine->coverDurationMs = 1000;
        engine->holdOn = true;
        // While the hold is on, a draw moves the start up to the present. The 400 ms set here are
        // therefore gone afterwards, and the fade begins when the hold ends.
        engine->coverStartNs = engine->clockNs() - 400 * 1000000LL;
        engine->DrawCover(kLayW, kLayH);
        EXPECT_GT(engine->coverStartNs, engine->clockNs() - 50 * 1000000LL) << "held: the fade waits";
        engine->holdOn = false;
        engine->coverStartNs = engine->clockNs() - 500 * 1000000LL;
        clearCanvas();
        engine->DrawCover(kLayW, kLayH);
        // White at half strength over black is about 128. The tolerance of 12 is narrow enough to
        // tell it from a fade a tenth further on.
        expectColour(readCanvas(), 160, 90, {128, 128, 128}, "half of the old picture at 500 of 1000 ms", 12);

        // A picture cover whose picture never arrives shows nothing and lasts its duration.
        engine->activeCoverType = 2;
        engine->coverStartNs = engine->clockNs() - 900 * 1000000LL;
        clearCanvas();
        engine->DrawCover(kLayW, kLayH);
        EXPECT_TRUE(engine->fadeCoverRunning);
        expectColour(readCanvas(), 160, 90, kLayBlack, "nothing of a picture that did not load");
        engine->coverStartNs = engine->clockNs() - 1000 * 1000000LL;
        engine->DrawCover(kLayW, kLayH);
        EXPECT_FALSE(engine->fadeCoverRunning) << "ends with its duration all the same";

        engine->activeCoverType = 3;
        // The picture cover before has ended and cleared this flag, so it has to be set again for
        // the clip.
        engine->fadeCoverRunning = true;
        engine->coverClip = clip;
        engine->coverStartNs = engine->clockNs() - 100 * 1000000LL;
        // This early draw fetches the first picture. Without it the jump to 10 s below would meet
        // the 3 s limit for a clip that has shown nothing.
        engine->DrawCover(kLayW, kLayH);
        EXPECT_TRUE(engine->coverPictureShown);
        engine->coverStartNs = engine->clockNs() - 10000 * 1000000LL;
        clearCanvas();
        engine->DrawCover(kLayW, kLayH);
        expectColour(readCanvas(), 160, 90, kLayGreen, "the clip cover outlives its duration");
        engine->coverStartNs = engine->clockNs() - 60001 * 1000000LL;
        engine->DrawCover(kLayW, kLayH);
        EXPECT_FALSE(engine->fadeCoverRunning) << "cut at 60 s";
        EXPECT_FALSE(engine->coverClip);
    });
    // The test's own pointer keeps the clip alive after the cover has dropped it, so it can be
    // asked whether it was really stopped.
    EXPECT_FALSE(clip->running());
}

// Builds the outgoing scene by hand with one window and replaces that window's picture in the
// middle of the fade. The second colour can appear only if the old scene is drawn anew and not
// shown as a still.
TEST_F(LiveLayers, LiveFadeShowsTheOldSceneStillMovingAndFadingOut)
{
    start();
    onCompose([&] {
        LiveComposedWindow old;
        old.spec.id = 1;
        old.spec.kind = kLiveSourceClips;
        old.spec.srcFit = 2;
        old.picture.texture = solid(0xFFFF0000u);
        old.picture.width = old.picture.height = 16;
        engine->sceneApplied = true;
        engine->outgoing.active = true;
        engine->outgoing.windows.push_back(old);
        engine->activeCoverType = 4;
        engine->fadeCoverRunning = true;
        // A long fade: the few ms the drawing takes do not move the level.
        engine->coverDurationMs = 100000;
        // The held still is black, so red on the canvas must come from the outgoing window and not
        // from this texture.
        engine->holdTexture = solid(0xFF000000u);
        // Half of the 100 s fade, so the red of 255 shows at about 128 over the empty new scene.
        engine->coverStartNs = engine->clockNs() - 50000 * 1000000LL;
        engine->DrawProgramFrame(kLayW, kLayH, 0.0);
        const auto first = readCanvas();
        expectColour(first, 160, 90, {128, 0, 0}, "the old scene at half", 16);
        const auto px = livetest::solidRgba(16, 16, 0xFF0000FFu);
        // Uploads into the texture the window already uses, as a playing source does with its next
        // picture; the window itself is not touched.
        engine->UploadPixels(engine->outgoing.windows[0].picture.texture, px.data(), 16, 16);
        engine->DrawProgramFrame(kLayW, kLayH, 0.0);
        const auto second = readCanvas();
        expectColour(second, 160, 90, {0, 0, 128}, "its next picture", 16);
        engine->coverStartNs = engine->clockNs() - 90000 * 1000000LL;
        engine->DrawProgramFrame(kLayW, kLayH, 0.0);
        EXPECT_LT(at(readCanvas(), 160, 90).b, 20) << "nearly gone at 90 % of the fade";
        // Ends the fade before the scene is released, so no later frame draws from it. The release
        // runs in this body because it gives up textures.
        engine->fadeCoverRunning = false;
        engine->ReleaseOutgoingScene();
    });
}

} // namespace
