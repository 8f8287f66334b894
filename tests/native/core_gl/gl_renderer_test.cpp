/*
 * Checks where the renderer's basic drawing calls put pixels: turned, cropped, faded and scaled
 * textures, the scissor, delayed readback, borders and shapes. Each test draws onto the fixture's
 * transparent canvas, calls grab() and then looks at chosen pixels through at(), whose origin is
 * the top left. Colours passed to the renderer are 0xAARRGGBB, while pictures and read pixels are
 * in RGBA order. A grab() must follow the drawing it judges, as at() only sees the last one.
 */
#include "canvas_fixture.h"

using gltest::CanvasTest;
using gltest::Rgba;

namespace {

const Rgba kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255};
const Rgba kClear{0, 0, 0, 0};

// 2 x 2 picture: top row red, green; bottom row blue, white.
std::vector<uint8_t> quadrants()
{
    return {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
}

// Names the texel expected at each canvas corner, clockwise from the top left.
struct CornerCase {
    std::string name;
    int turn; // -1: flipped
    Rgba topLeft, topRight, bottomRight, bottomLeft;
};

class TurnTest : public CanvasTest, public ::testing::WithParamInterface<CornerCase> {};

} // namespace

TEST_P(TurnTest, CornersTakeTheirTexels)
{
    const auto& c = GetParam();
    auto pic = quadrants();
    uint32_t tex = renderer.uploadTexture(0, pic.data(), 2, 2);
    if (c.turn < 0)
        renderer.drawTextureFlipped(tex, 0, 0, kW, kH, 1.0f);
    else if (c.turn == 0)
        renderer.drawTexture(tex, 0, 0, kW, kH, 1.0f);
    else
        renderer.drawTextureQuarterTurn(tex, 0, 0, kW, kH, c.turn, 1.0f);
    grab();
    // One pixel in from each corner lies outside the texel centres (x 16 and 48, y 12 and 36), so
    // smooth filtering does not mix two colours there.
    EXPECT_PRED3(gltest::near, at(1, 1), c.topLeft, 2) << at(1, 1);
    EXPECT_PRED3(gltest::near, at(kW - 2, 1), c.topRight, 2) << at(kW - 2, 1);
    EXPECT_PRED3(gltest::near, at(kW - 2, kH - 2), c.bottomRight, 2) << at(kW - 2, kH - 2);
    EXPECT_PRED3(gltest::near, at(1, kH - 2), c.bottomLeft, 2) << at(1, kH - 2);
}

// A quarter turn of 90 runs anticlockwise: the picture's top right, green, comes to the top left.
// drawTextureRotated below turns the other way, so the two angles are not interchangeable. The
// flip swaps the rows and keeps left and right.
INSTANTIATE_TEST_SUITE_P(
    Renderer, TurnTest,
    ::testing::Values(CornerCase{"upright", 0, kRed, kGreen, kWhite, kBlue},
                      CornerCase{"turn90", 90, kGreen, kWhite, kBlue, kRed},
                      CornerCase{"turn180", 180, kWhite, kBlue, kRed, kGreen},
                      CornerCase{"turn270", 270, kBlue, kRed, kGreen, kWhite},
                      CornerCase{"flipped", -1, kBlue, kWhite, kGreen, kRed}),
    [](const auto& info) { return info.param.name; });

TEST_F(CanvasTest, RotatedDrawTurnsClockwiseAboutTheCentre)
{
    auto pic = quadrants();
    uint32_t tex = renderer.uploadTexture(0, pic.data(), 2, 2);
    // The rectangle is square, so a 90 degree turn about its centre covers the same pixels, x 12
    // to 51 and y 4 to 43.
    renderer.drawTextureRotated(tex, 12, 4, 40, 40, 90.0f, 1.0f);
    grab();
    // The picture's bottom-left (blue) is now at the top left, red at the top right.
    EXPECT_PRED3(gltest::near, at(13, 5), kBlue, 2) << at(13, 5);
    EXPECT_PRED3(gltest::near, at(50, 5), kRed, 2) << at(50, 5);
    EXPECT_PRED3(gltest::near, at(5, 5), kClear, 0) << "outside the rectangle";
}

// A texel-for-pixel draw shows each texel exactly; a scaled draw of the same texture
// afterwards is still smoothly filtered.
TEST_F(CanvasTest, TexelForPixelDrawIsExactAndLeavesScaledDrawsSmooth)
{
    std::vector<uint8_t> pic; // 2 x 1: black, white
    for (Rgba c : {Rgba{0, 0, 0, 255}, kWhite})
        pic.insert(pic.end(), {uint8_t(c.r), uint8_t(c.g), uint8_t(c.b), uint8_t(c.a)});
    const uint32_t tex = renderer.uploadTexture(0, pic.data(), 2, 1);
    renderer.drawTexture(tex, 10, 10, 2, 1, 1.0f);
    // Drawn second on purpose: filtering left behind by the exact draw would show up here as a
    // hard step.
    renderer.drawTexture(tex, 0, 20, kW, 1, 1.0f);
    grab();
    EXPECT_PRED3(gltest::near, at(10, 10), (Rgba{0, 0, 0, 255}), 0) << at(10, 10);
    EXPECT_PRED3(gltest::near, at(11, 10), kWhite, 0) << at(11, 10);
    // Pixel 32 falls almost midway between the two texel centres, so the blend is near 131.
    const int mid = at(kW / 2, 20).r;
    EXPECT_GT(mid, 60) << "the scaled draw blends between the two texels";
    EXPECT_LT(mid, 195) << "the scaled draw blends between the two texels";
}

TEST_F(CanvasTest, CroppedDrawShowsTheSourceRectangleOnly)
{
    // 8 x 1: red red green green blue blue white white.
    std::vector<uint8_t> pic;
    for (Rgba c : {kRed, kRed, kGreen, kGreen, kBlue, kBlue, kWhite, kWhite})
        pic.insert(pic.end(), {uint8_t(c.r), uint8_t(c.g), uint8_t(c.b), uint8_t(c.a)});
    uint32_t tex = renderer.uploadTexture(0, pic.data(), 8, 1);
    renderer.drawTextureCropped(tex, 0, 0, kW, kH, 2, 0, 4, 1, 8, 1, 1.0f);
    grab();
    EXPECT_PRED3(gltest::near, at(kW / 4, kH / 2), kGreen, 2) << at(kW / 4, kH / 2);
    EXPECT_PRED3(gltest::near, at(3 * kW / 4, kH / 2), kBlue, 2) << at(3 * kW / 4, kH / 2);
    for (int x = 0; x < kW; ++x) {
        // Filtering at the crop's border may take in nearly half of the neighbour: x = 0 samples
        // at texel position 2.03, giving red a weight of 0.47 and a value near 120. The limit of
        // 130 admits that but not a whole texel.
        EXPECT_LT(at(x, kH / 2).r, 130) << "no red or white from outside the crop at x=" << x;
    }
}

TEST_F(CanvasTest, AlphaBlendsOverTheCanvas)
{
    renderer.clear(0xFF0000FF);
    auto pic = solid(4, 4, kRed);
    uint32_t tex = renderer.uploadTexture(0, pic.data(), 4, 4);
    renderer.drawTexture(tex, 0, 0, kW, kH, 0.5f);
    grab();
    // The source alpha weights all four channels, its own included: red and blue come to half of
    // 255, and alpha to 0.5 * 0.5 + 1 * 0.5 = 0.75, or 191.
    EXPECT_PRED3(gltest::near, at(10, 10), (Rgba{128, 0, 127, 191}), 2) << at(10, 10);
}

TEST_F(CanvasTest, ScissorFollowsTheViewport)
{
    // Full-size viewport: the scissor is the canvas rectangle itself.
    renderer.setScissor(8, 4, 16, 8);
    renderer.clear(0xFFFF0000);
    renderer.disableScissor();
    grab();
    // The samples sit on the first and last pixels inside the 16 x 8 rectangle and just beyond it,
    // so a shift of one pixel is caught.
    EXPECT_PRED3(gltest::near, at(8, 4), kRed, 0);
    EXPECT_PRED3(gltest::near, at(23, 11), kRed, 0);
    EXPECT_PRED3(gltest::near, at(24, 11), kClear, 0);
    EXPECT_PRED3(gltest::near, at(8, 12), kClear, 0);
    EXPECT_PRED3(gltest::near, at(7, 4), kClear, 0);

    // Half-size viewport at the bottom left: the rectangle is halved with it.
    renderer.clear(0x00000000);
    renderer.setViewport(0, 0, kW / 2, kH / 2);
    // In the halved viewport this 64 x 24 rectangle becomes 32 x 12, at the top of the canvas's
    // bottom left quarter.
    renderer.setScissor(0, 0, kW, kH / 2); // the canvas's top half
    renderer.clear(0xFF00FF00);
    renderer.disableScissor();
    grab();
    // Window rows kH/4 .. kH/2-1, columns 0 .. kW/2-1 -> canvas y kH/2 .. 3kH/4-1.
    EXPECT_PRED3(gltest::near, at(0, kH / 2), kGreen, 0);
    EXPECT_PRED3(gltest::near, at(kW / 2 - 1, 3 * kH / 4 - 1), kGreen, 0);
    EXPECT_PRED3(gltest::near, at(kW / 2, kH / 2), kClear, 0);
    EXPECT_PRED3(gltest::near, at(0, kH / 2 - 1), kClear, 0);
    EXPECT_PRED3(gltest::near, at(0, 3 * kH / 4), kClear, 0);

    // A zero-width scissor does nothing: the test stays off.
    renderer.bindFramebuffer();
    // An enabled scissor of no width would block the clear altogether, so white in the far corner
    // shows that it is off.
    renderer.setScissor(0, 0, 0, 10);
    renderer.clear(0xFFFFFFFF);
    grab();
    EXPECT_PRED3(gltest::near, at(kW - 1, kH - 1), kWhite, 0);
}

TEST_F(CanvasTest, AsynchronousReadbackReturnsThePreviousPicture)
{
    // Fails before initReadback(), even with no buffer to fill.
    EXPECT_FALSE(renderer.finishReadback(nullptr, kW, kH)) << "not set up yet";
    renderer.initReadback(kW, kH);
    std::vector<uint8_t> out(static_cast<size_t>(kW) * kH * 4, 7);

    renderer.clear(0xFFFF0000);
    renderer.startReadback();
    // The first pair succeeds without a picture, so true alone does not mean that `out` holds one;
    // its content is not checked here.
    EXPECT_TRUE(renderer.finishReadback(out.data(), kW, kH)); // no picture yet

    renderer.clear(0xFF00FF00);
    renderer.startReadback();
    // Returns the red picture although green was started just before. A caller who wants the last
    // picture needs one more start and finish.
    ASSERT_TRUE(renderer.finishReadback(out.data(), kW, kH));
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[1], 0);

    renderer.clear(0xFF0000FF);
    renderer.startReadback();
    ASSERT_TRUE(renderer.finishReadback(out.data(), kW, kH));
    EXPECT_EQ(out[1], 255) << "the green picture of the pair before";
    EXPECT_EQ(out[2], 0);
}

TEST_F(CanvasTest, BorderLineWidthCountsCanvasHeight)
{
    // lw 25 on a 48-pixel-high canvas: 48 * 25 / 200 = 6 pixels.
    renderer.drawBorder(8, 8, 48, 32, 0xFFFF0000, 25.0f, false, 0.0f);
    grab();
    // The line grows inwards from the rectangle: columns 8 to 13 are red, and 15 is already clear.
    EXPECT_PRED3(gltest::near, at(8, 20), kRed, 0);
    EXPECT_PRED3(gltest::near, at(13, 20), kRed, 0);
    EXPECT_PRED3(gltest::near, at(15, 20), kClear, 0);
    EXPECT_PRED3(gltest::near, at(30, 24), kClear, 0) << "inside stays untouched";
    EXPECT_PRED3(gltest::near, at(30, 9), kRed, 0);

    renderer.clear(0);
    renderer.drawBorder(8, 8, 48, 32, 0xFF0000FF, 25.0f, true, 0.0f);
    grab();
    // The ellipse has its centre at (32, 24) and reaches x = 8 on the left, so x = 9 lies within
    // the 6-pixel ring.
    EXPECT_PRED3(gltest::near, at(9, 24), kBlue, 0) << "ring at the ellipse's side";
    EXPECT_PRED3(gltest::near, at(9, 9), kClear, 0) << "corner outside the ellipse";
    EXPECT_PRED3(gltest::near, at(32, 24), kClear, 0) << "centre";
}

TEST_F(CanvasTest, ShapesAreRasterisedOutlines)
{
    // Thickness above half the width fills a rectangle completely.
    renderer.drawShape(0, 0, 16, 16, 0xFF00FF00, 9.0f, "rect");
    // A round shape as thick as its half size sets no pixel.
    renderer.drawShape(20, 0, 16, 16, 0xFF00FF00, 9.0f, "round");
    // A thin rectangle outline and an arrow.
    renderer.drawShape(40, 0, 20, 20, 0xFFFF0000, 2.0f, "anything");
    renderer.drawShape(0, 24, 40, 20, 0xFFFFFFFF, 3.0f, "arrow");
    grab();
    EXPECT_PRED3(gltest::near, at(8, 8), kGreen, 2);
    // Every pixel of the round shape's box is checked, since the rule is that none is set; alpha
    // is enough on a transparent canvas.
    for (int y = 0; y < 16; ++y)
        for (int x = 20; x < 36; ++x)
            ASSERT_EQ(at(x, y).a, 0) << x << "," << y;
    // An unknown shape name is drawn as a rectangle outline: the left side is red and the middle
    // empty.
    EXPECT_PRED3(gltest::near, at(40, 10), kRed, 2);
    EXPECT_PRED3(gltest::near, at(50, 10), kClear, 0);
    // The shaft runs along the middle of the box, y = 24 + 20 / 2 = 34.
    EXPECT_GT(at(20, 34).r, 200) << "arrow shaft";
    EXPECT_EQ(at(2, 26).a, 0);
}
