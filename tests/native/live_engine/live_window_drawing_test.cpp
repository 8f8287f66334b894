// Window drawing of the live engine: uploads and retirement, the frame-slot measurement,
// the advertisement band and the drawing utilities. GL cases run on the engine's own
// compose thread (320 × 180 canvas on the software renderer).
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include "compose_thread.h"
#include "core/gl/gl_renderer.h"
#include "live/engine/ad_band.h"
#include "live/engine/corner_pin.h"
#include "live/engine/frame_slots.h"
#include "live/engine/live_engine_win.h"
#include "live/engine/live_gl_procs.h"
#include "support/spawned_process.h"

#include <filesystem>

using namespace tarnwicklive;
using namespace std::chrono_literals;

namespace {

// The expected pixels and fractions in the engine cases below rest on this 320 × 180 size.
LivePreviewConfig drawingCanvas()
{
    LivePreviewConfig c;
    c.width = 320;
    c.height = 180;
    c.fps = 30;
    return c;
}

// Gives tightly packed RGBA rows, w * 4 bytes apart. The width is widened to size_t first, so the
// product is not computed in 32 bits.
std::vector<uint8_t> solidPicture(int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
{
    std::vector<uint8_t> px(size_t(w) * h * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = r;
        px[i + 1] = g;
        px[i + 2] = b;
        px[i + 3] = a;
    }
    return px;
}

// Tells re-creation from updating by counting texture definitions, since the texture name stays
// the same in both cases.
TEST(LiveTextures, ASizeChangeRecreatesTheTextureAndTheSameSizeUpdatesInPlace)
{
    LiveEngineWin engine;
    ASSERT_TRUE(engine.StartPreview(drawingCanvas())) << engine.previewError();
    // A failing ASSERT inside this lambda returns from the lambda alone, so StopLive below still
    // runs.
    livetest::onComposeThread(engine, [&] {
        const auto big = solidPicture(1920, 1080, 10, 20, 30);
        const auto small = solidPicture(1280, 720, 200, 100, 50);
        // The counter is static and so shared by the engines of the process; the checks compare
        // with this starting value instead of zero.
        const int64_t before = LiveEngineWin::textureDefinitions();
        uint32_t tex = engine.UploadPixels(0, big.data(), 1920, 1080);
        ASSERT_NE(tex, 0u);
        EXPECT_EQ(LiveEngineWin::textureDefinitions() - before, 1);
        // Passing an existing name asks for reuse. The size differs from 1920 × 1080, so the
        // storage is defined again under the same name and the count goes from 1 to 2.
        uint32_t again = engine.UploadPixels(tex, small.data(), 1280, 720);
        EXPECT_EQ(again, tex);
        EXPECT_EQ(LiveEngineWin::textureDefinitions() - before, 2) << "a new size re-creates";
        again = engine.UploadPixels(tex, small.data(), 1280, 720);
        EXPECT_EQ(again, tex);
        EXPECT_EQ(LiveEngineWin::textureDefinitions() - before, 2) << "the same size updates in place";
        int32_t w = 0;
        glBindTexture(GL_TEXTURE_2D, tex);
        // GL itself is asked for the width, which shows that the storage really changed and not
        // just the engine's record of it.
        glCopyProcs().getTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
        glBindTexture(GL_TEXTURE_2D, 0);
        EXPECT_EQ(w, 1280);
        // A picture without pixels changes nothing.
        uint32_t kept = tex;
        engine.UploadPicture(&kept, LiveSourcePicture{});
        EXPECT_EQ(kept, tex);
        glDeleteTextures(1, &tex);
    });
    engine.StopLive();
}

// The flag previewSharesGpu decides the path: while it is off, retiring deletes the texture at
// once; while it is on, the name waits in a list until DeleteRetiredTextures finds it old enough.
TEST(LiveTextures, ASharedNameOutlivesItsRetirementByOneSecondOthersGoAtOnce)
{
    auto share = std::make_shared<LiveCamShareWin>();
    LiveEngineWin engine;
    engine.camShare = share;
    ASSERT_TRUE(engine.StartPreview(drawingCanvas())) << engine.previewError();
    livetest::onComposeThread(engine, [&] {
        const auto px = solidPicture(4, 4, 1, 2, 3);
        // Not shared: deleted at once.
        uint32_t plain = engine.UploadPixels(0, px.data(), 4, 4);
        // Retiring sets the caller's variable to 0, so the caller cannot draw with or delete the
        // old name afterwards.
        engine.RetireTexture(&plain);
        EXPECT_EQ(plain, 0u);
        EXPECT_EQ(engine.retiredTextureCount(), 0u);

        share->previewSharesGpu.store(true);
        uint32_t shared = engine.UploadPixels(0, px.data(), 4, 4);
        // The name is copied because RetireTexture zeroes the variable, and glIsTexture needs it
        // later.
        const uint32_t name = shared;
        const int64_t retiredAt = engine.clockNs ? engine.clockNs() : 0;
        engine.RetireTexture(&shared);
        EXPECT_EQ(shared, 0u);
        ASSERT_EQ(engine.retiredTextureCount(), 1u);
        // The clock is fed: one second after "now" at the latest.
        const int64_t t0 = std::chrono::duration_cast<std::chrono::nanoseconds>(
                               std::chrono::steady_clock::now().time_since_epoch())
                               .count();
        (void)retiredAt;
        // At t0 + 0.9 s the name must still exist. This holds as long as less than 0.1 s passed
        // between the retirement and reading t0.
        engine.DeleteRetiredTextures(t0 + 900000000LL, false);
        EXPECT_EQ(engine.retiredTextureCount(), 1u);
        EXPECT_TRUE(glIsTexture(name));
        // At t0 + 1.05 s the second is over however early the retirement was, so the name leaves
        // the list and GL no longer knows it.
        engine.DeleteRetiredTextures(t0 + 1000000000LL + 50000000LL, false);
        EXPECT_EQ(engine.retiredTextureCount(), 0u);
        EXPECT_FALSE(glIsTexture(name));
        share->previewSharesGpu.store(false);
    });
    engine.StopLive();
}

// 1920 × 1080 shrinks by 10 to 192 × 108. For 4000 × 100 the same rule would give a height of 4.8,
// and the expected 16 shows the lower limit of the short side. A 320 × 180 canvas is reduced as
// well.
TEST(LiveFrameSlots, MeasureSizeKeepsTheLongSideAt192)
{
    struct Case {
        int32_t cw, ch, w, h;
    } cases[] = {{1920, 1080, 192, 108}, {1080, 1920, 108, 192}, {4000, 100, 192, 16}, {320, 180, 192, 108}};
    for (const Case& c : cases) {
        int32_t w = 0, h = 0;
        frameSlotMeasureSize(c.cw, c.ch, w, h);
        EXPECT_EQ(w, c.w) << c.cw << "x" << c.ch;
        EXPECT_EQ(h, c.h) << c.cw << "x" << c.ch;
    }
}

// An empty list can mean "no slots" or "not measured yet"; the generation number tells them apart,
// because it takes the requested value once the answer is there.
TEST(LiveFrameSlots, AHiddenFramePublishesNoSlotsWithTheRequestedGenerationAShownOneItsHole)
{
    LiveEngineWin engine;
    ASSERT_TRUE(engine.StartPreview(drawingCanvas())) << engine.previewError();
    livetest::onComposeThread(engine, [&] {
        // An opaque frame with a see-through right half.
        std::vector<uint8_t> frame = solidPicture(320, 180, 255, 0, 0);
        // Byte 3 of a pixel is its alpha. Clearing it in columns 160 to 319 leaves a hole that
        // starts at 0.5 and is 0.5 wide over the full height.
        for (int y = 0; y < 180; ++y)
            for (int x = 160; x < 320; ++x)
                frame[(size_t(y) * 320 + x) * 4 + 3] = 0;
        engine.frameTexture = engine.UploadPixels(0, frame.data(), 320, 180);
        engine.frameWidth = 320;
        engine.frameHeight = 180;
    });
    // Stored before the request, so that the frame is already hidden when request 7 is picked up.
    // The other way round, a shown frame could answer it with its hole.
    engine.frameShown.store(false);
    engine.frameSlotRequest.store(7);
    int32_t generation = 0;
    std::vector<LiveFrameSlot> measured;
    // Polls for up to 300 × 10 ms, about 3 s, and stops as soon as the answer carries the
    // requested number.
    for (int i = 0; i < 300 && generation != 7; ++i) {
        std::this_thread::sleep_for(10ms);
        measured = engine.FrameSlots(generation);
    }
    EXPECT_EQ(generation, 7);
    EXPECT_TRUE(measured.empty());

    engine.frameShown.store(true);
    // A new number is needed: with 7 again, the loop would end at once on the empty answer of the
    // hidden frame.
    engine.frameSlotRequest.store(9);
    for (int i = 0; i < 300 && generation != 9; ++i) {
        std::this_thread::sleep_for(10ms);
        measured = engine.FrameSlots(generation);
    }
    // The engine is stopped before the size is asserted, because a failing ASSERT leaves the test
    // immediately.
    engine.StopLive();
    EXPECT_EQ(generation, 9);
    ASSERT_EQ(measured.size(), 1u);
    // One pixel of the 192 px wide measurement is about 0.005, so 0.02 allows an error of just
    // under four pixels across.
    EXPECT_NEAR(measured[0].x, 0.5, 0.02);
    EXPECT_NEAR(measured[0].width, 0.5, 0.02);
    EXPECT_NEAR(measured[0].y, 0.0, 0.02);
    EXPECT_NEAR(measured[0].height, 1.0, 0.02);
}

// The expected rectangles are fractions of the picture, and the three cases share them: whichever
// way the picture reaches the engine, the same two places must come out.
TEST(LiveFrameSlots, AGreenKeyedFrameGivesItsTwoGreenRectangles)
{
    // Black with two green rectangles: (0.1, 0.2, 0.3, 0.4) and (0.6, 0.2, 0.3, 0.6), as a
    // still picture and as a looping clip (whose pictures reach the engine as YUV planes),
    // also on a resting preview engine (the scene is on program), which still answers.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("frame_slots_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The boxes are the fractions times 320 × 180: x 32 is 0.1, y 36 is 0.2, width 96 is 0.3 and
    // height 72 is 0.4. The second box has x 192 for 0.6 and height 108 for 0.6.
    const std::string twoPlaces = "color=c=black:s=320x180,drawbox=x=32:y=36:w=96:h=72:color=0x00FF00@1:t=fill,"
                                  "drawbox=x=192:y=36:w=96:h=108:color=0x00FF00@1:t=fill";
    const std::vector<std::string> still{"-frames:v", "1"};
    const std::vector<std::string> clip{"-t", "2", "-r", "30", "-pix_fmt", "yuv420p", "-c:v", "libx264"};
    struct Case {
        const char* file;
        // A reference, so the two argument lists above have to outlive the table.
        const std::vector<std::string>& output;
        bool resting;
    } cases[] = {
        {"two_places.png", still, false},
        {"two_places.mp4", clip, false},
        {"two_places.mp4", clip, true},
    };
    // Taken before the first engine starts, so the check at the end measures what these cases
    // leave behind.
    const int32_t decodersBefore = LiveMediaSourceWin::runningDecoders();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.resting ? " resting" : ""));
        const std::string picture = (dir / c.file).string();
        std::vector<std::string> args{"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", twoPlaces};
        // ffmpeg applies options to the file named after them, so the output options go between
        // the input and the output path.
        args.insert(args.end(), c.output.begin(), c.output.end());
        args.push_back(picture);
        ASSERT_TRUE(testsupport::SpawnedProcess::run(args, 20000));
        LiveEngineWin engine;
        engine.preview = true; // the desk asks the preview engine
        ASSERT_TRUE(engine.StartPreview(drawingCanvas())) << engine.previewError();
        LiveChromaKey green;
        green.enabled = true;
        engine.SetFrame(picture, green);
        engine.frameShown.store(true);
        engine.SetIdle(c.resting);
        int32_t generation = 0;
        std::vector<LiveFrameSlot> measured;
        // The picture loads in the background; each request is answered on a drawn frame.
        for (int request = 1; request < 40 && measured.size() != 2; ++request) {
            engine.frameSlotRequest.store(request);
            for (int i = 0; i < 25 && generation != request; ++i) {
                std::this_thread::sleep_for(10ms);
                measured = engine.FrameSlots(generation);
            }
        }
        // Stopped before the ASSERT on the size, so a failed measurement does not leave the engine
        // running.
        engine.StopLive();
        ASSERT_EQ(measured.size(), 2u);
        // Sorting by x pairs the left rectangle with the first expected row, whatever order the
        // slots came in.
        std::sort(measured.begin(), measured.end(),
                  [](const LiveFrameSlot& a, const LiveFrameSlot& b) { return a.x < b.x; });
        const double expected[2][4] = {{0.1, 0.2, 0.3, 0.4}, {0.6, 0.2, 0.3, 0.6}};
        for (int i = 0; i < 2; ++i) {
            // 0.01 is just under two pixels across and about one pixel down at the 192 × 108
            // measuring size.
            EXPECT_NEAR(measured[i].x, expected[i][0], 0.01) << i;
            EXPECT_NEAR(measured[i].y, expected[i][1], 0.01) << i;
            EXPECT_NEAR(measured[i].width, expected[i][2], 0.01) << i;
            EXPECT_NEAR(measured[i].height, expected[i][3], 0.01) << i;
        }
    }
    // A stopped engine's frame clip lingers a moment for a TAKE that could still take it
    // over; the cases after this one count the decoders that run.
    for (int i = 0; i < 100 && LiveMediaSourceWin::runningDecoders() != decodersBefore; ++i)
        std::this_thread::sleep_for(50ms);
    // After waiting up to 100 × 50 ms, or 5 s, the count must be back at its starting value;
    // otherwise a decoder outlived its engine.
    EXPECT_EQ(LiveMediaSourceWin::runningDecoders(), decodersBefore);
    std::filesystem::remove_all(dir);
}

// The same white picture is drawn over the whole canvas twice, each time behind a different clip
// box, so a pixel's brightness shows which box let it through.
TEST(LiveClipToBox, ABoxOutsideTheCanvasDrawsNothingAPartlyInsideOneIsClipped)
{
    LiveEngineWin engine;
    engine.backgroundColor.store(0xFF000000u);
    ASSERT_TRUE(engine.StartPreview(drawingCanvas())) << engine.previewError();
    livetest::onComposeThread(engine, [&] {
        tarnwick::GlRenderer* r = engine.renderer();
        ASSERT_NE(r, nullptr);
        r->bindFramebuffer();
        // Clearing to black first means that a bright pixel can come from the two draws below and
        // from nothing else.
        r->clear(0xFF000000u);
        const auto white = solidPicture(1, 1, 255, 255, 255);
        uint32_t tex = engine.UploadPixels(0, white.data(), 1, 1);
        // The box begins at x 400 on a canvas 320 wide, so nothing of it remains. Were the clip
        // simply left off for such a box, this draw would turn the whole canvas white.
        engine.ClipToBox(400, 10, 50, 50); // outside
        r->drawTexture(tex, 0, 0, 320, 180, 1.0f);
        // From -20 with a size of 60 the box ends at 40, so x 10 is inside and x 45 is outside.
        engine.ClipToBox(-20, -20, 60, 60); // top-left 40 × 40 inside
        r->drawTexture(tex, 0, 0, 320, 180, 1.0f);
        // The scissor is context state and would otherwise stay set for whatever is drawn next on
        // this thread.
        r->disableScissor();
        std::vector<uint8_t> px(320 * 180 * 4);
        r->readPixels(px.data(), 320, 180);
        // Rows are read from the bottom up, so y 10 from the top is row 169. The red byte is
        // enough, as the picture holds just black and white.
        auto at = [&](int x, int yTop) { return px[(size_t(179 - yTop) * 320 + x) * 4]; };
        EXPECT_GT(at(10, 10), 200);
        EXPECT_LT(at(45, 10), 30);
        EXPECT_LT(at(300, 30), 30) << "the box outside the canvas drew";
        glDeleteTextures(1, &tex);
    });
    engine.StopLive();
}

// Blurs two copies of one picture, one with the renderer's blurRegion and one with BlurFill, and
// compares them byte by byte. A later change to either blur can therefore fail this test.
TEST(LiveFillBlurPasses, RowsThenColumnsGiveTheRenderersBlur)
{
    LiveEngineWin engine;
    ASSERT_TRUE(engine.StartPreview(drawingCanvas())) << engine.previewError();
    livetest::onComposeThread(engine, [&] {
        tarnwick::GlRenderer* r = engine.renderer();
        // A 160 × 90 fill: blocks of 8 px in three colours, and a hard edge at x 100.
        std::vector<uint8_t> px(160 * 90 * 4);
        for (int y = 0; y < 90; ++y)
            for (int x = 0; x < 160; ++x) {
                uint8_t* p = &px[(size_t(y) * 160 + x) * 4];
                // The three block values run diagonally: x 8, y 8 gives 2, hence red 240 and blue
                // 230. Each channel has its own pattern, so swapped channels or axes would show up
                // as differences.
                const int block = (x / 8 + y / 8) % 3;
                p[0] = x >= 100 ? 255 : uint8_t(block * 120);
                p[1] = uint8_t(y * 2);
                p[2] = block == 2 ? 230 : 10;
                p[3] = 255;
            }
        uint32_t tex[2] = {0, 0}, fb[2] = {0, 0};
        std::vector<uint8_t> out[2];
        glGenFramebuffers(2, fb);
        // Each copy gets its own framebuffer, because both blurs change their texture in place and
        // must start from the same pixels.
        for (int i = 0; i < 2; ++i) {
            tex[i] = engine.UploadPixels(0, px.data(), 160, 90);
            glBindFramebuffer(GL_FRAMEBUFFER, fb[i]);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex[i], 0);
        }
        // The renderer's blur, as the blurred fill used it: the whole canvas mapped onto
        // the fill's viewport.
        glBindFramebuffer(GL_FRAMEBUFFER, fb[0]);
        r->setViewport(0, 0, 160, 90);
        r->blurRegion(0, 0, 320, 180, 9.0f, false, "blur");
        ASSERT_TRUE(engine.BlurFill(tex[1], fb[1], 160, 90));
        for (int i = 0; i < 2; ++i) {
            out[i].resize(px.size());
            glBindFramebuffer(GL_FRAMEBUFFER, fb[i]);
            glReadPixels(0, 0, 160, 90, GL_RGBA, GL_UNSIGNED_BYTE, out[i].data());
        }
        // The largest difference over all bytes is kept, so one bad pixel fails the test where an
        // average would hide it.
        int worst = 0;
        for (size_t i = 0; i < px.size(); ++i)
            worst = std::max(worst, std::abs(int(out[0][i]) - int(out[1][i])));
        EXPECT_LE(worst, 2) << "two passes of 7 taps against the 7 x 7 box";
        // Row 45 from the top is row 44 from the bottom; x 100 was a hard edge.
        const uint8_t* edge = &out[1][(size_t(44) * 160 + 100) * 4];
        // Red is 255 at x 100 before the blur and 0, 120 or 240 to the left of it. The upper bound
        // proves that the left side was mixed in, and the lower one rules out a black result.
        EXPECT_GT(edge[0], 40);
        EXPECT_LT(edge[0], 240) << "the edge is blurred";
        // The renderer's target is bound again first: deleting a framebuffer that is still bound
        // drops the binding to 0.
        r->bindFramebuffer();
        glDeleteFramebuffers(2, fb);
        glDeleteTextures(2, tex);
    });
    engine.StopLive();
}

// No engine is started here, so the lookups have to work on a thread that has made no GL context
// current.
TEST(LiveGlProcs, EveryEntryPointIsFoundAndCopyingIsPossible)
{
    EXPECT_NE(glStateQueries().getIntegerv, nullptr);
    EXPECT_NE(glStateQueries().isEnabled, nullptr);
    EXPECT_NE(glCopyProcs().getTexLevelParameteriv, nullptr);
    EXPECT_TRUE(canCopyFramebuffer());
    // Both calls must return the same object, so a reference a caller keeps refers to the one
    // shared table.
    EXPECT_EQ(&glStateQueries(), &glStateQueries());
}

// The expected weights match the length of a diagonal divided by its part beyond the crossing. In
// the trapezoid the diagonals cross at (15, 7.5), three quarters along from corner 0, so that
// corner gets 1 / 0.25 = 4 and the opposite one 1 / 0.75 = 4/3. In a square each half gives 2.
// Quads whose diagonals do not cross properly inside get 1 at all corners.
TEST(LiveCornerPin, WeightsOfASquareADegenerateAndAConcaveQuad)
{
    struct Case {
        const char* name;
        std::array<LivePinPoint, 4> p;
        std::array<float, 4> q;
    } cases[] = {
        {"square", {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}}, {2, 2, 2, 2}},
        {"three on a line", {{{0, 0}, {5, 0}, {10, 0}, {0, 10}}}, {1, 1, 1, 1}},
        {"concave", {{{0, 0}, {10, 0}, {2, 2}, {0, 10}}}, {1, 1, 1, 1}},
        {"self-crossing", {{{0, 0}, {10, 10}, {10, 0}, {0, 10}}}, {1, 1, 1, 1}},
        {"trapezoid", {{{0, 0}, {30, 0}, {20, 10}, {10, 10}}}, {4.0f, 4.0f, 4.0f / 3.0f, 4.0f / 3.0f}},
    };
    for (const Case& c : cases) {
        const auto q = cornerPinWeights(c.p);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(q[i], c.q[i], 1e-4) << c.name << " corner " << i;
    }
}

// With the defaults one cycle is 5 s gap, 3 s item 0, 5 s gap, 3 s item 1: 16 s in total.
LiveAdSettings twoAds(bool animate, double gap = 5.0, double stay = 3.0)
{
    LiveAdSettings s;
    s.bandH = 120;
    s.animate = animate;
    for (int i = 0; i < 2; ++i) {
        LiveAdItem item;
        item.path = "/ads/" + std::to_string(i) + ".png";
        item.gapSec = gap;
        item.staySec = stay;
        s.items.push_back(item);
    }
    return s;
}

// Stands in for the picture loader and ignores the path, so the files named in twoAds need not
// exist.
LiveAdPicture loadedAd(const std::string&)
{
    return {77, 1920, 100};
}

// Item 0 shows from 5 to 8 s and item 1 from 13 to 16 s. The fade lasts 0.35 s, so 0.175 s after
// the start or before the end gives 0.5. For a stay of 0.5 s it shrinks to half the stay, 0.25 s,
// and 0.125 s in is half way.
TEST(LiveAdBand, TheCycleOfTwoItemsGapsStaysAndFades)
{
    struct Case {
        const char* name;
        double gap, stay;
        bool animate;
        double t;
        // -1 stands for a gap in which nothing shows; the opacity is then not compared.
        int index;
        double opacity;
    } cases[] = {
        {"first gap", 5, 3, false, 2.0, -1, 1},
        {"item 0", 5, 3, false, 6.0, 0, 1},
        {"second gap", 5, 3, false, 9.0, -1, 1},
        {"item 1", 5, 3, false, 14.0, 1, 1},
        {"next cycle", 5, 3, false, 16.0 + 6.0, 0, 1},
        {"stay 0 shows 0.1 s", 5, 0, false, 5.05, 0, 1},
        {"stay 0 gone after 0.1 s", 5, 0, false, 5.15, -1, 1},
        {"negative gap counts 0", -4, 3, false, 0.5, 0, 1},
        {"fade in half way", 5, 3, true, 5.175, 0, 0.5},
        {"fully in", 5, 3, true, 6.0, 0, 1},
        {"fade out half way", 5, 3, true, 7.825, 0, 0.5},
        {"short item fades 0.25 s", 5, 0.5, true, 5.125, 0, 0.5},
    };
    for (const Case& c : cases) {
        LiveAdClock clock;
        clock.live = true;
        clock.secondsSinceLiveStart = c.t;
        const auto r = pickAdBand(twoAds(c.animate, c.gap, c.stay), 1920, clock, loadedAd);
        EXPECT_EQ(r.index, c.index) << c.name;
        EXPECT_EQ(r.shows, c.index >= 0) << c.name;
        if (c.index >= 0) {
            EXPECT_NEAR(r.opacity, c.opacity, 1e-6) << c.name;
        }
    }
}

// One clock walks through the preview cases and a second one, without a preview, through the live
// cases, so the two ways of choosing an item do not mix.
TEST(LiveAdBand, PreviewNotLiveMissingPicturesAndTheUnstretchedBand)
{
    LiveAdClock clock;
    // Not live, no preview: nothing.
    EXPECT_FALSE(pickAdBand(twoAds(false), 1920, clock, loadedAd).shows);
    // A preview shows while not live, fading in.
    clock.previewIndex = 1;
    clock.nowMs = 1000;
    // The end lies exactly the item's 3 s stay after nowMs, so the preview is at its very start
    // and the opacity is still 0.
    clock.previewEndMs = 1000 + 3000;
    auto r = pickAdBand(twoAds(true), 1920, clock, loadedAd);
    EXPECT_TRUE(r.shows);
    EXPECT_EQ(r.index, 1);
    EXPECT_NEAR(r.opacity, 0.0, 1e-6);
    // Half way through, 1.5 s from both ends, the preview is outside both fades.
    clock.nowMs = 1000 + 1500;
    EXPECT_NEAR(pickAdBand(twoAds(true), 1920, clock, loadedAd).opacity, 1.0, 1e-6);
    // An index outside the list is ignored.
    clock.previewIndex = 5;
    EXPECT_FALSE(pickAdBand(twoAds(false), 1920, clock, loadedAd).shows);
    // No picture yet: nothing in its slot.
    LiveAdClock live;
    live.live = true;
    // 6 s is one second into item 0, which is why the changes below are made to items[0].
    live.secondsSinceLiveStart = 6.0;
    EXPECT_FALSE(pickAdBand(twoAds(false), 1920, live, [](const std::string&) { return LiveAdPicture{}; }).shows);
    // Unstretched 1920 × 100 picture with leftW 0: band min(bandH, 100).
    LiveAdSettings s = twoAds(false);
    s.items[0].stretch = false;
    r = pickAdBand(s, 1920, live, loadedAd);
    EXPECT_EQ(r.bandH, 100);
    s.bandH = 60;
    // With a band of 60 the smaller value is the band itself, so the 100 px picture does not
    // enlarge it.
    EXPECT_EQ(pickAdBand(s, 1920, live, loadedAd).bandH, 60);
    s.bandH = 120;
    // A negative left width counts as 0. Stretching is on again, so the band takes its full 120 px
    // and no longer follows the picture height.
    s.items[0].leftW = -5;
    s.items[0].stretch = true;
    r = pickAdBand(s, 1920, live, loadedAd);
    EXPECT_EQ(r.leftW, 0);
    EXPECT_EQ(r.bandH, 120);
    EXPECT_EQ(r.texture, 77u);
    // Item 0 is still in its slot and has a picture; the zero height alone keeps the band away.
    s.bandH = 0;
    EXPECT_FALSE(pickAdBand(s, 1920, live, loadedAd).shows);
}

} // namespace
