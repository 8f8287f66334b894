// Patches laid over 4:2:0 planes: the blend's levels, I420 and NV12 alike, and headers
// that do not fit the picture refused.
#include "core/encode/patched_yuv_frame.h"

#include <gtest/gtest.h>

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

} // namespace
