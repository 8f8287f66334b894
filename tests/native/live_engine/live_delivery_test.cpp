// What happens to a composed picture: readback, flip, delivery order, the encoder's slot
// clock, the picture exchange between the program and the preview engine, and the age
// alignment.
#include <algorithm>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <unistd.h>
#include <thread>
#include <vector>

#include "core/gl/gl_context.h"
#include "core/gl/gl_renderer.h"
#include "live/engine/live_age_alignment.h"
#include "live/engine/live_cam_share_win.h"
#include "live/engine/live_copied_cameras.h"
#include "live/engine/live_encoder_slots.h"
#include "live/engine/live_engine_win.h"
#include "live/engine/live_readback.h"
#include "live/sources/live_media_source_win.h"
#include "desk_level.h"
#include "live_fakes.h"
#include "live_output_fixture.h"
#include "support/spawned_process.h"

using namespace tarnwicklive;
using namespace std::chrono_literals;

namespace {

// The height is even, so the half-height split in drawTopRed falls exactly between rows 89 and 90.
// The delivery test spells this size out as "320x180" in its expected lines, so a change here has
// to be made there too.
constexpr int32_t kW = 320;
constexpr int32_t kH = 180;

LivePreviewConfig deliveryCanvas()
{
    LivePreviewConfig c;
    c.width = kW;
    c.height = kH;
    return c;
}

// Canvas with its top half red and bottom half blue.
void drawTopRed(tarnwick::GlRenderer& r, uint32_t& texture)
{
    // The texture id lives in the caller's variable: it is passed in and overwritten with the
    // returned one, so repeated calls carry one id along. Blue fills the canvas first and the red
    // quad then covers rows 0 to 89, leaving rows 90 to 179 blue.
    const auto red = livetest::solidRgba(1, 1, 0xFFFF0000u);
    texture = r.uploadTexture(texture, red.data(), 1, 1);
    r.bindFramebuffer();
    r.clear(0xFF0000FFu);
    r.drawTexture(texture, 0, 0, kW, kH / 2, 1.0f);
    r.bindFramebuffer();
}

// Pictures 0, 1 and 2 are red over blue, plain green, and red over blue again. The asynchronous
// pass needs a fourth call to get picture 2 out because its results trail by one; the blocking
// pass gets each picture from the call that reads it.
TEST(LiveReadback, AsynchronousDeliversTheFirstPictureAtTheSecondFrameBlockingAtOnceRowsFlipped)
{
    tarnwick::GlContext context;
    ASSERT_TRUE(context.init());
    tarnwick::GlRenderer renderer;
    ASSERT_TRUE(renderer.init(kW, kH));
    ASSERT_TRUE(renderer.createFramebuffer(kW, kH));
    uint32_t texture = 0;
    std::vector<uint8_t> topDown(size_t(kW) * kH * 4);

    for (const bool async : {true, false}) {
        LiveReadback readback;
        renderer.bindFramebuffer();
        // setup reports the mode that is really in effect, so the asynchronous pass needs a
        // context that grants it.
        EXPECT_EQ(readback.setup(kW, kH, async), async);
        drawTopRed(renderer, texture);
        LiveReadback::Frame got;
        // In asynchronous mode there is no earlier picture to hand out yet, so the call returns
        // false and got must not be used.
        const bool first = readback.read({1000, 0, false}, got);
        EXPECT_EQ(first, !async) << async;
        // Green replaces the red and blue picture before the second read. If that read returned
        // the current pixels instead of the earlier ones, the red and blue checks below would
        // fail.
        renderer.clear(0xFF00FF00u);
        ASSERT_TRUE(readback.read({2000, 1, true}, got)) << async;
        // Asynchronous mode hands out the frame drawn one frame earlier, with its record.
        EXPECT_EQ(got.index, async ? 0 : 1);
        EXPECT_EQ(got.stampUs, async ? 1000 : 2000);
        EXPECT_EQ(got.feedsStream, !async);
        if (async) {
            // pixels() keeps OpenGL's row order, so the rows are flipped before top and bottom are
            // checked. The last row starts at byte 179 * 320 * 4 = 229120, and adding 2 reaches
            // the blue byte of its first pixel.
            flipRowsInto(readback.pixels().data(), topDown.data(), kW, kH);
            EXPECT_NEAR(topDown[0], 255, 2);                       // top row red
            EXPECT_NEAR(topDown[(size_t(kH) - 1) * kW * 4 + 2], 255, 2); // bottom row blue
            EXPECT_NEAR(readback.pixels()[0 + 2], 255, 2);         // OpenGL's first row is the bottom
        }
        // Top-down straight into the caller's picture, in either mode.
        drawTopRed(renderer, texture);
        // The buffer still holds a red over blue picture from the asynchronous check, so it is
        // zeroed to keep old pixels from passing for a new delivery.
        std::fill(topDown.begin(), topDown.end(), uint8_t(0));
        ASSERT_TRUE(readback.readTopDown({3000, 2, true}, got, topDown.data())) << async;
        if (async) {
            EXPECT_EQ(got.index, 1) << "the green frame first";
            EXPECT_NEAR(topDown[1], 255, 2);
            // Nothing is drawn in between; this call's own picture is not looked at. It is there
            // to push out picture 2, which the checks after the branch expect in both modes.
            ASSERT_TRUE(readback.readTopDown({4000, 3, true}, got, topDown.data()));
        }
        EXPECT_EQ(got.index, 2) << async;
        EXPECT_NEAR(topDown[0], 255, 2) << async;                         // top row red
        EXPECT_NEAR(topDown[(size_t(kH) - 1) * kW * 4 + 2], 255, 2) << async; // bottom row blue
    }
    renderer.release();
}

// The frame callback appends to the same list that receives the projector's lines, so the order of
// the list is the order of delivery. The engine is stopped before the list is examined.
TEST(LiveDelivery, PreviewTextureThenProjectorWithTheDeliveredPictureThenTheGrab)
{
    auto factory = std::make_shared<livetest::FakeSourceFactory>();
    LiveEngineWin engine;
    engine.setSourceFactory(factory);
    engine.backgroundColor.store(0xFF336699u);
    engine.frameCallback = [&](const uint8_t*, int32_t w, int32_t h) {
        std::lock_guard lock(factory->deliveries->mutex);
        factory->deliveries->lines.push_back("frame " + std::to_string(w) + "x" + std::to_string(h));
    };
    // The request is set before the engine starts, so it is already waiting when the first picture
    // is composed.
    engine.grabRequest.store(true);
    ASSERT_TRUE(engine.StartPreview(deliveryCanvas())) << engine.previewError();
    std::vector<uint8_t> grab;
    int32_t gw = 0, gh = 0;
    // Both loops give up after about 5 s (500 rounds of 10 ms) without failing by themselves; the
    // assertions after StopLive catch a grab or pictures that did not arrive.
    for (int i = 0; i < 500 && !engine.takeGrab(grab, gw, gh); ++i)
        std::this_thread::sleep_for(10ms);
    for (int i = 0; i < 500 && engine.framesDelivered.load() < 3; ++i)
        std::this_thread::sleep_for(10ms);
    engine.StopLive();

    // This has to stop the test on a mismatch, because the next lines index into grab. The
    // background 0xFF336699 should come back as red 0x33 in byte 0 and blue 0x99 in byte 2.
    ASSERT_EQ(gw, kW);
    EXPECT_NEAR(grab[0], 0x33, 2);
    EXPECT_NEAR(grab[2], 0x99, 2);
    std::lock_guard lock(factory->deliveries->mutex);
    const auto& lines = factory->deliveries->lines;
    ASSERT_GE(lines.size(), 4u);
    // Lines are checked in pairs, a frame and then its projector. The bound i + 1 < size skips a
    // last line without a partner, and the assertion above guarantees at least two full pairs.
    for (size_t i = 0; i + 1 < lines.size(); i += 2) {
        EXPECT_EQ(lines[i], "frame 320x180");
        EXPECT_EQ(lines[i + 1], "projector 320x180");
    }
}

// Each row puts a fresh clock into a known state, delivers one picture and checks what was
// repeated, what was encoded and which slot is expected next. In "one missing slot" the clock
// expects 41 and gets 42, so the previous picture is sent again for 41, the new one is encoded for
// 42 and 43 comes next.
TEST(LiveEncoderSlots, FillsMissingSlotsUpToTheCapAndRestartsWhenNotFeeding)
{
    const struct {
        const char* name;
        int64_t next;  // slot the clock expects before the picture (-1 none)
        int64_t index; // the picture's slot
        bool feeds;
        bool canRepeat;
        std::vector<int64_t> repeated; // slots re-sent with their stamps
        bool encoded;
        int64_t nextAfter;
        bool stalledLine;
    } cases[] = {
        {"first picture", -1, 40, true, true, {}, true, 41, false},
        {"in step", 41, 41, true, true, {}, true, 42, false},
        {"one missing slot", 41, 42, true, true, {41}, true, 43, false},
        {"nothing to repeat yet", 41, 43, true, false, {}, true, 44, true},
        {"gap above the cap", 0, 5, true, true, {0, 1, 2, 3}, true, 6, true},
        {"not feeding", 41, 45, false, true, {}, false, -1, false},
    };
    for (const auto& c : cases) {
        LiveEncoderSlots slotClock(4); // fill cap of 2 fps
        // Delivering the slot just before the wanted one is how the clock is brought to expect
        // c.next. Rows with -1 skip this and test a clock that has seen nothing.
        if (c.next >= 0)
            slotClock.deliver(c.next - 1, 0, true, [](int64_t s) { return s; }, [](int64_t) { return true; },
                          [](int64_t) { return true; });
        std::vector<int64_t> repeated;
        bool encoded = false;
        // Capturing starts after the priming delivery, so the log holds just the lines of the
        // delivery under test.
        testing::internal::CaptureStderr();
        slotClock.deliver(
            c.index, c.index * 1000, c.feeds, [](int64_t s) { return s * 1000; },
            [&](int64_t stamp) {
                // Stamps here are slot * 1000, so dividing gives the slot back. Returning false
                // tells the clock that there is no earlier picture to send again; the slots then
                // stay empty and a stall is logged.
                if (c.canRepeat)
                    repeated.push_back(stamp / 1000);
                return c.canRepeat;
            },
            [&](int64_t stamp) {
                // The flag holds only if the picture went out with its own slot's stamp, so
                // encoding it with a filler slot's stamp would show up as a failure.
                encoded = stamp == c.index * 1000;
                return true;
            });
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(repeated, c.repeated) << c.name;
        EXPECT_EQ(encoded, c.encoded) << c.name;
        EXPECT_EQ(slotClock.nextSlot(), c.nextAfter) << c.name;
        EXPECT_EQ(log.find("[LiveEnc] picture stalled") != std::string::npos, c.stalledLine) << c.name << log;
        if (std::string(c.name) == "gap above the cap") {
            EXPECT_NE(log.find("stalled 1 slots"), std::string::npos) << log;
        }
    }
}

// With zero on slot 10, slot 12 has stamp 2000. Its picture is encoded at 0 in place of slot 10,
// then repeated at 1000 for slot 11 and at 2000 for its own slot, so the stream has no hole at its
// start and slot 13 is next.
TEST(LiveEncoderSlots, ARunThatStartsAFewSlotsAfterTheClocksZeroStartsTheStreamAtZero)
{
    // The clock's zero lies on slot 10; the first picture that feeds is slot 12's.
    LiveEncoderSlots slotClock(4);
    std::vector<int64_t> encoded, repeated;
    const auto stampOf = [](int64_t s) { return (s - 10) * 1000; };
    slotClock.deliver(12, 2000, true, stampOf, [&](int64_t stamp) { repeated.push_back(stamp); return true; },
                      [&](int64_t stamp) { encoded.push_back(stamp); return true; });
    EXPECT_EQ(encoded, (std::vector<int64_t>{0}));
    EXPECT_EQ(repeated, (std::vector<int64_t>{1000, 2000}));
    EXPECT_EQ(slotClock.nextSlot(), 13);
    // Beyond the fill cap the picture keeps its own stamp.
    LiveEncoderSlots late(4);
    encoded.clear();
    repeated.clear();
    // Slot 20 lies ten slots after zero, more than the four that may be filled, so the picture is
    // encoded once at 10000 and nothing is repeated.
    late.deliver(20, 10000, true, stampOf, [&](int64_t stamp) { repeated.push_back(stamp); return true; },
                 [&](int64_t stamp) { encoded.push_back(stamp); return true; });
    EXPECT_EQ(encoded, (std::vector<int64_t>{10000}));
    EXPECT_TRUE(repeated.empty());
}

TEST(LiveEncoderSlots, AFailingEncoderIsReportedOncePerRun)
{
    LiveEncoderSlots slotClock(60);
    testing::internal::CaptureStderr();
    for (int64_t i = 0; i < 5; ++i)
        slotClock.deliver(i, i, true, [](int64_t s) { return s; }, [](int64_t) { return true; },
                      [](int64_t) { return false; });
    const std::string log = testing::internal::GetCapturedStderr();
    // The encoder refuses five pictures in a row. Comparing the whole log rather than searching it
    // proves both that the message came once and that no stall line was written.
    EXPECT_EQ(log, "[LiveEnc] encode failed\n");
}

TEST(LiveExchange, ThePreviewDrawsAProgramCameraTextureInSharedMode)
{
    auto factory = std::make_shared<livetest::FakeSourceFactory>();
    // One share object joins the two engines: the program gets it as camShare, the preview as
    // camShareProgram. The program is started first, so its context exists when the preview comes
    // up and can share it.
    auto share = std::make_shared<LiveCamShareWin>();
    LiveEngineWin program, preview;
    program.setSourceFactory(factory);
    program.camShare = share;
    preview.preview = true;
    preview.camShareProgram = share;
    ASSERT_TRUE(program.StartPreview(deliveryCanvas())) << program.previewError();
    // The scene's cameras are set on the render thread, through its queue, instead of being
    // written from the test's thread while the engine is running.
    program.PostToRenderThread([&] { program.sceneCameraIds = {5}; });
    ASSERT_TRUE(preview.StartPreview(deliveryCanvas())) << preview.previewError();
    ASSERT_TRUE(preview.sharesProgramGpu());

    // Drawn by the preview's compose thread, read back there.
    std::atomic<int> grey{-1};
    for (int i = 0; i < 200 && grey.load() < 0; ++i) {
        preview.PostToRenderThread([&] {
            const LiveSharedPicture* pic = preview.FindSharedPicture("cam:5");
            // The camera's picture may not have been shared yet. Returning leaves grey at -1, and
            // the loop posts another attempt.
            if (!pic)
                return;
            auto* r = preview.renderer();
            r->bindFramebuffer();
            // Black goes under the picture, so a texture that draws nothing gives grey 0. That
            // ends the polling and fails the check for 50.
            r->clear(0xFF000000u);
            r->drawTexture(pic->texture, 0, 0, kW, kH, 1.0f);
            std::vector<uint8_t> px(size_t(kW) * kH * 4);
            r->readPixels(px.data(), kW, kH);
            // Centre pixel of the canvas: (90 * 320 + 160) * 4 = byte 115840, its red channel.
            grey = px[(size_t(kH / 2) * kW + kW / 2) * 4];
        });
        std::this_thread::sleep_for(10ms);
    }
    preview.StopLive();
    program.StopLive();
    EXPECT_NEAR(grey.load(), 50, 3); // camera 5 of the fake pool is grey 50
}

TEST(LiveExchange, APreviewWithItsOwnContextGetsCopiedCameraPictures)
{
    auto factory = std::make_shared<livetest::FakeSourceFactory>();
    auto share = std::make_shared<LiveCamShareWin>();
    LiveEngineWin program, preview;
    program.setSourceFactory(factory);
    program.camShare = share;
    preview.preview = true;
    preview.camShareProgram = share;
    // Refusing whenever another context is offered makes sharing fail, while a call without one
    // initialises normally. That forces the preview onto a context of its own, where the program's
    // textures cannot be used.
    preview.graphicsInit = [](tarnwick::GlContext& c, const tarnwick::GlContext* other) {
        return other ? false : c.init();
    };
    ASSERT_TRUE(program.StartPreview(deliveryCanvas())) << program.previewError();
    program.PostToRenderThread([&] { program.sceneCameraIds = {5}; });
    ASSERT_TRUE(preview.StartPreview(deliveryCanvas())) << preview.previewError();
    // Unlike in shared mode, the preview names the camera itself here, and the picture is looked
    // up in its own cameraTextures.
    preview.PostToRenderThread([&] { preview.sceneCameraIds = {5}; });
    EXPECT_FALSE(preview.sharesProgramGpu());

    std::atomic<int> width{0};
    for (int i = 0; i < 200 && width.load() == 0; ++i) {
        preview.PostToRenderThread([&] {
            auto it = preview.cameraTextures.find(5);
            // An entry without a texture does not count as arrived, so width stays 0 and the loop
            // tries again. The 64 expected at the end is the camera picture's width, not that of
            // the 320 pixel canvas.
            if (it != preview.cameraTextures.end() && it->second.texture)
                width = it->second.width;
        });
        std::this_thread::sleep_for(10ms);
    }
    preview.StopLive();
    program.StopLive();
    EXPECT_EQ(width.load(), 64);
}

// Times are passed in as numbers, so the limits can be tested to the millisecond without sleeping.
TEST(LiveExchange, CopiedModeCopiesAtMostEvery50MsAndHidesASilentCameraAfter1500Ms)
{
    LiveCamShareWin share;
    const auto px = livetest::solidRgba(8, 4, 0xFF808080u);
    const struct {
        int64_t nowMs;
        bool copied;
    } copies[] = {{1000, true}, {1030, false}, {1049, false}, {1050, true}, {1100, true}};
    for (const auto& c : copies)
        EXPECT_EQ(share.shareCopy(3, px.data(), px.size(), 8, 4, false, c.nowMs), c.copied) << c.nowMs;
    // An 8x4 picture needs 128 bytes and 127 are offered. At 5000 the interval has long passed, so
    // the size alone causes the refusal. The refused call must leave no time behind either,
    // because the copy at 2000 further down has to be accepted.
    EXPECT_FALSE(share.shareCopy(3, px.data(), px.size() - 1, 8, 4, false, 5000)); // short buffer

    LiveCopiedCameras cameras;
    using R = LiveCopiedCameras::Result;
    const struct {
        int64_t nowMs;
        bool newCopy;
        // The last copy is from 2000. At 3500 it is exactly 1500 ms old and still shown, at 3501
        // it is hidden. At 9000 the result is Unchanged, because hiding is reported once and not
        // again while the camera stays silent.
        R result;
    } takes[] = {{1100, false, R::NewPicture}, {1200, false, R::Unchanged}, {2000, true, R::NewPicture},
                 {3500, false, R::Unchanged},  {3501, false, R::Hide},      {9000, false, R::Unchanged}};
    for (const auto& t : takes) {
        if (t.newCopy) {
            ASSERT_TRUE(share.shareCopy(3, px.data(), px.size(), 8, 4, true, t.nowMs));
        }
        EXPECT_EQ(cameras.take(share, 3, t.nowMs), t.result) << t.nowMs;
    }
    EXPECT_EQ(cameras.width, 8);
    // The copies up to 1100 were passed as top-down and the one at 2000 as bottom-up, so this
    // shows that the row order travels with the newest copy.
    EXPECT_TRUE(cameras.bottomUp);

    // A preview that shares GPU pictures gets no copies.
    share.previewSharesGpu = true;
    // Camera 4 has not been copied before and its buffer is complete, so neither the interval nor
    // the size can explain the refusal.
    EXPECT_FALSE(share.shareCopy(4, px.data(), px.size(), 8, 4, false, 0));
}

TEST(LiveAgeAlignment, MedianMovesTheAlignmentOnlyBeyond15Ms)
{
    LiveAgeAlignment alignment(120);
    for (int32_t age : {130, 100, 140})
        alignment.pass(age);
    EXPECT_EQ(alignment.alignmentMs(), 120); // ages 100, 130, 140: the median 130 is close enough
    alignment.pass(140);
    // The sorted ages are now 100, 130, 140, 140, 140. The median 140 is 20 ms away from 120, more
    // than the 15 ms tolerated, so the alignment jumps to the median itself. Before, 130 was just
    // 10 ms away.
    EXPECT_EQ(alignment.pass(140), 140); // the median is now 140

    LiveAgeAlignment window;
    for (int i = 0; i < 20; ++i)
        window.pass(i < 5 ? 1000 : 10); // the old large ages fall out of the 15 kept
    EXPECT_EQ(window.alignmentMs(), 10);
}

TEST(LiveAgeAlignment, CameraLinesAndTheStalledForm)
{
    const struct {
        int32_t wait, delay, age;
        const char* label;
    } ages[] = {{10, 40, 50, "device"}, {0, 40, 40, "device"}, {-1, 40, 40, "device"},
                {25, -1, 25, "seen"},   {-1, -1, 0, "unknown"}};
    for (const auto& a : ages) {
        const LiveCameraAge age = liveCameraAge(a.wait, a.delay);
        EXPECT_EQ(age.ageMs, a.age) << a.wait << " " << a.delay;
        EXPECT_STREQ(age.label, a.label);
    }

    const struct {
        int64_t sinceMs;
        const char* text;
        // A camera counts as stalled once more than 1000 ms have passed, so exactly 1000 is still
        // normal. A negative time is stalled as well. The stalled form shows the time since the
        // last picture in place of the age and its label.
        bool stalled;
    } cases[] = {{40, " cam2=75ms(device)", false},
                 {1000, " cam2=75ms(device)", false},
                 {1001, " cam2=stalled(1001ms)", true},
                 {-1, " cam2=stalled(-1ms)", true}};
    for (const auto& c : cases) {
        bool stalled = false;
        EXPECT_EQ(liveCameraAgeText(2, 75, "device", c.sinceMs, stalled), c.text);
        EXPECT_EQ(stalled, c.stalled);
    }
}

} // namespace

namespace {

// A clip red for its first 1.5 s and blue after, with a tone (its sound moves the clock).
bool makeRedThenBlueClip(const std::string& path)
{
    // Red and blue together would last 21.5 s and the tone has no end of its own, so -t 12 cuts
    // both. Blue is therefore on screen from 1.5 s to 12 s, the span in which the tests below
    // expect it. It needs ffmpeg with libx264, and the run is limited to 30 s.
    return testsupport::SpawnedProcess::run(
        {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
         "color=c=red:s=64x36:r=25:d=1.5[a];color=c=blue:s=64x36:r=25:d=20[b];[a][b]concat=n=2:v=1:a=0[out0]", "-f",
         "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-t", "12", "-c:v", "libx264", "-preset", "ultrafast",
         "-pix_fmt", "yuv420p", "-c:a", "aac", path},
        30000);
}

// The centre pixel of the engine's next delivered picture (r, g, b), or -1s.
std::array<int, 3> centreOf(LiveEngineWin& engine)
{
    engine.grabRequest.store(true);
    std::vector<uint8_t> grab;
    int32_t w = 0, h = 0;
    // A grab is accepted once the engine has also cleared the request. One that is taken while the
    // request is still pending may be left from an earlier call, so the loop goes on.
    for (int i = 0; i < 300 && !(engine.takeGrab(grab, w, h) && !engine.grabRequest.load()); ++i)
        std::this_thread::sleep_for(10ms);
    if (w <= 0 || h <= 0 || grab.size() < size_t(w) * h * 4)
        return {-1, -1, -1};
    // The -1s returned above match neither isRed nor isBlue, so a missing picture is never
    // mistaken for a colour.
    const uint8_t* p = &grab[(size_t(h / 2) * w + w / 2) * 4];
    return {p[0], p[1], p[2]};
}

bool isRed(const std::array<int, 3>& c)
{
    // The bounds are wide because lossy video in yuv420p does not bring back pure 255 and 0.
    return c[0] > 200 && c[1] < 60 && c[2] < 60;
}

bool isBlue(const std::array<int, 3>& c)
{
    return c[2] > 200 && c[0] < 60 && c[1] < 60;
}

bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs && !done(); waited += 20)
        std::this_thread::sleep_for(20ms);
    // The condition is evaluated again after the loop, so on success it has to hold twice in a row
    // and must be repeatable. Time spent inside done() is not counted: with centreOf, which may
    // itself wait about 3 s, the real wait can exceed timeoutMs.
    return done();
}

} // namespace

// The program and the preview engine showing the same clip at once decode it once, both
// pictures follow it (red, then blue) and its sound is the program's, whichever engine
// opened it first (a preview's own playback gives way to the program's); a window that
// seeks leaves for its own decoder.
TEST(LiveExchange, TwoEnginesShowingOneClipDecodeItOnceAndBothFollowIt)
{
    // The process id keeps test processes that run at the same time out of each other's folder.
    const std::string folder = ::testing::TempDir() + "live_shared_clip_" + std::to_string(getpid());
    std::filesystem::create_directories(folder);
    const std::string clip = folder + "/red_then_blue.mp4";
    ASSERT_TRUE(makeRedThenBlueClip(clip));
    auto factory = std::make_shared<livetest::FakeSourceFactory>();
    // Real clips and a real sound desk are needed here, because the test counts running decoders
    // and measures the level of the clip's tone.
    factory->realClips = true;
    factory->realDesk = true;
    auto share = std::make_shared<LiveCamShareWin>();
    LiveEngineWin program, preview;
    program.setSourceFactory(factory);
    preview.setSourceFactory(factory);
    program.camShare = share;
    preview.preview = true;
    preview.camShareProgram = share;
    ASSERT_TRUE(program.StartPreview(deliveryCanvas())) << program.previewError();
    ASSERT_TRUE(preview.StartPreview(deliveryCanvas())) << preview.previewError();
    // The decoder count is shared by the whole process, so the checks compare against this value
    // instead of assuming zero.
    const int32_t before = LiveMediaSourceWin::runningDecoders();

    // One window with id 1 covers the whole canvas, so the centre pixel belongs to the clip. The
    // same id returns as "win:1" in the levels and as the argument of SeekWindow.
    const std::string scene = R"({"sceneId":"S","windows":[{"win":1,"type":"video","x":0,"y":0,"w":1,"h":1,"clips":[")" +
                              clip + R"("],"audioOn":true}]})";
    // The preview opens the clip first, which is the harder order: the sound still has to end up
    // with the program.
    preview.SetScene(scene);
    program.SetScene(scene);
    EXPECT_TRUE(waitFor([&] { return isRed(centreOf(program)) && isRed(centreOf(preview)); }, 10000));
    // The count is polled because a second decoder may run for a moment before the engines settle
    // on one.
    EXPECT_TRUE(waitFor([&] { return LiveMediaSourceWin::runningDecoders() - before == 1; }, 5000));
    EXPECT_TRUE(waitFor([&] { return isBlue(centreOf(program)) && isBlue(centreOf(preview)); }, 10000));
    EXPECT_EQ(LiveMediaSourceWin::runningDecoders() - before, 1);
    EXPECT_TRUE(waitFor([&] { return livetest::deskLevel(program.SourceLevels(), "win:1") > 0.02; }, 5000))
        << program.SourceLevels();

    // Back to the start on the preview only: each engine now plays its own course.
    preview.SeekWindow(1, 0.0);
    EXPECT_TRUE(waitFor([&] { return LiveMediaSourceWin::runningDecoders() - before == 2; }, 5000));
    EXPECT_TRUE(waitFor([&] { return isRed(centreOf(preview)); }, 10000));
    // The program must not follow the preview's seek. It stays in the blue part while the preview
    // shows red again from its own decoder.
    EXPECT_TRUE(isBlue(centreOf(program)));

    preview.StopLive();
    program.StopLive();
    EXPECT_TRUE(waitFor([&] { return LiveMediaSourceWin::runningDecoders() == before; }, 5000));
    std::error_code ignored;
    // The overload with an error code does not throw, so a failed clean-up cannot fail the test.
    std::filesystem::remove_all(folder, ignored);
}

// The program taking a clip the preview has been showing for a while goes on with the
// preview's playback: its first picture is the one the preview shows (blue), never the
// clip's start (red), and no decoder opens for it, then or later: the preview's clips
// decode at the output's priority, so the shared playback serves the program as it is.
TEST(LiveExchange, TheProgramTakingThePreviewsClipGoesOnWithItsPlayback)
{
    const std::string folder = ::testing::TempDir() + "live_taken_clip_" + std::to_string(getpid());
    std::filesystem::create_directories(folder);
    const std::string clip = folder + "/red_then_blue.mp4";
    ASSERT_TRUE(makeRedThenBlueClip(clip));
    auto factory = std::make_shared<livetest::FakeSourceFactory>();
    factory->realClips = true;
    factory->realDesk = true;
    auto share = std::make_shared<LiveCamShareWin>();
    LiveEngineWin program, preview;
    program.setSourceFactory(factory);
    preview.setSourceFactory(factory);
    program.camShare = share;
    preview.preview = true;
    preview.camShareProgram = share;
    ASSERT_TRUE(program.StartPreview(deliveryCanvas())) << program.previewError();
    ASSERT_TRUE(preview.StartPreview(deliveryCanvas())) << preview.previewError();
    const int32_t before = LiveMediaSourceWin::runningDecoders();
    // The log file lies in the folder that is deleted at the end, so the capture is released
    // before remove_all. Its text is added to the message if a decoder opens late.
    liveoutputtest::StderrCapture log(std::filesystem::path(folder) / "take.log");

    const std::string scene = R"({"sceneId":"S","windows":[{"win":1,"type":"video","x":0,"y":0,"w":1,"h":1,"clips":[")" +
                              clip + R"("],"audioOn":true}]})";
    preview.SetScene(scene);
    ASSERT_TRUE(waitFor([&] { return isBlue(centreOf(preview)); }, 10000));
    std::this_thread::sleep_for(900ms); // past the start a joining window may share
    // With exactly one decoder running before the program joins, a higher count afterwards can
    // only come from the take.
    ASSERT_EQ(LiveMediaSourceWin::runningDecoders() - before, 1);

    program.SetScene(scene);
    bool red = false;
    int blue = 0;
    // Ten successive pictures of the program are sampled. Up to two may be neither colour, for
    // instance before the clip's first picture is up, but a single red one means that the clip was
    // started over.
    for (int i = 0; i < 10; ++i) {
        const auto c = centreOf(program);
        red = red || isRed(c);
        blue += isBlue(c) ? 1 : 0;
    }
    EXPECT_FALSE(red) << "the program started the clip over";
    EXPECT_GE(blue, 8);
    EXPECT_EQ(LiveMediaSourceWin::runningDecoders() - before, 1) << "a decoder opened for the TAKE";
    // The wait catches a decoder that opens with a delay. Together with the 900 ms above it uses
    // 2.4 s of the 10.5 s of blue, so the program is still expected to be blue afterwards.
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(LiveMediaSourceWin::runningDecoders() - before, 1) << "a decoder opened after the TAKE\n" << log.text();
    EXPECT_TRUE(isBlue(centreOf(program)));
    EXPECT_TRUE(waitFor([&] { return livetest::deskLevel(program.SourceLevels(), "win:1") > 0.02; }, 5000))
        << program.SourceLevels();
    log.release();

    preview.StopLive();
    program.StopLive();
    EXPECT_TRUE(waitFor([&] { return LiveMediaSourceWin::runningDecoders() == before; }, 5000));
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
