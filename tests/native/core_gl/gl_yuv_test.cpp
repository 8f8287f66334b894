/*
 * Draws small YUV pictures through the renderer onto the canvas, reads the canvas back and
 * compares pixels with worked-out values. The drawing tests share one path: fill planes in memory,
 * call drawYuv or drawYuvBlend, then grab(), after which at() gives the pixels read. The colour
 * cases keep the geometry plain and vary matrix, range and plane layout, while the turn and crop
 * cases keep chroma neutral and vary the geometry. The last two tests cover mixing two pictures
 * and drawing with a plane missing.
 */
#include "canvas_fixture.h"

using gltest::CanvasTest;
using gltest::Rgba;
using tarnwick::YuvColor;
using tarnwick::YuvMatrix;

namespace {

// An 8 x 8 picture of one colour in I420 or NV12 layout, with padded strides and
// junk in the padding so a wrong stride shows.
struct Planes {
    // In NV12 layout u holds the interleaved U and V bytes and v stays empty.
    std::vector<uint8_t> y, u, v;
    int yStride = 0, uvStride = 0;
};

Planes solidPlanes(int w, int h, int Y, int U, int V, bool nv12)
{
    Planes p;
    p.yStride = w + 8;
    p.y.assign(static_cast<size_t>(p.yStride) * h, 0xEE);
    for (int r = 0; r < h; ++r)
        std::fill_n(&p.y[static_cast<size_t>(r) * p.yStride], w, static_cast<uint8_t>(Y));
    // The halves round down, so chroma covers the whole picture only when w and h are even.
    const int cw = w / 2, ch = h / 2;
    if (nv12) {
        // For w = 8 a row is 8 bytes of U V pairs and 6 of junk, a stride of 14; the I420 branch
        // gets 4 + 4 = 8.
        p.uvStride = cw * 2 + 6;
        p.u.assign(static_cast<size_t>(p.uvStride) * ch, 0xEE);
        for (int r = 0; r < ch; ++r)
            for (int c = 0; c < cw; ++c) {
                p.u[static_cast<size_t>(r) * p.uvStride + 2 * c] = static_cast<uint8_t>(U);
                p.u[static_cast<size_t>(r) * p.uvStride + 2 * c + 1] = static_cast<uint8_t>(V);
            }
    } else {
        p.uvStride = cw + 4;
        p.u.assign(static_cast<size_t>(p.uvStride) * ch, 0xEE);
        p.v.assign(static_cast<size_t>(p.uvStride) * ch, 0xEE);
        for (int r = 0; r < ch; ++r) {
            std::fill_n(&p.u[static_cast<size_t>(r) * p.uvStride], cw, static_cast<uint8_t>(U));
            std::fill_n(&p.v[static_cast<size_t>(r) * p.uvStride], cw, static_cast<uint8_t>(V));
        }
    }
    return p;
}

struct ColourCase {
    std::string name;
    YuvMatrix matrix;
    bool fullRange;
    bool nv12;
    // Sample values as stored in the planes. They are cast to uint8_t, so they must lie in 0 to
    // 255.
    int Y, U, V;
    Rgba expected;
};

class YuvColourTest : public CanvasTest, public ::testing::WithParamInterface<ColourCase> {};

} // namespace

TEST_P(YuvColourTest, ConvertsWithMatrixAndRange)
{
    const auto& c = GetParam();
    ASSERT_TRUE(renderer.hasYuvProgram());
    auto p = solidPlanes(8, 8, c.Y, c.U, c.V, c.nv12);
    // The 8 x 8 picture is stretched over the whole canvas with no turn and no crop. NV12 passes
    // null for the third plane because its V samples already lie in the second.
    renderer.drawYuv(p.y.data(), p.u.data(), c.nv12 ? nullptr : p.v.data(), p.yStride, p.uvStride, 8, 8,
                     0, 0, kW, kH, c.nv12, 0, 0, 0, 0, 0, false, YuvColor{c.matrix, c.fullRange});
    grab();
    // One colour went in, so the centre and two opposite corners must agree; a misread stride
    // would pull 0xEE padding into some of the rows.
    for (auto [x, y] : {std::pair{1, 1}, std::pair{kW / 2, kH / 2}, std::pair{kW - 2, kH - 2}})
        EXPECT_PRED3(gltest::near, at(x, y), c.expected, 4) << at(x, y) << " at " << x << "," << y;
}

// Limited range puts black at Y 16 and white at 235, full range at 0 and 255, and chroma 128 is
// neutral in both. The limited BT.709 red, for example, has Y = 16 + 219 * 0.2126 = 62.6, stored
// as 63, and V = 128 + 112 = 240.
INSTANTIATE_TEST_SUITE_P(
    Renderer, YuvColourTest,
    ::testing::Values(
        ColourCase{"limited601_black", YuvMatrix::Bt601, false, false, 16, 128, 128, {0, 0, 0, 255}},
        ColourCase{"limited601_white", YuvMatrix::Bt601, false, false, 235, 128, 128, {255, 255, 255, 255}},
        ColourCase{"limited709_black_nv12", YuvMatrix::Bt709, false, true, 16, 128, 128, {0, 0, 0, 255}},
        ColourCase{"limited709_white_nv12", YuvMatrix::Bt709, false, true, 235, 128, 128, {255, 255, 255, 255}},
        ColourCase{"full_black", YuvMatrix::Bt601, true, false, 0, 128, 128, {0, 0, 0, 255}},
        ColourCase{"full_white", YuvMatrix::Bt709, true, true, 255, 128, 128, {255, 255, 255, 255}},
        ColourCase{"limited709_red", YuvMatrix::Bt709, false, false, 63, 102, 240, {255, 0, 0, 255}},
        ColourCase{"limited709_red_nv12", YuvMatrix::Bt709, false, true, 63, 102, 240, {255, 0, 0, 255}},
        ColourCase{"limited601_red", YuvMatrix::Bt601, false, false, 81, 90, 240, {255, 0, 0, 255}},
        ColourCase{"full601_green", YuvMatrix::Bt601, true, false, 150, 44, 21, {0, 255, 0, 255}},
        ColourCase{"limited2020_blue", YuvMatrix::Bt2020, false, false, 29, 240, 119, {0, 0, 255, 255}}),
    [](const auto& info) { return info.param.name; });

namespace {

// A 16 x 8 stored picture whose grey level tells the stored pixel: Y = 8 + 13x + 3y,
// drawn full range with neutral chroma so R = G = B = Y.
constexpr int kWs = 16, kHs = 8;

// The largest level is 8 + 13 * 15 + 3 * 7 = 224, so it fits a byte, and no two pixels of the 16 x
// 8 picture share a level. Direct neighbours differ by at least 3, more than the tolerance of 2
// used below; a change of factors must keep both properties.
int levelAt(int sx, int sy)
{
    return 8 + 13 * sx + 3 * sy;
}

struct TurnCropCase {
    std::string name;
    int rotation;
    int cx, cy, cw, ch; // crop; 0 size = none
    // When set, the crop is given in stored pixels, before the turn; otherwise in displayed
    // pixels, after it.
    bool rawSpace;
};

class YuvTurnCropTest : public CanvasTest, public ::testing::WithParamInterface<TurnCropCase> {};

// Where displayed pixel (dx, dy) of the turned picture comes from in the stored one.
std::pair<int, int> storedOf(int rotation, int dx, int dy)
{
    // At 90 the picture is shown 8 wide and 16 high: displayed (0, 0) comes from stored (0, 7),
    // the bottom left, and displayed (7, 0) from stored (0, 0), a clockwise turn.
    switch (rotation) {
    case 90: return {dy, kHs - 1 - dx};
    case 180: return {kWs - 1 - dx, kHs - 1 - dy};
    case 270: return {kWs - 1 - dy, dx};
    default: return {dx, dy};
    }
}

} // namespace

TEST_P(YuvTurnCropTest, SamplesTheStoredBlockTurned)
{
    const auto& c = GetParam();
    // Interleaved chroma takes 8 * 4 pairs, 64 bytes, and its rows are as long as the luma rows,
    // so kWs serves as both strides.
    std::vector<uint8_t> y(kWs * kHs), uv(kWs / 2 * kHs / 2 * 2, 128);
    for (int sy = 0; sy < kHs; ++sy)
        for (int sx = 0; sx < kWs; ++sx)
            y[sy * kWs + sx] = static_cast<uint8_t>(levelAt(sx, sy));
    const bool quarter = c.rotation == 90 || c.rotation == 270;
    const int dispW = quarter ? kHs : kWs, dispH = quarter ? kWs : kHs;
    // Rectangle of the crop's displayed size so that pixels map 1:1 onto texels.
    int rw = c.cw > 0 ? c.cw : dispW, rh = c.ch > 0 ? c.ch : dispH;
    // A stored-space crop has its size before the turn: 6 x 4 is displayed as 4 x 6.
    if (c.rawSpace && quarter)
        std::swap(rw, rh);
    // Kept off the canvas corner so that there are pixels outside the rectangle to check at the
    // end.
    const int x0 = 5, y0 = 7;
    renderer.drawYuv(y.data(), uv.data(), nullptr, kWs, kWs, kWs, kHs, x0, y0, rw, rh, true, c.rotation,
                     c.cx, c.cy, c.cw, c.ch, c.rawSpace, YuvColor{YuvMatrix::Bt601, true});
    grab();
    for (int j = 0; j < rh; ++j)
        for (int i = 0; i < rw; ++i) {
            std::pair<int, int> s;
            // For the crop 3, 2, 6, 4 displayed (0, 0) comes from stored (3, 5), the block's
            // bottom left. This formula holds for 90 degrees alone; storedOf below expects
            // displayed coordinates.
            if (c.rawSpace && c.rotation == 90)
                s = {c.cx + j, c.cy + c.ch - 1 - i};
            else
                s = storedOf(c.rotation, c.cx + i, c.cy + j);
            const int want = levelAt(s.first, s.second);
            const Rgba got = at(x0 + i, y0 + j);
            // Green stands for all three channels, as neutral chroma makes the picture grey.
            ASSERT_NEAR(got.g, want, 2) << "displayed " << i << "," << j << " should be stored "
                                        << s.first << "," << s.second;
        }
    EXPECT_EQ(at(x0 - 1, y0).a, 0) << "nothing drawn outside the rectangle";
    EXPECT_EQ(at(x0 + rw, y0 + rh).a, 0);
}

// In turn90_crop displayed (0, 0) is (2, 3) of the turned picture, so stored (3, 5) with level 8 +
// 39 + 15 = 62. Crops must stay inside the picture, which is 8 x 16 after a quarter turn.
INSTANTIATE_TEST_SUITE_P(
    Renderer, YuvTurnCropTest,
    ::testing::Values(TurnCropCase{"upright", 0, 0, 0, 0, 0, false},
                      TurnCropCase{"turn90", 90, 0, 0, 0, 0, false},
                      TurnCropCase{"turn180", 180, 0, 0, 0, 0, false},
                      TurnCropCase{"turn270", 270, 0, 0, 0, 0, false},
                      TurnCropCase{"upright_crop", 0, 3, 2, 6, 4, false},
                      TurnCropCase{"turn90_crop", 90, 2, 3, 4, 6, false},
                      TurnCropCase{"turn180_crop", 180, 3, 1, 8, 5, false},
                      TurnCropCase{"turn270_crop", 270, 1, 4, 5, 7, false},
                      TurnCropCase{"turn90_stored_space_crop", 90, 3, 2, 6, 4, true}),
    [](const auto& info) { return info.param.name; });

TEST_F(CanvasTest, YuvBlendMixesTwoPictures)
{
    ASSERT_TRUE(renderer.hasYuvBlendProgram());
    auto a = solidPlanes(8, 8, 50, 128, 128, false);
    auto b = solidPlanes(8, 8, 150, 128, 128, false);
    const YuvColor full{YuvMatrix::Bt709, true};
    // Both pictures share one pair of strides, so they need the same layout. A weight of 0.5 gives
    // (50 + 150) / 2 = 100.
    renderer.drawYuvBlend(a.y.data(), a.u.data(), a.v.data(), b.y.data(), b.u.data(), b.v.data(), a.yStride,
                          a.uvStride, 8, 8, 0, 0, kW, kH, false, 0, 0, 0, 0, 0, false, 0.5f, full);
    grab();
    EXPECT_PRED3(gltest::near, at(kW / 2, kH / 2), (Rgba{100, 100, 100, 255}), 2) << at(kW / 2, kH / 2);
    // Weight 0 must leave the first picture alone. The canvas isn't cleared in between, so this
    // draw also has to replace the 100 left by the last one.
    renderer.drawYuvBlend(a.y.data(), a.u.data(), a.v.data(), b.y.data(), b.u.data(), b.v.data(), a.yStride,
                          a.uvStride, 8, 8, 0, 0, kW, kH, false, 0, 0, 0, 0, 0, false, 0.0f, full);
    grab();
    EXPECT_PRED3(gltest::near, at(kW / 2, kH / 2), (Rgba{50, 50, 50, 255}), 2) << at(kW / 2, kH / 2);
}

TEST_F(CanvasTest, YuvDrawWithoutPlanesDrawsNothing)
{
    auto a = solidPlanes(8, 8, 200, 128, 128, false);
    // First the chroma is missing, then the luma. One grab after both is enough: alpha 0 at the
    // centre means neither of them drew there.
    renderer.drawYuv(a.y.data(), nullptr, nullptr, a.yStride, a.uvStride, 8, 8, 0, 0, kW, kH, false, 0, 0,
                     0, 0, 0, false);
    renderer.drawYuv(nullptr, a.u.data(), a.v.data(), a.yStride, a.uvStride, 8, 8, 0, 0, kW, kH, false, 0,
                     0, 0, 0, 0, false);
    grab();
    EXPECT_EQ(at(kW / 2, kH / 2).a, 0);
}
