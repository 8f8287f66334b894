// Reel frames composed on the software renderer at 160 x 90 from pictures made here:
// the pan-and-zoom window, a cut, and each transition half-way. Every frame is also
// written to test-output/image_reel/ for a look.
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <GL/gl.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/gl/gl_context.h"
#include "core/gl/gl_renderer.h"
#include "plugins/image_reel/reel_compose.h"
#include "plugins/image_reel/reel_timeline.h"
#include "support/test_paths.h"

using namespace tarnwick;

namespace {

// Checks composed reel frames by reading single pixels back from them. The fixture opens a GL
// context and a renderer of this size, uploads painted pictures as textures and composes each
// frame into one shared buffer. A pixel check therefore belongs to the latest compose call and
// must come before the next one. Each test builds a timeline, hands in the pictures itself and
// samples points whose colour tells where an edge or a blend has landed.
constexpr int kW = 160, kH = 90;

// Plain ints, so that a failure message prints channels as numbers rather than characters.
struct Rgb {
    int r, g, b;
};

// A picture whose rows are painted by a function of (x, y).
template <typename Paint>
std::vector<uint8_t> picture(int w, int h, Paint paint)
{
    std::vector<uint8_t> px(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgb c = paint(x, y);
            uint8_t* p = &px[(size_t(y) * w + x) * 4];
            p[0] = uint8_t(c.r), p[1] = uint8_t(c.g), p[2] = uint8_t(c.b), p[3] = 255;
        }
    return px;
}

constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255};
constexpr Rgb kMagenta{255, 0, 255}, kPurple{128, 0, 128};

class ReelCompose : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT here skips the test body, but TearDown still runs. The context comes
        // first because the renderer needs it.
        ASSERT_TRUE(context.init());
        ASSERT_TRUE(renderer.init(kW, kH));
        ASSERT_TRUE(renderer.createFramebuffer(kW, kH));
    }
    void TearDown() override
    {
        // Deleting textures needs the GL context, so it happens before the context is released.
        for (uint32_t t : textures)
            glDeleteTextures(1, &t);
        renderer.release();
        context.release();
    }

    ReelPicture upload(const std::vector<uint8_t>& rgba, int w, int h, int32_t index)
    {
        const uint32_t t = renderer.uploadTexture(0, rgba.data(), w, h);
        // TearDown deletes what is listed here; a texture left out would outlive its test.
        textures.push_back(t);
        return {t, w, h, index};
    }
    // Quarters of a 16:9 picture: red, green above blue, white.
    ReelPicture quarters(int32_t index)
    {
        // The colours meet at x = 160 and y = 90 of the picture, which is x = 80 and y = 45 in an
        // unzoomed 160 x 90 frame.
        return upload(picture(320, 180, [](int x, int y) {
                          return y < 90 ? (x < 160 ? kRed : kGreen) : (x < 160 ? kBlue : kWhite);
                      }),
                      320, 180, index);
    }
    ReelPicture solid(Rgb c, int32_t index)
    {
        return upload(picture(320, 180, [c](int, int) { return c; }), 320, 180, index);
    }

    void compose(const ReelTimeline& tl, const ReelPicture& cur, const ReelPicture& next, double t,
                 const std::string& name)
    {
        composeReelFrame(renderer, tl, cur, next, t, frame);
        const auto dir = testsupport::buildDir() / "test-output" / "image_reel";
        std::filesystem::create_directories(dir);
        // The result is not checked: a PNG that cannot be written does not fail the test. The row
        // stride is kW * 4 bytes, as rows have no padding.
        stbi_write_png((dir / (name + ".png")).c_str(), kW, kH, 4, frame.data(), kW * 4);
    }
    // Pixel of the composed frame, top row first.
    Rgb at(int x, int y) const
    {
        // There is no bounds check: x must be 0 to 159 and y 0 to 89, and a frame must have been
        // composed.
        const uint8_t* p = &frame[(size_t(y) * kW + x) * 4];
        return {p[0], p[1], p[2]};
    }
    void expectNear(int x, int y, Rgb want, const std::string& what) const
    {
        const Rgb got = at(x, y);
        // Each channel may be off by 6 of 255, which absorbs rounding in blends and texture
        // sampling.
        EXPECT_TRUE(std::abs(got.r - want.r) <= 6 && std::abs(got.g - want.g) <= 6
                    && std::abs(got.b - want.b) <= 6)
            << what << " at (" << x << "," << y << "): got " << got.r << "," << got.g << ","
            << got.b << " want " << want.r << "," << want.g << "," << want.b;
    }

    GlContext context;
    GlRenderer renderer;
    std::vector<uint32_t> textures;
    std::vector<uint8_t> frame;
};

TEST_F(ReelCompose, PanZoomWindowShowsTheKeyedPartUpright)
{
    ReelTimeline tl;
    // The fields are time, centre x, centre y and scale. The time counts as progress through the
    // picture, 0 to 1, not as seconds. Scale 2 about (0.25, 0.25) shows exactly the top left
    // quarter, which is red.
    const PanZoomKey whole{0, 0.5, 0.5, 1}, redCorner{1, 0.25, 0.25, 2};
    // Only picture 0 gets keys; picture 1 falls back to the centred, unzoomed default that the
    // square picture needs below.
    tl.build({"q.png", "s.png"}, {2, 2}, {{whole, redCorner}}, {}, 0.5, kW, kH);
    const ReelPicture q = quarters(0);

    compose(tl, q, {}, 0.0, "pan_start");
    expectNear(40, 22, kRed, "start");
    expectNear(120, 22, kGreen, "start");
    expectNear(40, 67, kBlue, "start");
    expectNear(120, 67, kWhite, "start");

    // Half-way: scale 1.5 about (0.375, 0.375); the quarters' edges move right and down.
    compose(tl, q, {}, 1.0, "pan_mid");
    // One second into a 2 s picture is progress 0.5. The window is 320 / 1.5 = 213.3 wide and
    // starts at 120 - 106.7 = 13.3, so the edge at 160 lands on x = 110. Likewise the edge at y =
    // 90 lands near 62. The four points lie around that crossing.
    expectNear(100, 55, kRed, "mid-pan");
    expectNear(125, 30, kGreen, "mid-pan");
    expectNear(100, 72, kBlue, "mid-pan");
    expectNear(125, 72, kWhite, "mid-pan");

    // 2.5 s is past picture 0's span, yet the frame follows the index of the picture handed in,
    // whose progress stays at 1.
    compose(tl, q, {}, 2.5, "pan_end");
    for (auto [x, y] : {std::pair{1, 1}, {158, 1}, {1, 88}, {158, 88}})
        expectNear(x, y, kRed, "end of the pan");

    // A square picture is cut to the output's aspect, not stretched: only its middle band.
    const Rgb yellow{255, 255, 0}, cyan{0, 255, 255};
    // The window takes rows 35 to 124 of 160, inside the magenta band of rows 30 to 129. A
    // stretched picture would show yellow at the top and cyan at the bottom.
    const ReelPicture square = upload(
        picture(160, 160, [&](int, int y) { return y < 30 ? yellow : y < 130 ? kMagenta : cyan; }),
        160, 160, 1);
    compose(tl, square, {}, 3.0, "square_window");
    expectNear(80, 1, kMagenta, "square picture top");
    expectNear(80, 88, kMagenta, "square picture bottom");
}

TEST_F(ReelCompose, TransitionsHalfWay)
{
    // Points and the colours expected at half-way. For zoomIn the incoming picture is about 124
    // pixels wide by then, with its corner near (18, 10), so (20, 12) is blended and (16, 8) is
    // still plain red.
    struct Case {
        const char* name;
        int32_t code;
        std::vector<std::pair<std::pair<int, int>, Rgb>> expect;
    } cases[] = {
        {"cut", kReelCut, {{{40, 45}, kRed}, {{120, 45}, kRed}}},
        {"fade", kReelFade, {{{5, 5}, kPurple}, {{80, 45}, kPurple}}},
        {"zoomIn", kReelZoomIn, {{{5, 5}, kRed}, {{80, 45}, kPurple}, {{20, 12}, kPurple}, {{16, 8}, kRed}}},
        {"slideLeft", kReelSlideLeft, {{{40, 45}, kRed}, {{120, 45}, kBlue}}},
        {"slideRight", kReelSlideRight, {{{40, 45}, kBlue}, {{120, 45}, kRed}}},
        {"slideUp", kReelSlideUp, {{{80, 20}, kRed}, {{80, 70}, kBlue}}},
    };
    const ReelPicture red = solid(kRed, 0), blue = solid(kBlue, 1);
    for (const Case& c : cases) {
        ReelTimeline tl;
        // The code stands at index 1 because a transition belongs to the picture coming in.
        tl.build({"a.png", "b.png"}, {2, 2}, {}, {0, c.code}, 0.5, kW, kH);
        // The 0.5 s transition ends with picture 0 at 2 s, so it runs from 1.5 s and is half done
        // at 1.75 s.
        compose(tl, red, blue, 1.75, std::string("transition_") + c.name);
        for (const auto& [point, colour] : c.expect)
            expectNear(point.first, point.second, colour, c.name);
        // Offset 3 is the alpha byte of pixel (80, 45). A half-transparent incoming picture must
        // not leave its alpha in the frame.
        EXPECT_EQ(frame[(45 * kW + 80) * 4 + 3], 255) << c.name << ": the frame is opaque";
        // At 2 s the second picture has taken over alone.
        compose(tl, blue, {}, 2.0, std::string("after_") + c.name);
        expectNear(80, 45, kBlue, std::string(c.name) + " at 2 s");
    }
}

TEST_F(ReelCompose, IncomingPictureNeedsTheNextIndex)
{
    ReelTimeline tl;
    tl.build({"a.png", "b.png", "c.png"}, {2, 2, 2}, {}, {0, 1, 1}, 0.5, kW, kH);
    // Picture 1 is due after picture 0, but the texture offered carries index 2. If it were used,
    // the half-way fade would give purple instead of red.
    const ReelPicture red = solid(kRed, 0), wrong = solid(kBlue, 2);
    compose(tl, red, wrong, 1.75, "wrong_next");
    expectNear(80, 45, kRed, "a texture holding another picture is not faded in");
}

} // namespace
