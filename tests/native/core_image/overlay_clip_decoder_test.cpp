/*
 * Runs OverlayDecoder against short clips that FFmpeg generates on the spot, and checks its cache
 * planning and frame skipping as plain arithmetic without a file. A clip goes through open(),
 * which settles size, skip and outputFrameCount, and then getFrame(), which returns RGBA bytes or
 * null. Colours are chosen so that the first pixel alone tells which source picture was served or
 * whether transparency survived. One decoder carries its position and cached frames from call to
 * call, so the order of requests within a test matters.
 */
#include <gtest/gtest.h>

#include <string>

#include "../core_encode/media_process.h"
#include "core/video/overlay_clip_decoder.h"
#include "support/test_paths.h"

using tarnwick::OverlayDecoder;

namespace {

struct CachePlanCase {
    // Becomes the suffix of the test name, where GoogleTest accepts only letters, digits and
    // underscores.
    const char* label;
    int32_t frameBytes;
    int32_t frames;
    bool keepAll;
    int32_t cacheCap;
};

class OverlayCachePlan : public ::testing::TestWithParam<CachePlanCase> {};

// One HD RGBA frame is 8,294,400 bytes, so 300 of them come to 2,488,320,000, more than an int32_t
// holds; planCache has to multiply in a wider type.
constexpr int32_t kHdBytes = 1920 * 1080 * 4;

} // namespace

TEST_P(OverlayCachePlan, ChoosesModeAndCap) {
    const auto& c = GetParam();
    bool keepAll = false;
    int32_t cap = 0;
    OverlayDecoder::planCache(c.frameBytes, c.frames, &keepAll, &cap);
    EXPECT_EQ(keepAll, c.keepAll);
    EXPECT_EQ(cap, c.cacheCap);
}

// 150 HD frames (about 1.24 GB) are kept whole, while 300 (about 2.49 GB) fall back to a window of
// 194, about 1.61 GB. An unknown length, given as 0 frames, still gets room for one. The floor of
// 16 wins even over a clip of 5 frames.
INSTANTIATE_TEST_SUITE_P(
    Clips, OverlayCachePlan,
    ::testing::Values(CachePlanCase{"Hd10sKeepsAll", kHdBytes, 150, true, 150},
                      CachePlanCase{"Hd20sSlides", kHdBytes, 300, false, 194},
                      CachePlanCase{"NoDurationKeepsOne", kHdBytes, 0, true, 1},
                      CachePlanCase{"HugeFramesSlideWithAtLeast16", 400000000, 5, false, 16}),
    [](const auto& info) { return std::string(info.param.label); });

// The ratio goes to the nearest whole number: 25/15 = 1.67 gives 2, and 50/15 = 3.33 gives 3. A
// source slower than the output, 10/15, still steps by 1, since a step of 0 would never advance.
TEST(OverlayDecoder, SkipFromSourceRate) {
    EXPECT_EQ(OverlayDecoder::skipFor(30, 15), 2);
    EXPECT_EQ(OverlayDecoder::skipFor(25, 15), 2);
    EXPECT_EQ(OverlayDecoder::skipFor(60, 15), 4);
    EXPECT_EQ(OverlayDecoder::skipFor(50, 15), 3);
    EXPECT_EQ(OverlayDecoder::skipFor(10, 15), 1);
}

// Each source picture N has red = 4 * N (lossless PNG frames in Matroska), so a served
// output frame shows which source picture it came from.
class OverlayClip : public ::testing::Test {
protected:
    void SetUp() override {
        path = (dir / "numbered.mkv").string();
        // 30 pictures a second for 2 s makes 60, so red peaks at 4 * 59 = 236 and never wraps in a
        // byte. Lossless RGBA lets the tests compare exact values.
        ASSERT_TRUE(mediatest::makeLavfi(
            "color=c=black:s=16x8:r=30:d=2,format=rgba,geq=r='4*N':g='128':b='0':a='200'", path,
            {"-c:v", "png"}));
    }
    testsupport::TempDir dir;
    std::string path;
};

TEST_F(OverlayClip, ServesFramesByIndexForwardBackwardAndAfterTheEnd) {
    OverlayDecoder dec;
    ASSERT_TRUE(dec.open(path, 15));
    EXPECT_EQ(dec.width, 16);
    EXPECT_EQ(dec.height, 8);
    EXPECT_EQ(dec.skip, 2);
    EXPECT_EQ(dec.outputFrameCount, 30);
    EXPECT_TRUE(dec.keepAll);

    // With skip 2, output frame 10 is source picture 20, hence red 80. Asking for 3 afterwards
    // goes backwards, and 29 is the last promised frame, picture 58.
    const uint8_t* f10 = dec.getFrame(10);
    ASSERT_NE(f10, nullptr);
    EXPECT_EQ(f10[0], 4 * 20);
    EXPECT_EQ(f10[1], 128);
    EXPECT_EQ(f10[3], 200); // alpha kept
    const uint8_t* f3 = dec.getFrame(3);
    ASSERT_NE(f3, nullptr);
    EXPECT_EQ(f3[0], 4 * 6);
    const uint8_t* f29 = dec.getFrame(29);
    ASSERT_NE(f29, nullptr);
    EXPECT_EQ(f29[0], 4 * 58);

    EXPECT_EQ(dec.getFrame(40), nullptr); // past the end: drains
    const uint8_t* again = dec.getFrame(5); // rewinds first
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again[0], 4 * 10);
    EXPECT_EQ(dec.getFrame(-1), nullptr);
    dec.close();
    EXPECT_EQ(dec.getFrame(0), nullptr);
}

// At 25 pictures a second a 2 s clip promises 30 frames at 15 a second, yet every second
// picture leaves 25. Those past the last are not there however often they are asked for,
// and asking keeps what was decoded: the clip is not decoded again for them.
TEST(OverlayDecoder, FramesPromisedPastTheLastPictureAreMissingWithoutDecodingAgain) {
    testsupport::TempDir dir;
    const std::string path = (dir / "short.mkv").string();
    ASSERT_TRUE(mediatest::makeLavfi("color=c=black:s=16x8:r=25:d=2,format=rgba,geq=r='4*N':g='128':b='0':a='200'",
                                     path, {"-c:v", "png"}));
    OverlayDecoder dec;
    ASSERT_TRUE(dec.open(path, 15));
    ASSERT_EQ(dec.skip, 2);
    ASSERT_EQ(dec.outputFrameCount, 30);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        for (int32_t i = 0; i < dec.outputFrameCount; ++i) {
            const uint8_t* f = dec.getFrame(i);
            // 2 s at 25 a second is 50 pictures; taking 0, 2, ... 48 leaves output frames 0 to 24.
            if (i < 25) {
                ASSERT_NE(f, nullptr) << i;
                EXPECT_EQ(f[0], 4 * 2 * i) << i;
            } else {
                EXPECT_EQ(f, nullptr) << i;
            }
        }
    }
    // Rounds two and three start again at frame 0 after the end was reached, so a single pass
    // shows that they were served from the cache.
    EXPECT_EQ(dec.passes, 1);
}

struct AlphaCase {
    const char* label;
    const char* encoder;
    const char* decoder;
};

class OverlayWebmAlpha : public ::testing::TestWithParam<AlphaCase> {};

TEST_P(OverlayWebmAlpha, KeepsItsAlpha) {
    const auto& c = GetParam();
    testsupport::TempDir dir;
    const std::string webm = (dir / "logo.webm").string();
    // libvpx refuses to encode transparency while alternate reference frames are on, hence
    // "-auto-alt-ref 0".
    ASSERT_TRUE(mediatest::makeLavfi("color=c=red@0.5:s=32x24:r=30:d=1,format=yuva420p", webm,
                                     {"-c:v", c.encoder, "-threads", "1", "-auto-alt-ref", "0"}));
    OverlayDecoder dec;
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(dec.open(webm, 15));
    const uint8_t* f = dec.getFrame(0);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(dec.decoderName, c.decoder);
    ASSERT_NE(f, nullptr);
    // Half opacity is 0.5 * 255, about 128; the small tolerance allows for lossy coding.
    EXPECT_NEAR(f[3], 128, 3);
    EXPECT_GT(f[0], 200);
    EXPECT_NE(log.find("alpha=1"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Codecs, OverlayWebmAlpha,
                         ::testing::Values(AlphaCase{"Vp8", "libvpx", "libvpx"},
                                           AlphaCase{"Vp9", "libvpx-vp9", "libvpx-vp9"}),
                         [](const auto& info) { return std::string(info.param.label); });

// A missing file and a file with sound but no picture both fail, and the decoder is left closed.
TEST(OverlayDecoder, OpenFailures) {
    testsupport::TempDir dir;
    OverlayDecoder dec;
    EXPECT_FALSE(dec.open((dir / "missing.webm").string(), 15));
    const std::string wav = (dir / "tone.wav").string();
    ASSERT_TRUE(mediatest::makeLavfi("sine=d=0.2", wav));
    EXPECT_FALSE(dec.open(wav, 15));
    EXPECT_FALSE(dec.isOpen);
}
