// The GPU colour pass read back on the surfaceless EGL context, against swscale of the
// same planes.
#include "live/sources/live_yuv_renderer.h"

#include "core/gl/gl_context.h"
#include "core/gl/gl_functions.h"

#include "live_output_fixture.h"

#include <gtest/gtest.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <cstdlib>
#include <string>
#include <vector>

using namespace tarnwicklive;

namespace {

// Planes whose chroma is constant over 8-pixel columns, so linear chroma filtering and
// swscale's upsampling agree inside each column; luma varies per pixel.
struct YuvTestPicture {
    int32_t w, h;
    std::vector<uint8_t> y, u, v, uv;
    YuvTestPicture(int32_t width, int32_t height) : w(width), h(height)
    {
        // Chroma is halved in both directions and rounded up, so an odd edge keeps its last
        // sample: 1921x1081 luma gives 961x541 chroma.
        const int32_t cw = (w + 1) / 2, ch = (h + 1) / 2;
        y.resize(size_t(w) * h);
        u.resize(size_t(cw) * ch);
        v.resize(size_t(cw) * ch);
        uv.resize(size_t(cw) * ch * 2);
        // The remainder keeps luma within 16 to 235, the studio range, so the same bytes are valid
        // input for studio and full range alike.
        for (int32_t r = 0; r < h; ++r)
            for (int32_t c = 0; c < w; ++c)
                y[size_t(r) * w + c] = uint8_t(16 + (r * 7 + c * 3) % 220);
        for (int32_t r = 0; r < ch; ++r)
            for (int32_t c = 0; c < cw; ++c) {
                // Four chroma samples span eight luma pixels, which makes the constant columns.
                // Column 5 gives U 40 + 185 % 180 = 45; U stays within 40 to 219 and V within 41
                // to 220.
                const int32_t column = c / 4;
                const uint8_t uu = uint8_t(40 + (column * 37) % 180);
                const uint8_t vv = uint8_t(220 - (column * 53) % 180);
                u[size_t(r) * cw + c] = uu;
                v[size_t(r) * cw + c] = vv;
                uv[(size_t(r) * cw + c) * 2] = uu;
                uv[(size_t(r) * cw + c) * 2 + 1] = vv;
            }
    }
    // Describes the picture without copying it: the pointers lead into this object's vectors, so
    // the picture must outlive their use. For NV12 the interleaved plane goes in u and v is null.
    // Both layouts carry the same samples, so they should draw the same image.
    LiveYuvPlanes planes(int32_t matrix, bool fullRange, bool nv12) const
    {
        LiveYuvPlanes p;
        p.y = y.data();
        p.u = nv12 ? uv.data() : u.data();
        p.v = nv12 ? nullptr : v.data();
        p.width = w;
        p.height = h;
        p.nv12 = nv12;
        p.matrix = matrix;
        p.fullRange = fullRange;
        return p;
    }
};

// Attaches the texture to a temporary framebuffer and reads it as RGBA rows without padding, so
// pixel (r, c) starts at (r * w + c) * 4. Needs a current GL context, leaves framebuffer 0 bound,
// and does not delete the texture, which stays with the caller.
std::vector<uint8_t> readTexture(uint32_t texture, int32_t w, int32_t h)
{
    GLuint fb = 0;
    glGenFramebuffers(1, &fb);
    glBindFramebuffer(GL_FRAMEBUFFER, fb);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    std::vector<uint8_t> pixels(size_t(w) * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fb);
    return pixels;
}

// Gives the reference image in the same RGBA layout as readTexture, so the two can be compared
// byte by byte. It reads the planar U and V; a matrix other than 601 or 2020 is taken as BT.709.
std::vector<uint8_t> swscaleRgba(const YuvTestPicture& picture, int32_t matrix, bool fullRange)
{
    const int32_t w = picture.w, h = picture.h, cw = (w + 1) / 2;
    SwsContext* sws = sws_getContext(w, h, AV_PIX_FMT_YUV420P, w, h, AV_PIX_FMT_RGBA,
                                     SWS_POINT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
    const int space = matrix == 601 ? SWS_CS_ITU601 : matrix == 2020 ? SWS_CS_BT2020 : SWS_CS_ITU709;
    // The source range follows the argument while the output is always full range RGB. Brightness
    // 0 with contrast and saturation at 1 << 16, which is 1.0 in 16.16 fixed point, leaves the
    // colours unadjusted.
    sws_setColorspaceDetails(sws, sws_getCoefficients(space), fullRange ? 1 : 0, sws_getCoefficients(space), 1, 0,
                             1 << 16, 1 << 16);
    std::vector<uint8_t> out(size_t(w) * h * 4);
    const uint8_t* src[3] = {picture.y.data(), picture.u.data(), picture.v.data()};
    const int srcStride[3] = {w, cw, cw};
    uint8_t* dst[1] = {out.data()};
    const int dstStride[1] = {w * 4};
    sws_scale(sws, src, srcStride, 0, h, dst, dstStride);
    sws_freeContext(sws);
    return out;
}

class LiveYuvRendererTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(context_.init()); }
    // The renderer goes first, because its GL objects can only be deleted while the context still
    // exists.
    void TearDown() override
    {
        renderer_.release();
        context_.release();
    }
    tarnwick::GlContext context_;
    LiveYuvRenderer renderer_;
};

} // namespace

// Draws the same planes with six matrix and range pairs into one target, handing each draw the
// texture the last one returned. A matrix or range left over from the draw before would show as a
// colour error in the next comparison.
TEST_F(LiveYuvRendererTest, MatchesSwscaleForEveryMatrixAndRange)
{
    const YuvTestPicture picture(64, 32);
    uint32_t target = 0;
    for (const int32_t matrix : {601, 709, 2020}) {
        for (const bool full : {false, true}) {
            target = renderer_.draw(target, picture.planes(matrix, full, false));
            ASSERT_NE(target, 0u);
            const auto gpu = readTexture(target, picture.w, picture.h);
            const auto cpu = swscaleRgba(picture, matrix, full);
            // Keeps the largest difference of any colour channel over the compared pixels. In the
            // second chroma column, pixels 8 to 15, only 10 to 13 count.
            int worst = 0;
            for (int32_t r = 0; r < picture.h; ++r)
                for (int32_t c = 0; c < picture.w; ++c) {
                    if (c % 8 < 2 || c % 8 > 5) // chroma column edges, where upsampling differs
                        continue;
                    for (int k = 0; k < 3; ++k) {
                        const size_t at = (size_t(r) * picture.w + c) * 4 + k;
                        worst = std::max(worst, std::abs(int(gpu[at]) - int(cpu[at])));
                    }
                    ASSERT_EQ(gpu[(size_t(r) * picture.w + c) * 4 + 3], 255);
                }
            // Two levels out of 255 leave room for rounding between the shader and swscale's
            // integer arithmetic.
            EXPECT_LE(worst, 2) << "BT." << matrix << (full ? " full" : " studio");
        }
    }
    glDeleteTextures(1, &target);
}

// With U and V at 128 there is no colour, so the result is grey whatever the matrix and only the
// luma scaling shows. Studio range maps 235 to (235 - 16) * 255 / 219 = 255 and 16 to 0; full
// range passes both through. Matrix 0 checks that an unnamed matrix still draws.
TEST_F(LiveYuvRendererTest, BlackWhiteAndTheFullRangeLevels)
{
    struct Case {
        uint8_t luma;
        bool full;
        int32_t matrix;
        int expected;
    };
    const Case cases[] = {
        {16, false, 709, 0},   {235, false, 709, 255}, {16, true, 709, 16},
        {235, true, 709, 235}, {16, false, 0, 0},      {235, false, 601, 255},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> y(4 * 4, c.luma), uvPlane(2 * 2, 128);
        LiveYuvPlanes planes{y.data(), uvPlane.data(), uvPlane.data(), 4, 4, false, c.matrix, c.full};
        uint32_t target = renderer_.draw(0, planes);
        const auto pixels = readTexture(target, 4, 4);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(pixels[k], c.expected, 1) << int(c.luma) << (c.full ? " full" : " studio");
        EXPECT_EQ(pixels[3], 255);
        glDeleteTextures(1, &target);
    }
}

// Odd sizes show the rounding up of chroma, and the allocation counter shows when the U texture is
// made anew rather than reused.
TEST_F(LiveYuvRendererTest, PlaneTexturesFollowSizeAndLayout)
{
    const YuvTestPicture odd(1921, 1081);
    uint32_t target = renderer_.draw(0, odd.planes(709, false, false));
    EXPECT_EQ(renderer_.ySize().width, 1921);
    EXPECT_EQ(renderer_.ySize().height, 1081);
    EXPECT_EQ(renderer_.uSize().width, 961);
    EXPECT_EQ(renderer_.uSize().height, 541);
    EXPECT_EQ(renderer_.vSize().width, 961);
    EXPECT_EQ(renderer_.vSize().height, 541);
    const auto planar = readTexture(target, 1921, 1081);

    // NV12 of the same size re-creates the chroma texture with two channels, and draws
    // the same picture; planar again re-creates it once more; a repeat reuses it.
    const int32_t before = renderer_.uAllocations();
    target = renderer_.draw(target, odd.planes(709, false, true));
    EXPECT_TRUE(renderer_.uTwoChannel());
    EXPECT_EQ(renderer_.uAllocations(), before + 1);
    EXPECT_EQ(readTexture(target, 1921, 1081), planar);
    target = renderer_.draw(target, odd.planes(709, false, false));
    // The second planar draw must not allocate: the count ends at before + 2, one for the change
    // to NV12 and one for the change back.
    target = renderer_.draw(target, odd.planes(709, false, false));
    EXPECT_FALSE(renderer_.uTwoChannel());
    EXPECT_EQ(renderer_.uAllocations(), before + 2);
    glDeleteTextures(1, &target);
}

// Each entry lacks one plane or one dimension. The capture has to exist before the first draw,
// since the checks depend on which log lines have been written by then.
TEST_F(LiveYuvRendererTest, IncompletePlanesDrawNothingAndReleaseBuildsAgain)
{
    liveoutputtest::StderrCapture log(testing::TempDir() + "/yuv_log.txt");
    std::vector<uint8_t> plane(16, 128);
    const LiveYuvPlanes incomplete[] = {
        {plane.data(), nullptr, plane.data(), 4, 4, false, 709, false},
        {plane.data(), plane.data(), nullptr, 4, 4, false, 709, false},
        {nullptr, plane.data(), plane.data(), 4, 4, false, 709, false},
        {plane.data(), plane.data(), plane.data(), 0, 4, false, 709, false},
        {plane.data(), plane.data(), plane.data(), 4, 0, false, 709, false},
    };
    // 77 is just a marker here, not a texture the test made: getting it back shows that a refused
    // draw returns the caller's target unchanged.
    for (const auto& planes : incomplete)
        EXPECT_EQ(renderer_.draw(77, planes), 77u);
    // Nothing was built, so nothing was drawn.
    EXPECT_EQ(log.text().find("[LiveYuv]"), std::string::npos);
    EXPECT_EQ(renderer_.ySize().width, 0);

    // A null v is valid for NV12, unlike the planar case above. At 4x2 it needs 8 luma bytes and 4
    // chroma bytes, so the 16-byte plane covers both.
    const LiveYuvPlanes nv12{plane.data(), plane.data(), nullptr, 4, 2, true, 709, false};
    uint32_t target = renderer_.draw(0, nv12);
    EXPECT_NE(target, 0u);
    renderer_.release();
    EXPECT_EQ(renderer_.uSize().width, 0);
    // Drawing after release must build the pass again by itself, hence two ready lines: one from
    // the first NV12 draw and one from this one. The target survives the release and is handed
    // back in.
    target = renderer_.draw(target, nv12);
    EXPECT_EQ(liveoutputtest::countOf(log.text(), "[LiveYuv] GPU colour pass ready\n"), 2);
    glDeleteTextures(1, &target);
}
