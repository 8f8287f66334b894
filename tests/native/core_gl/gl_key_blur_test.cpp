/*
 * Checks the renderer's keying and blurring by drawing small pictures onto the canvas and reading
 * pixels back with grab(). The keying tests mostly clear to opaque blue first, so a keyed pixel
 * shows up as blue. The matte clip cases work backwards from a wanted key alpha to the threshold
 * that produces it, using the chroma and smoothing helpers below. The blur tests run the same
 * expectations through the GPU and the CPU path, chosen by the test parameter.
 */
#include "canvas_fixture.h"

#include <cmath>

using gltest::CanvasTest;
using gltest::Rgba;
using tarnwick::GlRenderer;
using tarnwick::YuvColor;
using tarnwick::YuvMatrix;

namespace {

const Rgba kBlue{0, 0, 255, 255};

// BT.601 chroma without the 128 offset, for channels in 0..1. Each row of weights sums to zero, so
// greys of any brightness land on 0.
double cb(double r, double g, double b) { return -0.168736 * r - 0.331264 * g + 0.5 * b; }
double cr(double r, double g, double b) { return 0.5 * r - 0.418688 * g - 0.081312 * b; }

double smooth(double t) { return t * t * (3.0 - 2.0 * t); }

// t in 0..1 with smooth(t) == v.
double inverseSmooth(double v)
{
    // Bisection works because smooth() rises steadily over 0..1: each pass halves the interval
    // that holds the answer, and 60 passes reach double precision.
    double lo = 0.0, hi = 1.0;
    for (int i = 0; i < 60; ++i) {
        double mid = (lo + hi) / 2;
        (smooth(mid) < v ? lo : hi) = mid;
    }
    return lo;
}

// One row of the clip table. The expected value is (raw - black) / (white - black) held within
// 0..1: raw 0.5 with 0.2 and 0.8 gives 0.5, raw 0.9 gives 1.17 and so 1.
struct ClipCase {
    std::string name;
    double raw;       // key alpha before the matte clip
    float black, white;
    double expected;  // after the clip
};

class KeyClipTest : public CanvasTest, public ::testing::WithParamInterface<ClipCase> {};

} // namespace

// Magenta keyed against green: the threshold is chosen so that the raw key alpha is
// exactly `raw`; the matte preview shows the clipped alpha as grey.
TEST_P(KeyClipTest, MatteClipMapsRawAlpha)
{
    const auto& c = GetParam();
    ASSERT_TRUE(renderer.hasChromaKeyProgram());
    // Chroma distance from magenta to the green key, about 1.068.
    const double d = std::hypot(cb(1, 0, 1) - cb(0, 1, 0), cr(1, 0, 1) - cr(0, 1, 0));
    // The sums invert a ramp that starts at 0.8 * threshold and is 0.7 * softness wide. For raw
    // 0.5 the smoothed position is 0.5, so inner is 1.068 - 0.25 = 0.818 and the threshold about
    // 1.022. If the shader's two factors change, these must change with them.
    const double band = 0.5;
    const double softness = band / 0.7;
    const double inner = d - inverseSmooth(c.raw) * band;
    const double threshold = inner / 0.8;

    auto pic = solid(4, 4, {255, 0, 255, 255});
    uint32_t tex = renderer.uploadTexture(0, pic.data(), 4, 4);
    renderer.setChromaClip(c.black, c.white, true);
    renderer.drawTextureKeyed(tex, 0, 0, kW, kH, 0.0f, 1.0f, 0.0f, float(threshold), float(softness), 0.0f,
                              1.0f);
    grab();
    // The matte is grey, so red alone carries the alpha; 3 levels allow for float and byte
    // rounding.
    EXPECT_NEAR(at(kW / 2, kH / 2).r, c.expected * 255.0, 3.0);
}

INSTANTIATE_TEST_SUITE_P(Renderer, KeyClipTest,
                         ::testing::Values(ClipCase{"half_stays", 0.5, 0.2f, 0.8f, 0.5},
                                           ClipCase{"below_black", 0.1, 0.2f, 0.8f, 0.0},
                                           ClipCase{"above_white", 0.9, 0.2f, 0.8f, 1.0},
                                           ClipCase{"defaults_leave_alpha", 0.25, 0.0f, 1.0f, 0.25}),
                         [](const auto& info) { return info.param.name; });

TEST_F(CanvasTest, KeyColourBecomesTransparent)
{
    renderer.clear(0xFF0000FF);
    auto pic = solid(4, 4, {0, 255, 0, 255});
    uint32_t tex = renderer.uploadTexture(0, pic.data(), 4, 4);
    renderer.drawTextureKeyed(tex, 0, 0, kW, kH, 0.0f, 1.0f, 0.0f, 0.3f, 0.1f, 0.5f, 1.0f);
    grab();
    EXPECT_PRED3(gltest::near, at(kW / 2, kH / 2), kBlue, 1) << at(kW / 2, kH / 2);
}

TEST_F(CanvasTest, GreyKeyKeysButRemovesNoSpill)
{
    renderer.clear(0xFF0000FF);
    std::vector<uint8_t> pic = solid(2, 1, {128, 128, 128, 255});
    pic[4] = 100, pic[5] = 200, pic[6] = 100; // second texel greenish
    uint32_t tex = renderer.uploadTexture(0, pic.data(), 2, 1);
    // A grey key has zero chroma and hence no hue to take out as spill. The green texel lies about
    // 0.21 from it, beyond the 0.1 threshold, so it must stay unchanged even with the last two
    // arguments at full strength.
    renderer.drawTextureKeyed(tex, 0, 0, kW, kH, 0.5f, 0.5f, 0.5f, 0.1f, 0.1f, 1.0f, 1.0f);
    grab();
    EXPECT_PRED3(gltest::near, at(2, kH / 2), kBlue, 1) << "grey pixel keyed out";
    EXPECT_PRED3(gltest::near, at(kW - 3, kH / 2), (Rgba{100, 200, 100, 255}), 2)
        << at(kW - 3, kH / 2) << " green kept as it is";
}

TEST_F(CanvasTest, KeyModeZeroDrawsTheTextureRectangleUnkeyed)
{
    std::vector<uint8_t> pic;
    for (Rgba c : {Rgba{255, 0, 0, 255}, Rgba{255, 0, 0, 255}, Rgba{0, 255, 0, 255}, Rgba{0, 255, 0, 255},
                   Rgba{0, 0, 255, 255}, Rgba{0, 0, 255, 255}, Rgba{255, 255, 255, 255}, Rgba{255, 255, 255, 255}})
        pic.insert(pic.end(), {uint8_t(c.r), uint8_t(c.g), uint8_t(c.b), uint8_t(c.a)});
    // The last four arguments of the draw select u 0.25 to 0.75, texels 2 to 5 of the eight: two
    // green, then two blue. Red and white stay outside.
    uint32_t tex = renderer.uploadTexture(0, pic.data(), 8, 1);
    // The key colour is green: mode 0 must not key it.
    renderer.drawTextureKeyedMode(tex, 0, 0, kW, kH, 0, 0.0f, 1.0f, 0.0f, 0.3f, 0.1f, 0.0f, 1.0f, 0.25f,
                                  0.0f, 0.5f, 1.0f);
    grab();
    EXPECT_PRED3(gltest::near, at(kW / 4, kH / 2), (Rgba{0, 255, 0, 255}), 2) << at(kW / 4, kH / 2);
    EXPECT_PRED3(gltest::near, at(3 * kW / 4, kH / 2), kBlue, 2) << at(3 * kW / 4, kH / 2);
}

TEST_F(CanvasTest, LumaKeyUsesBrightness)
{
    renderer.clear(0xFF0000FF);
    std::vector<uint8_t> pic = solid(2, 1, {20, 20, 20, 255});
    pic[4] = pic[5] = pic[6] = 240;
    uint32_t tex = renderer.uploadTexture(0, pic.data(), 2, 1);
    // Brightness 20/255 is about 0.08 and 240/255 about 0.94, well to either side of the 0.5
    // threshold, so the narrow softness does not touch either half.
    renderer.drawTextureKeyedMode(tex, 0, 0, kW, kH, 2, 0, 0, 0, 0.5f, 0.05f, 0.0f, 1.0f);
    grab();
    EXPECT_PRED3(gltest::near, at(2, kH / 2), kBlue, 1) << "dark part keyed out";
    EXPECT_PRED3(gltest::near, at(kW - 3, kH / 2), (Rgba{240, 240, 240, 255}), 2);
}

TEST_F(CanvasTest, YuvChromaKeyOnLimitedRangeClip)
{
    ASSERT_TRUE(renderer.hasChromaYuvProgram());
    renderer.clear(0xFF0000FF);
    // 8 x 8 BT.709 limited-range picture: left half pure green, right half mid grey.
    const int w = 8, h = 8;
    // Green in BT.709 has luma 16 + 219 * 0.7152, about 173, with U 42 and V 26. Y 126 is grey
    // (126 - 16) * 255 / 219, about 128.
    std::vector<uint8_t> y(w * h), u(w / 2 * h / 2), v(w / 2 * h / 2);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            y[r * w + c] = c < w / 2 ? 173 : 126;
    for (int r = 0; r < h / 2; ++r)
        for (int c = 0; c < w / 2; ++c) {
            // Chroma has half the columns, so the colour border at w / 4 here lines up with w / 2
            // in luma.
            u[r * w / 2 + c] = c < w / 4 ? 42 : 128;
            v[r * w / 2 + c] = c < w / 4 ? 26 : 128;
        }
    renderer.drawYuvKeyed(y.data(), u.data(), v.data(), w, w / 2, w, h, false, 0, 0, kW, kH, 0.0f, 1.0f, 0.0f,
                          0.3f, 0.1f, 0.0f, 0.0f, 1.0f, YuvColor{YuvMatrix::Bt709, false});
    grab();
    EXPECT_PRED3(gltest::near, at(2, kH / 2), kBlue, 1) << at(2, kH / 2);
    EXPECT_PRED3(gltest::near, at(kW - 3, kH / 2), (Rgba{128, 128, 128, 255}), 3) << at(kW - 3, kH / 2);
}

TEST(RendererBlur, BlockSizeFollowsStrength)
{
    // Weak strengths share the smallest block, 2, and strong ones the largest, 32.
    // PixelateMakesUniformBlocks relies on strength 13 giving 8.
    EXPECT_EQ(GlRenderer::blurBlockSize(0.5f), 2);
    EXPECT_EQ(GlRenderer::blurBlockSize(1.0f), 2);
    EXPECT_EQ(GlRenderer::blurBlockSize(13.0f), 8);
    EXPECT_EQ(GlRenderer::blurBlockSize(60.0f), 32);
    EXPECT_EQ(GlRenderer::blurBlockSize(100.0f), 32);
}

namespace {

// Black left of x = edge, white right of it.
class BlurTest : public CanvasTest, public ::testing::WithParamInterface<bool> {
protected:
    void drawEdge(int edge)
    {
        // The clear obeys the scissor, so the second one paints only from the edge rightwards. The
        // scissor must be off again before blurring and later clears.
        renderer.clear(0xFF000000);
        renderer.setScissor(edge, 0, kW - edge, kH);
        renderer.clear(0xFFFFFFFF);
        renderer.disableScissor();
    }
    void blur(int x, int y, int w, int h, float s, bool round, const std::string& mode)
    {
        // Both paths take the same arguments and must meet the same expectations.
        if (GetParam())
            renderer.blurRegion(x, y, w, h, s, round, mode);
        else
            renderer.blurRegionCpu(x, y, w, h, s, round, mode);
    }
};

} // namespace

TEST_P(BlurTest, WeakStrengthDrawsNothing)
{
    drawEdge(32);
    blur(0, 0, kW, kH, 0.4f, false, "blur");
    grab();
    EXPECT_EQ(at(31, 10).r, 0);
    EXPECT_EQ(at(32, 10).r, 255);
}

TEST_P(BlurTest, BlurSoftensTheEdgeInsideTheRegionOnly)
{
    drawEdge(24);
    // Partly outside the canvas: only x 0..31 is blurred.
    blur(-20, 0, 52, kH, 13.0f, false, "blur");
    grab();
    const int atEdge = at(24, kH / 2).r;
    // Wide bounds on purpose: the GPU and CPU paths need not give equal values, only a clear mix
    // of black and white.
    EXPECT_GT(atEdge, 40) << "edge pixel softened";
    EXPECT_LT(atEdge, 230);
    EXPECT_GT(at(22, kH / 2).r, 10) << "white bleeds left of the edge";
    EXPECT_EQ(at(40, kH / 2).r, 255) << "outside the region untouched";
    EXPECT_EQ(at(0, kH / 2).a, 255);
    EXPECT_LT(at(0, kH / 2).r, 30) << "far side stays dark";
}

TEST_P(BlurTest, PixelateMakesUniformBlocks)
{
    // A horizontal ramp.
    std::vector<uint8_t> ramp;
    // Red climbs and green falls by 4 per pixel; at x = 63 they are 252 and 3, so neither wraps
    // round.
    for (int x = 0; x < kW; ++x)
        ramp.insert(ramp.end(), {uint8_t(x * 4), uint8_t(255 - x * 4), 0, 255});
    uint32_t tex = renderer.uploadTexture(0, ramp.data(), kW, 1);
    renderer.drawTexture(tex, 0, 0, kW, kH, 1.0f);
    blur(0, 0, kW, kH, 13.0f, false, "pixelate"); // blocks of 8 pixels across
    grab();
    // The paired points share a block, columns 0 to 7 here and 8 to 15 below. Mean red differs by
    // 8 * 4 = 32 between the two blocks, hence the margin of 16.
    EXPECT_PRED3(gltest::near, at(1, 1), at(6, 4), 1);
    EXPECT_PRED3(gltest::near, at(9, 1), at(14, 4), 1);
    EXPECT_GT(std::abs(at(9, 1).r - at(1, 1).r), 16) << "neighbouring blocks differ";
}

TEST_P(BlurTest, RoundRegionLeavesCornersAlone)
{
    drawEdge(32);
    blur(0, 0, kW, kH, 30.0f, true, "blur");
    grab();
    // The ellipse fits inside the canvas rectangle, so these two corners keep the white and black
    // that drawEdge() gave them, while the middle of the edge is softened.
    EXPECT_EQ(at(kW - 1, 0).r, 255) << "corner outside the ellipse";
    EXPECT_EQ(at(0, kH - 1).r, 0);
    const int atEdge = at(32, kH / 2).r;
    EXPECT_GT(atEdge, 40);
    EXPECT_LT(atEdge, 230);
}

INSTANTIATE_TEST_SUITE_P(Renderer, BlurTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "gpu" : "cpu"; });
