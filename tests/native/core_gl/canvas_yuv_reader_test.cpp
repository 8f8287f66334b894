// The two ways an export turns the canvas into 4:2:0 planes (the GPU reader and the
// encode worker's converter) give the same planes, the right way up, with BT.601
// limited-range values and 2x2-mean chroma.
#include "canvas_fixture.h"

#include "core/encode/rgba_to_yuv420.h"
#include "core/gl/canvas_yuv_reader.h"

#include <GL/gl.h>

#include <random>

namespace {

using gltest::CanvasTest;
using tarnwick::CanvasYuvReader;

TEST_F(CanvasTest, GpuReaderAndCpuConverterGiveTheSamePlanes)
{
    // Random pixels (two red rows on top, two blue rows at the bottom) so any swapped,
    // shifted or flipped row or column shows.
    std::mt19937 bits(7);
    std::vector<uint8_t> picture(size_t(kW) * kH * 4);
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = i % 4 == 3 ? 255 : static_cast<uint8_t>(bits());
    for (int x = 0; x < 2 * kW; ++x) {
        uint8_t* top = &picture[size_t(x) * 4];
        uint8_t* bottom = &picture[(size_t(kH - 2) * kW + x) * 4];
        top[0] = 255, top[1] = 0, top[2] = 0;
        bottom[0] = 0, bottom[1] = 0, bottom[2] = 255;
    }
    const uint32_t tex = renderer.uploadTexture(0, picture.data(), kW, kH);
    renderer.bindFramebuffer();
    renderer.drawTexture(tex, 0, 0, kW, kH, 1.0f);

    std::vector<uint8_t> canvas(size_t(kW) * kH * 4);
    renderer.readPixels(canvas.data(), kW, kH); // bottom row first
    const ptrdiff_t stride = ptrdiff_t(kW) * 4;
    std::vector<uint8_t> cpu(CanvasYuvReader::frameBytes(kW, kH));
    uint8_t* y = cpu.data();
    uint8_t* u = y + kW * kH;
    tarnwick::rgbaToYuv420(canvas.data() + stride * (kH - 1), -stride, kW, kH, y, kW, u, u + kW / 2, kW);

    CanvasYuvReader reader;
    ASSERT_TRUE(reader.init(kW, kH));
    std::vector<uint8_t> gpu(reader.frameBytes());
    ASSERT_TRUE(reader.read(renderer.canvasTexture(), gpu.data()));
    int worst = 0;
    for (size_t i = 0; i < gpu.size(); ++i)
        worst = std::max(worst, std::abs(int(gpu[i]) - int(cpu[i])));
    EXPECT_LE(worst, 1) << "the two conversions differ by more than rounding";

    // Red on top, blue at the bottom, in the order an encoder wants.
    EXPECT_NEAR(cpu[0], 81, 1);
    EXPECT_NEAR(cpu[size_t(kH - 1) * kW], 41, 1);
    EXPECT_NEAR(u[0], 90, 1) << "U of the red rows";
    EXPECT_NEAR(u[kW / 2], 240, 1) << "V of the red rows";
    EXPECT_NEAR(u[size_t(kH / 2 - 1) * kW], 240, 1) << "U of the blue rows";
    EXPECT_FALSE(CanvasYuvReader().init(kW + 2, kH)) << "widths that are not a multiple of 8 are refused";
    reader.release();
    glDeleteTextures(1, &tex);
}

TEST(RgbaToYuv420, ChromaIsTheMeanOfEachBlockAndLevelsAreLimitedRange)
{
    // Two blocks: left all white, right half black half pure red (by rows).
    const int w = 4, h = 2;
    const uint8_t rgba[] = {255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255,
                            255, 255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    uint8_t y[8], u[2], v[2];
    tarnwick::rgbaToYuv420(rgba, w * 4, w, h, y, w, u, v, 2);
    EXPECT_EQ(y[0], 235);
    EXPECT_EQ(y[2], 16);
    EXPECT_EQ(y[6], 82);
    EXPECT_EQ(u[0], 128);
    EXPECT_EQ(v[0], 128);
    // Mean of black and red: V halfway between 128 and red's 240.
    EXPECT_NEAR(v[1], 184, 1);
    EXPECT_NEAR(u[1], 109, 1);
}

} // namespace
