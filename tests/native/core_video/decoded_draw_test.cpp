// Decoded clips drawn through the renderer with the colour the decoder reports:
// black stays black and white stays white whatever the clip's range and depth.

#include "clip_maker.h"

#include "core/gl/gl_context.h"
#include "core/gl/gl_renderer.h"
#include "core/video/video_decoder.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One encoding to check. The encode options go between the colour source and the output path, and
// the extension in file makes ffmpeg choose the container.
struct DrawCase {
    std::string name;
    std::string colour;
    std::vector<std::string> encode;
    std::string file;
    int expected; // grey level on the canvas
};

class DecodedDrawTest : public ::testing::TestWithParam<DrawCase> {};

} // namespace

TEST_P(DecodedDrawTest, LevelsSurviveDecodeAndDraw)
{
    const auto& c = GetParam();
    testsupport::TempDir dir;
    // At 25 pictures a second, 0.1 s gives only a few identical pictures, and the test draws the
    // first.
    std::vector<std::string> args = {"-f", "lavfi", "-i", "color=c=" + c.colour + ":s=64x48:r=25:d=0.1"};
    args.insert(args.end(), c.encode.begin(), c.encode.end());
    args.push_back((dir / c.file).string());
    ASSERT_TRUE(cliptest::ffmpeg(args));

    tarnwick::VideoDecoder decoder;
    ASSERT_TRUE(decoder.open((dir / c.file).string()));
    const uint8_t *y, *u, *v;
    int32_t ys, uvs;
    bool nv12;
    ASSERT_TRUE(decoder.decodeFrameYuv(&y, &u, &v, &ys, &uvs, &nv12));

    tarnwick::GlContext context;
    tarnwick::GlRenderer renderer;
    ASSERT_TRUE(context.init());
    ASSERT_TRUE(renderer.init(32, 32));
    ASSERT_TRUE(renderer.createFramebuffer(32, 32));
    renderer.bindFramebuffer();
    // Mid grey is far from both 0 and 255, so a draw that left the canvas untouched would fail the
    // black and white cases.
    renderer.clear(0xFF808080);
    renderer.drawYuv(y, u, v, ys, uvs, decoder.width(), decoder.height(), 0, 0, 32, 32, nv12, 0, 0, 0, 0, 0, false,
                     decoder.yuvColor());
    std::vector<uint8_t> px(32 * 32 * 4);
    renderer.readPixels(px.data(), 32, 32);
    // The centre pixel, at byte (16 * 32 + 16) * 4 = 2112, is well away from the picture's edges.
    const uint8_t* p = &px[(16 * 32 + 16) * 4];
    // A tolerance of 3 absorbs rounding but not a wrong range: limited black is luma 16, which
    // read as full range would come out near 16 instead of 0.
    EXPECT_NEAR(p[0], c.expected, 3);
    EXPECT_NEAR(p[1], c.expected, 3);
    EXPECT_NEAR(p[2], c.expected, 3);
    renderer.release();
    context.release();
}

// White is luma 235 in 8-bit limited range, 940 in ten bits and 255 in full range, yet all three
// must end as 255 on the canvas.
INSTANTIATE_TEST_SUITE_P(
    Decoder, DecodedDrawTest,
    ::testing::Values(
        DrawCase{"limited_black", "black", {"-c:v", "libx264", "-pix_fmt", "yuv420p"}, "a.mp4", 0},
        DrawCase{"limited_white", "white", {"-c:v", "libx264", "-pix_fmt", "yuv420p"}, "a.mp4", 255},
        DrawCase{"ten_bit_black", "black", {"-c:v", "libx264", "-pix_fmt", "yuv420p10le"}, "a.mp4", 0},
        DrawCase{"ten_bit_white", "white", {"-c:v", "libx264", "-pix_fmt", "yuv422p10le"}, "a.mp4", 255},
        DrawCase{"full_range_black", "black", {"-c:v", "mjpeg", "-pix_fmt", "yuvj420p"}, "a.avi", 0},
        DrawCase{"full_range_white", "white", {"-c:v", "mjpeg", "-pix_fmt", "yuvj420p"}, "a.avi", 255},
        DrawCase{"hd_bt709_grey", "0x808080",
                 {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-colorspace", "bt709", "-vf",
                  "scale=out_color_matrix=bt709"},
                 "a.mp4", 128}),
    [](const auto& info) { return info.param.name; });
