// Cameras: the list, the format choice, the picture converters, one capture and the pool,
// driven through a fake camera back end (no camera node exists on test machines).

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include <linux/videodev2.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "fake_camera_backend.h"
#include "live/capture/camera_format_choice.h"
#include "live/capture/live_cam_capture.h"
#include "live/capture/live_cam_frame_decoder.h"
#include "live/capture/live_cam_pool.h"
#include "live/capture/live_camera_list.h"
#include "live/capture/live_v4l2_camera_backend.h"
#include "live/sources/live_clock.h"
#include "live/sources/live_thread_reaper.h"

using namespace tarnwicklive;
using livetest::FakeCameraBackend;
using livetest::FakeCameraBehaviour;
using livetest::FakeCameraNode;

namespace {

using Kind = CameraFrameKind;

// Polls every 5 ms and gives up after ms of real time, also in tests that hand the capture a
// faster or hand-moved clock. The condition is tested before the deadline, so it is tried at least
// once even with ms at 0.
template <typename Pred>
bool waitFor(Pred pred, int ms = 5000)
{
    const int64_t until = nowMs() + ms;
    while (!pred()) {
        if (nowMs() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Time that runs twenty times faster than the steady clock: the 4.5 s and 4 s rules in
// a fraction of a second.
int64_t fastClockMs()
{
    // The origin is fixed at the first call and shared by all later users. 200 ms of real time
    // after it, the function returns start + 4000.
    static const int64_t start = nowMs();
    return start + (nowMs() - start) * 20;
}

// Both formats have the same size and rate, so the choice between them rests on the kind alone: a
// 64x48 request goes to the raw YUY2 offer before MJPEG.
FakeCameraNode camNode(int number, FakeCameraBehaviour behaviour = FakeCameraBehaviour::Delivers, int frames = 1)
{
    FakeCameraNode n;
    n.number = number;
    n.card = "Cam " + std::to_string(number);
    n.formats = {{Kind::Yuy2, 64, 48, 30.0}, {Kind::Mjpeg, 64, 48, 30.0}};
    n.behaviour = behaviour;
    n.frames = frames;
    return n;
}

// The formula can leave the byte range at both ends. With U = 90 and V = 180, Y = 235 gives a red
// of 338, cut to 255, and Y = 60 gives a blue of -25, raised to 0; a bare cast would wrap both.
uint8_t ref601(int v)
{
    return uint8_t(std::clamp(v, 0, 255));
}

// The limited-range BT.601 formula in its textbook form, to check the integer one against.
void refRgb(int y, int u, int v, uint8_t out[3])
{
    // The factors are in 1/256 steps, and the added 128 rounds before the shift. For Y = 60, U =
    // 90, V = 180: red is (13112 + 21268 + 128) >> 8 = 134, green comes to 24 and blue is cut to
    // 0.
    out[0] = ref601((298 * (y - 16) + 409 * (v - 128) + 128) >> 8);
    out[1] = ref601((298 * (y - 16) - 100 * (u - 128) - 208 * (v - 128) + 128) >> 8);
    out[2] = ref601((298 * (y - 16) + 516 * (u - 128) + 128) >> 8);
}

} // namespace

TEST(LiveCameraList, FormatsCountsAndLeavesOutNodesThatDoNotCapture)
{
    // Lines are joined by a newline with none after the last, and an empty list gives an empty
    // string.
    EXPECT_EQ(formatDeviceList({{0, "Front"}, {1000, "Desk"}}), "0|Front\n1000|Desk");
    EXPECT_EQ(formatDeviceList({}), "");

    // The counts cover the plural forms: 0 and 2 take "cameras", 1 takes "camera".
    struct Case {
        int count;
        const char* expected;
    } cases[] = {
        {0, "[LiveCam] 0 cameras found\n"},
        {1, "[LiveCam] 1 camera found\n[LiveCam]   0: Cam 0\n"},
        {2, "[LiveCam] 2 cameras found\n[LiveCam]   0: Cam 0\n[LiveCam]   1: Cam 1\n"},
    };
    for (const Case& c : cases) {
        std::vector<FakeCameraNode> nodes;
        for (int i = 0; i < c.count; ++i)
            nodes.push_back(camNode(i));
        FakeCameraBackend backend(nodes);
        testing::internal::CaptureStderr();
        const auto list = enumerateCameras(backend);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expected) << c.count;
        EXPECT_EQ(int(list.size()), c.count);
    }

    // A UVC camera has a metadata node beside its capture node; the driver caps say which
    // is which. Ids are positions by node number; the list is sorted whatever the scan order.
    FakeCameraNode meta = camNode(1);
    // The node's own caps have to win over those of the whole device. Judged by capabilities
    // alone, this metadata node would be listed as a camera.
    meta.deviceCaps = V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING;
    meta.capabilities |= V4L2_CAP_VIDEO_CAPTURE; // the whole device can capture, this node cannot
    FakeCameraNode old = camNode(0);
    // Assigned and not OR-ed, so V4L2_CAP_DEVICE_CAPS is absent as well, the bit by which a V4L2
    // driver says that its device caps are filled in.
    old.capabilities = V4L2_CAP_VIDEO_CAPTURE; // no device caps: the device's own say
    old.deviceCaps = 0;
    // Handed over as nodes 4, 1, 0. Node 1 drops out and the rest are sorted, so node 0 gets id 0
    // and node 4 gets id 1: an id is a place in the list and not a node number.
    FakeCameraBackend backend({camNode(4), meta, old});
    testing::internal::CaptureStderr();
    const auto list = enumerateCameras(backend);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].id, 0);
    EXPECT_EQ(list[0].name, "Cam 0");
    EXPECT_EQ(list[1].id, 1);
    EXPECT_EQ(list[1].name, "Cam 4");
    // A negative id means the first camera, while an id past the end gives an empty path and does
    // not fall back to another camera.
    EXPECT_EQ(openCameraSource(backend, -3), "/fake/video0");
    EXPECT_EQ(openCameraSource(backend, 1), "/fake/video4");
    EXPECT_EQ(openCameraSource(backend, 2), "");
    EXPECT_EQ(openCameraSource(backend, 1000), "");
}

// The real V4L2 path, where the machine has a capture node (a webcam, or v4l2loopback fed
// by ffmpeg); test machines usually have none.
TEST(LiveCameraList, RealCaptureNodeWhereOneExists)
{
    testing::internal::CaptureStderr();
    const auto list = enumerateCameras();
    testing::internal::GetCapturedStderr();
    if (list.empty())
        GTEST_SKIP() << "no /dev/video capture node on this machine";
    // The ids must run from 0 without gaps, whatever numbers the machine's nodes have.
    for (size_t i = 0; i < list.size(); ++i)
        EXPECT_EQ(list[i].id, int(i));
    LiveCamCapture capture;
    std::atomic<int> pictures{0};
    testing::internal::CaptureStderr();
    const bool ok = capture.start(0, 640, 480, 30, [&](const uint8_t*, int, int) { ++pictures; });
    const std::string log = testing::internal::GetCapturedStderr();
    // A camera held by another program says nothing about this code, so that one error skips the
    // test; every other failure to start fails it.
    if (!ok && capture.error() == "camera is busy or unsupported")
        GTEST_SKIP() << "camera 0 is in use by another program";
    ASSERT_TRUE(ok) << capture.error() << "\n" << log;
    EXPECT_GT(capture.width(), 0);
    EXPECT_TRUE(waitFor([&] { return pictures >= 2; }));
    // Must come before the end of the test: pictures is declared after capture and so destroyed
    // first, while the callback still refers to it.
    capture.stop();
}

TEST(LiveCameraFormat, BestOfferTable)
{
    // Size comes first, then a raw kind if it is fast enough, then MJPEG. In the last case
    // 1280x720 is 921600 pixels: 640x480 is 614400 away, 320x240 is 844800 away and 1920x1080 is
    // 1152000 away, so 640x480 wins although it is MJPEG. In the first, NV12 goes ahead of a YUY2
    // offer that is equal in size and rate and listed earlier.
    struct Case {
        const char* what;
        std::vector<CameraFormatOffer> offers;
        int w, h, fps;
        CameraFormatOffer best;
    } cases[] = {
        {"raw at the size beats a larger MJPEG",
         {{Kind::Mjpeg, 1920, 1080, 30}, {Kind::Yuy2, 1280, 720, 30}, {Kind::Nv12, 1280, 720, 30}},
         1280, 720, 30, {Kind::Nv12, 1280, 720, 30}},
        {"raw too slow at the size gives way to MJPEG",
         {{Kind::Yuy2, 1920, 1080, 5}, {Kind::Mjpeg, 1920, 1080, 30}, {Kind::Yuy2, 640, 480, 30}},
         1920, 1080, 30, {Kind::Mjpeg, 1920, 1080, 30}},
        {"slow raw is still taken when nothing else has the size",
         {{Kind::Yuy2, 1920, 1080, 5}, {Kind::Mjpeg, 1280, 720, 30}},
         1920, 1080, 30, {Kind::Yuy2, 1920, 1080, 5}},
        {"only other sizes: nearest pixel count",
         {{Kind::Yuy2, 1920, 1080, 30}, {Kind::Mjpeg, 640, 480, 30}, {Kind::Yuy2, 320, 240, 30}},
         1280, 720, 30, {Kind::Mjpeg, 640, 480, 30}},
    };
    for (const Case& c : cases) {
        // Only the head of the sorted list is compared, as that is the offer tried first; the
        // order of the rest is left open here.
        const auto sorted = sortCameraFormats(c.offers, c.w, c.h, c.fps);
        ASSERT_FALSE(sorted.empty()) << c.what;
        EXPECT_EQ(sorted[0].kind, c.best.kind) << c.what;
        EXPECT_EQ(sorted[0].width, c.best.width) << c.what;
        EXPECT_EQ(sorted[0].height, c.best.height) << c.what;
    }
}

TEST(LiveCameraFormat, AttemptsKeepToTheBudgetAndEndWithoutAPicture)
{
    // A hand-moved clock: each attempt below adds its full timeout, so the budget runs out without
    // any real waiting.
    int64_t clock = 1000;
    struct Tried {
        Kind kind;
        int w, h, timeout;
    };
    std::vector<Tried> tried;
    CameraFormatRun run;
    run.clockMs = [&] { return clock; };
    run.attempt = [&](Kind kind, int w, int h, int timeout) {
        tried.push_back({kind, w, h, timeout});
        clock += timeout;
        return CameraAttemptResult::NoPicture;
    };
    testing::internal::CaptureStderr();
    const auto outcome = runCameraFormatChoice(
        {{Kind::Mjpeg, 1280, 720, 30}, {Kind::Yuy2, 640, 480, 30}, {Kind::Nv12, 1280, 720, 30}}, 1280, 720, 30, run);
    const std::string log = testing::internal::GetCapturedStderr();
    // The order is the best offer, then Kind::Any at the asked size, then the best offer again
    // with a shorter wait. The waits add up to 1500 + 1500 + 1200 = 4200 ms, and the search ends
    // there although the MJPEG and YUY2 offers had no attempt of their own.
    EXPECT_EQ(outcome.result, CameraAttemptResult::NoPicture);
    ASSERT_EQ(tried.size(), 3u);
    EXPECT_EQ(tried[0].kind, Kind::Nv12);
    EXPECT_EQ(tried[0].timeout, 1500);
    EXPECT_EQ(tried[1].kind, Kind::Any);
    EXPECT_EQ(tried[1].w, 1280);
    EXPECT_EQ(tried[1].timeout, 1500);
    EXPECT_EQ(tried[2].kind, Kind::Nv12);
    EXPECT_EQ(tried[2].timeout, 1200);
    EXPECT_NE(log.find("[LiveCam/DShow] trying NV12 1280x720\n"), std::string::npos) << log;
    EXPECT_NE(log.find("NV12: no picture in 1500 ms \xe2\x80\x94 trying another format"), std::string::npos) << log;

    // The second listed format delivers: the search ends there.
    tried.clear();
    // The clock starts at another value than in the first run, so the budget has to be counted
    // from the start of the run and not from a fixed time.
    clock = 0;
    run.attempt = [&](Kind kind, int w, int h, int timeout) {
        tried.push_back({kind, w, h, timeout});
        clock += 100;
        // The attempt is recorded before this test, so the fourth one delivers. Failures cost 100
        // ms each here, 300 ms in all before it, which leaves time to go past the best offer to
        // the MJPEG one that ran out of budget above.
        return tried.size() == 4 ? CameraAttemptResult::Delivered : CameraAttemptResult::Failed;
    };
    testing::internal::CaptureStderr();
    const auto found = runCameraFormatChoice(
        {{Kind::Mjpeg, 1280, 720, 30}, {Kind::Yuy2, 640, 480, 30}, {Kind::Nv12, 1280, 720, 30}}, 1280, 720, 30, run);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(found.result, CameraAttemptResult::Delivered);
    EXPECT_EQ(found.kind, Kind::Mjpeg);
    EXPECT_EQ(tried.size(), 4u);
}

TEST(LiveCameraConvert, KnownPixelOfEveryKind)
{
    // 2 x 2 frames: Y = 60 and 200 in the first row, 110 and 235 in the second; U = 90, V = 180.
    const int y[4] = {60, 200, 110, 235};
    // The four pixels of a 2 x 2 frame share one colour sample. The planar kinds hold it once, in
    // 6 bytes, with YV12 storing V before U; YUY2 and UYVY repeat it in each row and so take 8.
    const int u = 90, v = 180;
    struct Case {
        Kind kind;
        std::vector<uint8_t> frame;
    } cases[] = {
        {Kind::Nv12, {60, 200, 110, 235, u, v}},
        {Kind::Yuy2, {60, u, 200, v, 110, u, 235, v}},
        {Kind::Uyvy, {u, 60, v, 200, u, 110, v, 235}},
        {Kind::I420, {60, 200, 110, 235, u, v}},
        {Kind::Yv12, {60, 200, 110, 235, v, u}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> rgba;
        // rgba comes in empty, so the converter has to size it itself.
        ASSERT_TRUE(convertCameraFrame(c.kind, c.frame.data(), int64_t(c.frame.size()), 2, 2, rgba))
            << cameraFrameKindName(c.kind);
        for (int p = 0; p < 4; ++p) {
            uint8_t want[3];
            // The integer converter has to match the formula exactly, with no tolerance. Pixel 0
            // has Y = 60 and must come out as 134, 24, 0.
            refRgb(y[p], u, v, want);
            EXPECT_EQ(rgba[p * 4 + 0], want[0]) << cameraFrameKindName(c.kind) << " pixel " << p;
            EXPECT_EQ(rgba[p * 4 + 1], want[1]) << cameraFrameKindName(c.kind) << " pixel " << p;
            EXPECT_EQ(rgba[p * 4 + 2], want[2]) << cameraFrameKindName(c.kind) << " pixel " << p;
            EXPECT_EQ(rgba[p * 4 + 3], 255);
        }
    }

    // RGB24 rows are padded to 4 bytes: width 3 has rows of 12 bytes, the second row's
    // first pixel at byte 12. Pixels are B G R in memory.
    std::vector<uint8_t> rgb24(24, 0);
    // Different values in the three channels show a swap of red and blue: 1, 2, 3 in memory must
    // come out as 3, 2, 1.
    rgb24[0] = 1, rgb24[1] = 2, rgb24[2] = 3;
    rgb24[12] = 10, rgb24[13] = 20, rgb24[14] = 30;
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(convertCameraFrame(Kind::Rgb24, rgb24.data(), 24, 3, 2, rgba));
    EXPECT_EQ(std::vector<uint8_t>(rgba.begin(), rgba.begin() + 4), (std::vector<uint8_t>{3, 2, 1, 255}));
    // Offset 12 is the second row here too, but for another reason: the output has 3 pixels of 4
    // bytes and no padding. A converter that ignored the padding of the source would read this
    // pixel from byte 9.
    EXPECT_EQ(std::vector<uint8_t>(rgba.begin() + 12, rgba.begin() + 16), (std::vector<uint8_t>{30, 20, 10, 255}));
    const std::vector<uint8_t> rgb32 = {1, 2, 3, 0, 4, 5, 6, 0};
    // The fourth source byte is 0 and must not be taken over as alpha. rgba still has the 24 bytes
    // of the frame before, so comparing the whole vector also shows that it is cut down to 8.
    ASSERT_TRUE(convertCameraFrame(Kind::Rgb32, rgb32.data(), 8, 2, 1, rgba));
    EXPECT_EQ(rgba, (std::vector<uint8_t>{3, 2, 1, 255, 6, 5, 4, 255}));
}

TEST(LiveCameraConvert, OddWidthAndShortFrames)
{
    // YUY2 at width 641: the last column has no pair and keeps what was there.
    const int w = 641, h = 2;
    std::vector<uint8_t> frame(size_t(w) * 2 * h, 128);
    // Already the full size and filled with 7, so that bytes the converter leaves alone can be
    // told from bytes it wrote.
    std::vector<uint8_t> rgba(size_t(w) * h * 4, 7);
    ASSERT_TRUE(convertCameraFrame(Kind::Yuy2, frame.data(), int64_t(frame.size()), w, h, rgba));
    for (int row = 0; row < h; ++row) {
        // For the second row this is pixel 641 + 640 = 1281, at byte 5124.
        const uint8_t* last = rgba.data() + (size_t(row) * w + w - 1) * 4;
        EXPECT_EQ(last[0], 7);
        EXPECT_EQ(last[3], 7);
        // Column 639 closes the last whole pair: columns 0 to 639 make 320 pairs and must all be
        // converted.
        EXPECT_EQ(rgba[(size_t(row) * w + w - 2) * 4 + 3], 255);
    }

    // A frame one byte short of its length is refused and leaves the picture alone.
    for (Kind kind : {Kind::Rgb24, Kind::Rgb32, Kind::Nv12, Kind::Yuy2, Kind::Uyvy, Kind::I420, Kind::Yv12}) {
        // The length each kind needs at 4 x 4. NV12, for one, takes 16 bytes of luma and 8 of
        // colour, so the call below offers 23 of 24.
        const int64_t need = cameraFrameBytes(kind, 4, 4);
        std::vector<uint8_t> data(size_t(need), 100);
        // 64 bytes are a full 4 x 4 RGBA picture. The refusal has to come before the first write,
        // or some of the 9s would be gone.
        std::vector<uint8_t> out(64, 9);
        EXPECT_FALSE(convertCameraFrame(kind, data.data(), need - 1, 4, 4, out)) << cameraFrameKindName(kind);
        EXPECT_EQ(out, std::vector<uint8_t>(64, 9)) << cameraFrameKindName(kind);
    }
    std::vector<uint8_t> out;
    // MJPEG is compressed and has no fixed layout to convert from, so this function refuses it
    // however much data it gets; such frames go through LiveCamFrameDecoder, as in the next test.
    EXPECT_FALSE(convertCameraFrame(Kind::Mjpeg, frame.data(), int64_t(frame.size()), 2, 2, out));
}

TEST(LiveCameraConvert, FfmpegMadeFramesOfEveryFormatComeOutRed)
{
    // The list reaches past the kinds converted above: rgb565le has no counterpart there, and
    // mjpeg has to be decoded first. The decoder must bring all of them to the same RGBA picture.
    for (const char* format : {"yuyv422", "uyvy422", "nv12", "yuv420p", "bgr24", "bgr0", "mjpeg", "rgb565le"}) {
        auto stream = livetest::openFakeCameraStream("color=c=0xE01010", format, 32, 24);
        ASSERT_TRUE(stream) << format;
        LiveCamFrameDecoder decoder(stream->parameters());
        ASSERT_TRUE(decoder.usable()) << format;
        AVPacket* packet = av_packet_alloc();
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        bool got = false;
        // Up to ten reads per format, as a read may have nothing yet and a decoder may not give a
        // picture for the first packet. An EAGAIN uses up one of the ten.
        for (int i = 0; i < 10 && !got; ++i) {
            const int rc = stream->read(packet);
            if (rc == AVERROR(EAGAIN))
                continue;
            ASSERT_EQ(rc, 0) << format;
            // A compressed packet has no fixed length to fall short of, so the check leaves MJPEG
            // out.
            if (std::strcmp(format, "mjpeg") != 0) {
                // A raw frame one byte short is refused, whichever way it would be converted.
                packet->size -= 1;
                EXPECT_FALSE(decoder.toRgba(packet, rgba, w, h)) << format;
                // Put back before the real conversion. Only the stated size was changed, so the
                // data of the packet is still whole.
                packet->size += 1;
            }
            got = decoder.toRgba(packet, rgba, w, h);
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
        ASSERT_TRUE(got) << format;
        EXPECT_EQ(w, 32);
        EXPECT_EQ(h, 24);
        // The middle of the picture, row 12 and column 16, at byte (384 + 16) * 4 = 1600, well
        // away from any edge effect.
        const uint8_t* px = rgba.data() + (size_t(12) * 32 + 16) * 4;
        // The margin of 10 covers what the formats lose: rounding on the way through YUV, JPEG
        // compression, and the 5 or 6 bits per channel of rgb565le.
        EXPECT_NEAR(px[0], 0xE0, 10) << format;
        EXPECT_NEAR(px[1], 0x10, 10) << format;
        EXPECT_NEAR(px[2], 0x10, 10) << format;
        EXPECT_EQ(px[3], 255) << format;
    }
}

TEST(LiveCamCapture, DeliversTheAskedSizeAndKeepsARunningCamera)
{
    auto backend = std::make_shared<FakeCameraBackend>(std::vector<FakeCameraNode>{camNode(0), camNode(1)});
    LiveCamCapture capture(backend);
    std::atomic<int> pictures{0};
    std::atomic<bool> wrong{false};
    testing::internal::CaptureStderr();
    ASSERT_TRUE(capture.start(0, 64, 48, 30, [&](const uint8_t* rgba, int w, int h) {
        // Looks at the alpha of the first and the last pixel; for 64x48 the last one is byte 12287
        // of 12288, so a picture cut short shows up. The callback runs on another thread than the
        // test, hence a flag that is checked after stop().
        if (w != 64 || h != 48 || rgba[3] != 255 || rgba[(w * h - 1) * 4 + 3] != 255)
            wrong = true;
        ++pictures;
    }));
    // The size must already be known when start() returns, without waiting for further pictures.
    EXPECT_EQ(capture.width(), 64);
    EXPECT_EQ(capture.height(), 48);
    EXPECT_FALSE(capture.rowsBottomUp());
    EXPECT_EQ(capture.latencyMs(), -1); // the stand-in stamps no monotonic time
    EXPECT_TRUE(waitFor([&] { return pictures >= 3; }));
    // A start on a running capture returns true and changes nothing: the other id, size and the
    // null callback are all ignored, and camera 1 is not opened.
    EXPECT_TRUE(capture.start(1, 32, 24, 30, nullptr));
    EXPECT_EQ(backend->opensOf(1), 0);
    capture.stop();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(wrong);
    EXPECT_NE(log.find("[LiveCam/DShow] trying YUY2 64x48\n"), std::string::npos) << log;
    const int after = pictures;
    // At 30 pictures a second, 80 ms would bring at least two more if the camera were still
    // running.
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    EXPECT_EQ(pictures, after);

    // No size asked: the camera's own format and size.
    testing::internal::CaptureStderr();
    // The same object starts again after stop(), now with a width and height of 0.
    ASSERT_TRUE(capture.start(0, 0, 0, 30, [](const uint8_t*, int, int) {}));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(capture.width(), 64);
    EXPECT_EQ(capture.height(), 48);
    // With no size asked, the camera is opened with Kind::Any and width 0, and the capture takes
    // its size from what arrives.
    EXPECT_EQ(backend->opens().back().kind, Kind::Any);
    EXPECT_EQ(backend->opens().back().width, 0);
}

TEST(LiveCamCapture, ARunThatEndsByItselfKeepsItsSizeAndCanStartAgain)
{
    auto backend = std::make_shared<FakeCameraBackend>(
        std::vector<FakeCameraNode>{camNode(0, FakeCameraBehaviour::EndsAfterFrames, 2)});
    LiveCamCapture capture(backend);
    std::atomic<int> pictures{0};
    testing::internal::CaptureStderr();
    ASSERT_TRUE(capture.start(0, 64, 48, 30, [&](const uint8_t*, int, int) { ++pictures; }));
    // Nobody calls stop() here: the camera ends after two frames and running() turns false by
    // itself.
    EXPECT_TRUE(waitFor([&] { return !capture.running(); }));
    EXPECT_EQ(capture.state(), 1);
    EXPECT_EQ(capture.width(), 64);
    // Compared without waiting, so both pictures must have gone through the callback before
    // running() turns false. The end of the stream is no error either: error() stays empty.
    EXPECT_EQ(pictures, 2);
    EXPECT_TRUE(capture.error().empty());
    // The ended run needs no stop() before the next start, unlike a live one, where start would
    // keep the camera it has. The second open is counted at the end.
    ASSERT_TRUE(capture.start(0, 64, 48, 30, [&](const uint8_t*, int, int) { ++pictures; }));
    EXPECT_TRUE(waitFor([&] { return pictures == 4; }));
    capture.stop();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(backend->opensOf(0), 2);
}

TEST(LiveCamCapture, ErrorsOfARun)
{
    // An empty list and the two ids outside the list share one error text, while a camera that is
    // there but fails has a text for each cause.
    struct Case {
        const char* what;
        std::vector<FakeCameraNode> nodes;
        int id;
        const char* error;
    } cases[] = {
        {"no camera at all", {}, 0, "no camera found"},
        {"an id of a Windows-made scene", {camNode(0)}, 1000, "no camera found"},
        {"an id beyond the list", {camNode(0)}, 1, "no camera found"},
        {"another program streams", {camNode(0, FakeCameraBehaviour::Busy)}, 0, "camera is busy or unsupported"},
        {"no picture ever", {camNode(0, FakeCameraBehaviour::NeverDelivers)}, 0, "this camera is not sending any picture"},
        {"no formats listed", {[] { auto n = camNode(0); n.formats.clear(); return n; }()}, 0, "camera setup failed"},
    };
    for (const Case& c : cases) {
        // On the fast clock a wait of 4.5 s takes 4500 / 20 = 225 ms, so the case of a camera that
        // sends nothing stays well within the limit below.
        LiveCamCapture capture(std::make_shared<FakeCameraBackend>(c.nodes), &fastClockMs);
        testing::internal::CaptureStderr();
        // Measured on the real clock, as the limit is about how long the caller is held up.
        const int64_t began = nowMs();
        EXPECT_FALSE(capture.start(c.id, 64, 48, 30, [](const uint8_t*, int, int) {})) << c.what;
        const int64_t took = nowMs() - began;
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(capture.error(), c.error) << c.what;
        EXPECT_FALSE(capture.running()) << c.what;
        EXPECT_LT(took, 2000) << c.what;
    }
}

TEST(LiveCamCapture, ADriverStuckInARead)
{
    auto backend = std::make_shared<FakeCameraBackend>(
        std::vector<FakeCameraNode>{camNode(0, FakeCameraBehaviour::BlocksAfterFrames, 2), camNode(1)});
    // The reaper is one object for the whole process, so threads left by earlier tests may still
    // be in it. The last check compares with this count and not with zero.
    const size_t threadsBefore = LiveThreadReaper::instance().reap();
    LiveCamCapture capture(backend, &fastClockMs);
    std::atomic<int> oldPictures{0};
    testing::internal::CaptureStderr();
    ASSERT_TRUE(capture.start(0, 64, 48, 30, [&](const uint8_t*, int, int) { ++oldPictures; }));
    EXPECT_TRUE(waitFor([&] { return oldPictures >= 2; }));
    const int64_t began = nowMs();
    // The camera thread is blocked inside the driver and cannot be joined now. stop() has to give
    // up on it after its time limit and hand it over, or the caller would hang with it.
    capture.stop();
    const int64_t took = nowMs() - began;
    // Taken after stop() returned; from here on the old callback must not run again.
    const int oldAtStop = oldPictures;

    // The new run has another size, so a picture of the old run reaching the new callback shows.
    std::atomic<int> newPictures{0};
    std::atomic<int> strayPictures{0};
    // Starts while the old thread is still stuck in its read, so two runs exist side by side. A
    // width of 64 can come only from the old one and is counted as stray.
    ASSERT_TRUE(capture.start(1, 32, 24, 30, [&](const uint8_t*, int w, int) { ++(w == 32 ? newPictures : strayPictures); }));
    EXPECT_TRUE(waitFor([&] { return newPictures >= 2; }));
    // The stuck read comes back with one more picture: it must not reach anyone.
    backend->releaseBlocked();
    EXPECT_TRUE(waitFor([&] { return backend->blockedReadsReturned() == 1; }));
    // The read has returned, but its thread may not yet have dealt with the picture; the pause
    // gives a wrong delivery time to show.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    capture.stop();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(oldPictures, oldAtStop);
    EXPECT_EQ(strayPictures, 0);
    EXPECT_NE(log.find("[LiveCam] camera driver did not stop in time - leaving it behind\n"), std::string::npos);
    // 4000 / 20 is 200 ms of real time, and the other 1000 ms are room for a slow machine.
    EXPECT_LT(took, 4000 / 20 + 1000); // 4 s of the fast clock
    // The thread left behind ends once its read returns, and the reaper joins it.
    EXPECT_TRUE(waitFor([&] { return LiveThreadReaper::instance().reap() <= threadsBefore; }));
}

TEST(LiveCamCapture, LatencyFromMonotonicStamps)
{
    auto backend = std::make_shared<FakeCameraBackend>(
        std::vector<FakeCameraNode>{camNode(0, FakeCameraBehaviour::StampsLate, 1000)});
    LiveCamCapture capture(backend);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(capture.start(0, 64, 48, 30, [](const uint8_t*, int, int) {}));
    testing::internal::GetCapturedStderr();
    // The value is -1 until a stamped picture has been measured, so the range is checked after the
    // first real figure.
    EXPECT_TRUE(waitFor([&] { return capture.latencyMs() >= 0; }));
    EXPECT_GE(capture.latencyMs(), 35);
    EXPECT_LT(capture.latencyMs(), 500);
}

TEST(LiveCamPool, OpensUpToFourAndFollowsRequests)
{
    std::vector<FakeCameraNode> nodes;
    for (int i = 0; i < 6; ++i)
        nodes.push_back(camNode(i));
    auto backend = std::make_shared<FakeCameraBackend>(nodes);
    LiveCamPool pool(backend);
    testing::internal::CaptureStderr();
    // Five ids for four places: the first four in the order of the request are opened, and id 4 is
    // left out without an attempt.
    pool.request({0, 1, 2, 3, 4}, 64, 48, 30);
    EXPECT_TRUE(waitFor([&] { return pool.isOpen(0) && pool.isOpen(1) && pool.isOpen(2) && pool.isOpen(3); }, 10000));
    EXPECT_FALSE(pool.isOpen(4));
    EXPECT_EQ(backend->opensOf(4), 0);

    // The same ids again, then a new size with a camera swapped: only the new camera opens,
    // at the new size; removing an id closes only that one.
    pool.request({0, 1, 2, 3}, 0, 0, 0);
    // Cameras 0, 1 and 2 go on at 64x48 although the request names another size: the size counts
    // for cameras opened from now on. Reopening them would interrupt pictures that are already
    // running.
    pool.request({0, 1, 2, 5}, 32, 24, 30);
    EXPECT_TRUE(waitFor([&] { return pool.isOpen(5); }));
    // Checked as soon as camera 5 is open, so camera 3 has to be closed before the new one opens;
    // that keeps the pool within four.
    EXPECT_FALSE(pool.isOpen(3));
    for (int id : {0, 1, 2})
        EXPECT_EQ(backend->opensOf(id), 1) << id;
    // Camera 5 was the last one opened, so the newest entry must have the new size.
    EXPECT_EQ(backend->opens().back().width, 32);
    std::vector<uint8_t> picture;
    int w = 0, h = 0;
    EXPECT_TRUE(waitFor([&] { return pool.takePicture(0, picture, w, h); }));
    EXPECT_EQ(w, 64);
    EXPECT_TRUE(waitFor([&] { return pool.takePicture(5, picture, w, h); }));
    EXPECT_EQ(w, 32);
    EXPECT_EQ(picture.size(), size_t(32 * 24 * 4));

    pool.stopAll();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("[LiveCamPool] scene asked for 5 cameras \xe2\x80\x94 only 4 can run at once\n"), std::string::npos);
    EXPECT_NE(log.find("[LiveCamPool] closing camera 3\n"), std::string::npos);
    // The first and the last match being the same means that the line appears at most once, so
    // camera 0 was not closed by the change of request and then again by stopAll().
    EXPECT_EQ(log.find("[LiveCamPool] closing camera 0\n"), log.rfind("[LiveCamPool] closing camera 0\n"));
    EXPECT_NE(log.find("[LiveCamPool] camera 5 open: 32x24\n"), std::string::npos);
    EXPECT_FALSE(pool.isOpen(0));

    // A fresh worker after stopAll.
    testing::internal::CaptureStderr();
    pool.request({0}, 0, 0, 0);
    EXPECT_TRUE(waitFor([&] { return pool.isOpen(0); }));
    pool.stopAll();
    testing::internal::GetCapturedStderr();
    // One open from the first part and one from the new worker.
    EXPECT_EQ(backend->opensOf(0), 2);
}

TEST(LiveCamPool, TakesEachPictureOnceAndRetriesAFailedCameraAfterFiveSeconds)
{
    // Atomic because the pool may read the time on its worker while the test moves it forward. It
    // stands still otherwise, which makes the ages below exact.
    std::atomic<int64_t> clock{100000};
    auto backend = std::make_shared<FakeCameraBackend>(std::vector<FakeCameraNode>{
        camNode(0, FakeCameraBehaviour::StopsAfterFrames, 1), camNode(1, FakeCameraBehaviour::Busy), camNode(2)});
    LiveCamPool pool(backend, [&] { return clock.load(); });
    testing::internal::CaptureStderr();
    EXPECT_EQ(pool.pictureAgeMs(0), -1);
    // Camera 1 comes first on purpose: once camera 0 is open, the worker has already tried camera
    // 1 and failed, so the checks on it do not run too early.
    pool.request({1, 0}, 64, 48, 30);
    EXPECT_TRUE(waitFor([&] { return pool.isOpen(0); }));
    EXPECT_FALSE(pool.isOpen(1));
    EXPECT_EQ(pool.pictureAgeMs(1), -1);
    EXPECT_EQ(pool.latencyMs(1), -1);
    EXPECT_EQ(pool.latencyMs(7), -1);
    // Id 7 was not requested at all; asking for it gives -1, the same answer as for a camera that
    // did not open.
    EXPECT_EQ(pool.takeAgeMs(7), -1);
    EXPECT_FALSE(pool.rowsBottomUp(0));
    // No picture has been taken yet, so there is no age at taking, although the camera is open.
    EXPECT_EQ(pool.takeAgeMs(0), -1);

    // Camera 0 sends a single picture and then nothing, so no newer one can reset the age: with
    // the clock at 100030 it is 30.
    clock += 30;
    std::vector<uint8_t> picture{1, 2, 3};
    int w = 0, h = 0;
    ASSERT_TRUE(pool.takePicture(0, picture, w, h));
    EXPECT_EQ(picture.size(), size_t(64 * 48 * 4));
    EXPECT_EQ(pool.takeAgeMs(0), 30);
    EXPECT_EQ(pool.pictureAgeMs(0), 30);
    // The second take finds no new picture and must return false without touching its arguments,
    // so a caller can go on showing the one it has.
    const std::vector<uint8_t> taken = picture;
    w = h = 0;
    EXPECT_FALSE(pool.takePicture(0, picture, w, h));
    EXPECT_EQ(picture, taken);
    EXPECT_EQ(w, 0);

    // Within 5 s a new request does not retry camera 1 (camera 2 shows the worker got to it).
    clock += 4000;
    // The clock stands at 104030, which is 4030 ms after camera 1 failed and so still inside the
    // pause.
    pool.request({1, 0, 2}, 0, 0, 0);
    EXPECT_TRUE(waitFor([&] { return pool.isOpen(2); }));
    EXPECT_EQ(backend->opensOf(1), 1);
    // Now 105030: 5030 ms have passed since the failure, and the next request may try camera 1
    // again.
    clock += 1000;
    pool.request({1, 0, 2}, 0, 0, 0);
    EXPECT_TRUE(waitFor([&] { return backend->opensOf(1) == 2; }));
    pool.stopAll();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("[LiveCamPool] camera 1 did not open: camera is busy or unsupported\n"), std::string::npos);
    // A camera that opened and then fell silent is kept as it is; the repeated requests have not
    // opened it a second time.
    EXPECT_EQ(backend->opensOf(0), 1);
}
