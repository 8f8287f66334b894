// Patches laid over 4:2:0 planes: the blend's levels, I420 and NV12 alike, and headers
// that do not fit the picture refused.
#include "core/encode/patched_yuv_frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <random>
#include <vector>

namespace {

using tarnwick::CanvasRect;
using tarnwick::PatchedYuvFrame;
using tarnwick::YuvPlanes;

constexpr int kW = 8, kH = 4;

// A 4x2 patch of one premultiplied colour, laid at (2, 2) over a mid-grey picture with
// some colour (Y 126, U 100, V 160).
struct Laid {
    std::vector<uint8_t> y, uv; // uv: I420's U then V, or NV12's interleaved plane
};

Laid lay(const uint8_t rgba[4], bool nv12)
{
    Laid out{std::vector<uint8_t>(kW * kH, 126), std::vector<uint8_t>(kW * kH / 2)};
    for (size_t i = 0; i < out.uv.size(); ++i)
        out.uv[i] = nv12 ? (i % 2 ? 160 : 100) : (i < out.uv.size() / 2 ? 100 : 160);
    std::vector<uint8_t> patch;
    for (int i = 0; i < 8; ++i)
        patch.insert(patch.end(), rgba, rgba + 4);
    const YuvPlanes planes = nv12 ? YuvPlanes{out.y.data(), out.uv.data(), out.uv.data() + 1, kW, kW, 2}
                                  : YuvPlanes{out.y.data(), out.uv.data(), out.uv.data() + kW * kH / 4, kW, kW / 2, 1};
    tarnwick::layPatchOver(patch.data(), {2, 2, 4, 2}, planes);
    return out;
}

TEST(PatchedYuvFrame, PatchesBlendWithTheirAlphaInI420AndNv12Alike)
{
    struct Case {
        const char* name;
        uint8_t rgba[4];
        int y, u, v; // inside the patch
    } cases[] = {
        {"transparent leaves the picture", {0, 0, 0, 0}, 126, 100, 160},
        {"opaque white", {255, 255, 255, 255}, 235, 128, 128},
        {"opaque red", {255, 0, 0, 255}, 82, 90, 240},
        {"half black", {0, 0, 0, 128}, 71, 114, 144},
    };
    for (const Case& c : cases) {
        for (bool nv12 : {false, true}) {
            const Laid out = lay(c.rgba, nv12);
            const int u = nv12 ? out.uv[kW + 2] : out.uv[kW / 2 + 1];
            const int v = nv12 ? out.uv[kW + 3] : out.uv[kW * kH / 4 + kW / 2 + 1];
            EXPECT_NEAR(out.y[2 * kW + 3], c.y, 1) << c.name << (nv12 ? " NV12" : " I420");
            EXPECT_NEAR(u, c.u, 1) << c.name << (nv12 ? " NV12" : " I420");
            EXPECT_NEAR(v, c.v, 1) << c.name << (nv12 ? " NV12" : " I420");
            EXPECT_EQ(out.y[2 * kW + 1], 126) << c.name << ": left of the patch is untouched";
            EXPECT_EQ(out.y[1 * kW + 3], 126) << c.name << ": above the patch is untouched";
        }
    }
}

// Over any plane values (outside RGB too: below black, or a green whose red would be
// negative) and any premultiplied pixel, a laid value is the blend done in RGB on the
// colour the planes show, clamped into 0..255, to within one step: luma per pixel (a
// clear pixel in a block with drawn ones becomes the colour it shows), chroma the mean
// of the block's four blended pixels; a wholly clear block is left as it is.
TEST(PatchedYuvFrame, LaidValuesAreTheBlendOverTheShownColour)
{
    auto shown = [](int y, int u, int v) {
        const double l = (y - 16) * 255.0 / 219, pb = (u - 128) * 255.0 / 224, pr = (v - 128) * 255.0 / 224;
        const double rgb[3] = {l + 1.402 * pr, l - 0.344136 * pb - 0.714136 * pr, l + 1.772 * pb};
        std::array<double, 3> out{};
        for (int c = 0; c < 3; ++c)
            out[c] = std::clamp(rgb[c], 0.0, 255.0);
        return out;
    };
    auto clampByte = [](double v) { return int(std::clamp(std::lround(v), 0L, 255L)); };
    std::mt19937 bits(11);
    constexpr int W = 64, H = 64;
    for (int round = 0; round < 20; ++round) {
        std::vector<uint8_t> y(W * H), u(W * H / 4), v(W * H / 4), patch(W * H * 4);
        for (auto* plane : {&y, &u, &v})
            for (uint8_t& b : *plane)
                b = uint8_t(bits());
        for (size_t i = 0; i < patch.size(); i += 4) {
            // Mostly partial alpha, some opaque and some clear pixels.
            const int pick = int(bits() % 8);
            const int a = pick == 0 ? 255 : pick == 1 ? 0 : int(bits() % 256);
            for (int c = 0; c < 3; ++c)
                patch[i + c] = uint8_t(a == 0 ? 0 : bits() % (a + 1));
            patch[i + 3] = uint8_t(a);
        }
        const std::vector<uint8_t> y0 = y, u0 = u, v0 = v;
        tarnwick::layPatchOver(patch.data(), {0, 0, W, H}, {y.data(), u.data(), v.data(), W, W / 2, 1});
        auto pixelAt = [&](int x, int row) { return &patch[(size_t(H - 1 - row) * W + x) * 4]; }; // rows bottom first
        auto blended = [&](int x, int row) {
            const uint8_t* p = pixelAt(x, row);
            const int block = (row / 2) * (W / 2) + x / 2;
            const auto under = shown(y0[row * W + x], u0[block], v0[block]);
            std::array<double, 3> out{};
            for (int c = 0; c < 3; ++c)
                out[c] = p[c] + (255 - p[3]) / 255.0 * under[c];
            return out;
        };
        auto clear = [&](int x, int row) { const uint8_t* p = pixelAt(x, row); return !p[0] && !p[1] && !p[2] && !p[3]; };
        for (int row = 0; row < H; row += 2)
            for (int x = 0; x < W; x += 2) {
                const int block = (row / 2) * (W / 2) + x / 2;
                const std::pair<int, int> four[4] = {{x, row}, {x + 1, row}, {x, row + 1}, {x + 1, row + 1}};
                if (std::all_of(four, four + 4, [&](auto q) { return clear(q.first, q.second); })) {
                    ASSERT_EQ(y[row * W + x], y0[row * W + x]) << "a clear block is left alone";
                    ASSERT_EQ(u[block], u0[block]) << "a clear block is left alone";
                    continue;
                }
                double su = 0, sv = 0;
                for (auto [qx, qr] : four) {
                    const auto c = blended(qx, qr);
                    const int want = clampByte(16 + (66 * c[0] + 129 * c[1] + 25 * c[2]) / 256);
                    ASSERT_NEAR(y[qr * W + qx], want, 1) << "luma at " << qx << "," << qr << " alpha " << int(pixelAt(qx, qr)[3]);
                    su += -38 * c[0] - 74 * c[1] + 112 * c[2];
                    sv += 112 * c[0] - 94 * c[1] - 18 * c[2];
                }
                ASSERT_NEAR(u[block], clampByte(128 + su / 1024), 1) << "U at block " << block;
                ASSERT_NEAR(v[block], clampByte(128 + sv / 1024), 1) << "V at block " << block;
            }
    }
}

TEST(PatchedYuvFrame, FramesWhosePatchesLeaveThePictureAreRefused)
{
    const CanvasRect bad[] = {{6, 0, 4, 2}, {1, 0, 2, 2}, {0, 0, 0, 2}, {0, -2, 2, 2}};
    std::vector<uint8_t> y(kW * kH), u(kW * kH / 4), v(kW * kH / 4);
    const YuvPlanes planes{y.data(), u.data(), v.data(), kW, kW / 2, 1};
    for (const CanvasRect& r : bad) {
        const std::vector<CanvasRect> patches = {r};
        std::vector<uint8_t> frame(PatchedYuvFrame::bytes(kW, kH, {{0, 0, 2, 2}}) + 64);
        PatchedYuvFrame::writeHeader(frame.data(), kW, kH, PatchedYuvFrame::Planes::None, patches);
        EXPECT_FALSE(PatchedYuvFrame::compose(frame.data(), kW, kH, planes)) << r.x << "," << r.y << " " << r.w << "x" << r.h;
    }
    // No picture and no patch: black.
    std::vector<uint8_t> frame(PatchedYuvFrame::bytes(kW, kH, {}));
    PatchedYuvFrame::writeHeader(frame.data(), kW, kH, PatchedYuvFrame::Planes::None, {});
    ASSERT_TRUE(PatchedYuvFrame::compose(frame.data(), kW, kH, planes));
    EXPECT_EQ(y[5], 16);
    EXPECT_EQ(u[3], 128);
}


// The encoder builds a picture in the pipeline's own buffer: in place, each kind of planes
// gives what composing into planes elsewhere gives, patches of whole eights and a rest.
TEST(PatchedYuvFrame, ComposedInPlaceAsIntoPlanesOfItsOwn)
{
    constexpr int W = 32, H = 8;
    using Planes = PatchedYuvFrame::Planes;
    std::mt19937 rng(3);
    for (const Planes kind : {Planes::Bt601, Planes::Bt709, Planes::None}) {
        const std::vector<CanvasRect> patches = {{2, 2, 20, 4}, {24, 0, 8, 8}};
        std::vector<uint8_t> frame(PatchedYuvFrame::bytes(W, H, patches));
        for (size_t i = 0; i < size_t(W) * H * 3 / 2; ++i)
            frame[i] = static_cast<uint8_t>(rng());
        uint8_t* pixels = PatchedYuvFrame::writeHeader(frame.data(), W, H, kind, patches);
        for (uint8_t* p = pixels; p < frame.data() + frame.size(); p += 4) {
            p[3] = static_cast<uint8_t>(rng() % 3 == 0 ? 0 : rng());
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<uint8_t>(p[3] ? rng() % (p[3] + 1) : 0);
        }
        std::vector<uint8_t> y(W * H), u(W * H / 4), v(W * H / 4);
        ASSERT_TRUE(PatchedYuvFrame::compose(frame.data(), W, H, {y.data(), u.data(), v.data(), W, W / 2, 1}));
        const YuvPlanes in = PatchedYuvFrame::packedPlanes(frame.data(), W, H);
        ASSERT_TRUE(PatchedYuvFrame::compose(frame.data(), W, H, in));
        for (int r = 0; r < H; ++r)
            for (int x = 0; x < W; ++x)
                ASSERT_EQ(in.y[r * in.yStride + x], y[r * W + x]) << int(kind) << " Y at " << x << "," << r;
        for (int r = 0; r < H / 2; ++r)
            for (int x = 0; x < W / 2; ++x) {
                ASSERT_EQ(in.u[r * in.uvStride + x], u[r * W / 2 + x]) << int(kind) << " U at " << x << "," << r;
                ASSERT_EQ(in.v[r * in.uvStride + x], v[r * W / 2 + x]) << int(kind) << " V at " << x << "," << r;
            }
    }
}

} // namespace
