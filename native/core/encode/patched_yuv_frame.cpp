#include "core/encode/patched_yuv_frame.h"

#include <algorithm>
#include <cstring>

#include "core/encode/rgba_to_yuv420.h"

namespace tarnwick {

namespace {

inline uint8_t clampByte(int v)
{
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

// BT.601 limited range back to RGB, weights scaled by 2^16.
constexpr int kFromY = 76309, kRFromV = 104597, kGFromU = 25675, kGFromV = 53279, kBFromU = 132201;

// The four pixels of a 2x2 block side by side, one lane each (the compiler's vectors).
typedef int32_t Lanes __attribute__((vector_size(16)));
typedef uint32_t ULanes __attribute__((vector_size(16)));

inline Lanes clampLanes(Lanes v, int32_t hi)
{
    v &= ~(v >> 31); // negatives to 0
    const Lanes over = v > hi;
    return (v & ~over) | (Lanes{hi, hi, hi, hi} & over);
}

// A layer blends with the colour the picture shows, and the planes of a decoded clip can
// hold colours outside RGB (a saturated green or cyan whose red comes out below zero):
// blended straight on the planes, that negative red would eat into the layer's own. So
// the pixels under a layer go back to RGB, clamped as a display clamps them, in 1/256
// steps, and the layer's premultiplied colour is laid over that: its colour plus
// (1 - alpha) of the picture's (x / 255 as (x * 257 + 2^15) >> 16, within a step of
// 1/256 over these ranges, in 32 bits unsigned). An opaque pixel keeps none of the picture.
struct BlockBlend {
    Lanes r, g, b; // the four blended pixels, in 1/256 steps

    BlockBlend(const uint8_t* const p[4], const uint8_t* const luma[4], uint8_t u, uint8_t v)
    {
        const int32_t shareR = kRFromV * (v - 128) + 128, shareG = -kGFromU * (u - 128) - kGFromV * (v - 128) + 128,
                      shareB = kBFromU * (u - 128) + 128;
        const Lanes l = Lanes{*luma[0], *luma[1], *luma[2], *luma[3]} * kFromY - 16 * kFromY;
        const ULanes keep = (ULanes{255u - p[0][3], 255u - p[1][3], 255u - p[2][3], 255u - p[3][3]}) * 257u;
        auto channel = [&](int c, int32_t share) {
            const ULanes under = reinterpret_cast<ULanes>(clampLanes((l + share) >> 8, 255 * 256));
            const Lanes own = Lanes{p[0][c], p[1][c], p[2][c], p[3][c]} * 256;
            return own + reinterpret_cast<Lanes>((keep * under + 32768u) >> 16);
        };
        r = channel(0, shareR);
        g = channel(1, shareG);
        b = channel(2, shareB);
    }
    // Y of each pixel: 16 + L, L the BT.601 luma weights scaled by 256; exactly
    // rgbaToYuv420's value for an opaque pixel.
    Lanes luma() const { return clampLanes(((r * 66 + g * 129 + b * 25 + 32768) >> 16) + 16, 255); }
    // Chroma of the block: the mean of the four pixels' (weights scaled by 1024).
    static uint8_t chroma(Lanes weighted)
    {
        const int32_t sum = weighted[0] + weighted[1] + weighted[2] + weighted[3];
        return clampByte(128 + ((sum + (1 << 17)) >> 18));
    }
    uint8_t u() const { return chroma(r * -38 + g * -74 + b * 112); }
    uint8_t v() const { return chroma(r * 112 + g * -94 + b * -18); }
};

inline bool clearPixel(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v == 0;
}

struct Header {
    PatchedYuvFrame::Planes planes;
    uint32_t count;
};

size_t planeBytes(int32_t width, int32_t height)
{
    return static_cast<size_t>(width) * height * 3 / 2;
}

void copyPacked(const uint8_t* packed, int32_t width, int32_t height, const YuvPlanes& out)
{
    for (int32_t r = 0; r < height; ++r)
        std::memcpy(out.y + out.yStride * r, packed + static_cast<size_t>(width) * r, width);
    const uint8_t* chroma = packed + static_cast<size_t>(width) * height;
    for (int32_t r = 0; r < height / 2; ++r) {
        const uint8_t* u = chroma + static_cast<size_t>(width) * r;
        const uint8_t* v = u + width / 2;
        uint8_t* ur = out.u + out.uvStride * r;
        uint8_t* vr = out.v + out.uvStride * r;
        if (out.uvStep == 1) {
            std::memcpy(ur, u, width / 2);
            std::memcpy(vr, v, width / 2);
        } else {
            for (int32_t x = 0; x < width / 2; ++x) {
                ur[x * out.uvStep] = u[x];
                vr[x * out.uvStep] = v[x];
            }
        }
    }
}

constexpr int scaled16(double v)
{
    return static_cast<int>(v * 65536 + (v < 0 ? -0.5 : 0.5));
}

// BT.709 to BT.601, both limited range, straight on the 8-bit planes (through RGB the
// two matrices make one): Y gains some of its block's chroma, chroma mixes a little.
// Weights scaled by 2^16.
struct Bt709To601 {
    static constexpr double kr709 = 0.2126, kb709 = 0.0722, kr601 = 0.299, kb601 = 0.114;
    // RGB from 709 chroma (Pb, Pr in -0.5..0.5): R = Y + rv Pr, G = Y - gu Pb - gv Pr, B = Y + bu Pb.
    static constexpr double rv = 2 * (1 - kr709), bu = 2 * (1 - kb709);
    static constexpr double gu = bu * kb709 / (1 - kr709 - kb709), gv = rv * kr709 / (1 - kr709 - kb709);
    // 601 luma of that RGB minus Y.
    static constexpr double yu = -(1 - kr601 - kb601) * gu + kb601 * bu;
    static constexpr double yv = kr601 * rv - (1 - kr601 - kb601) * gv;
    // Luma counts 219 steps to chroma's 224.
    static constexpr int yFromU = scaled16(yu * 219 / 224), yFromV = scaled16(yv * 219 / 224);
    static constexpr int uFromU = scaled16((bu - yu) / (2 * (1 - kb601))), uFromV = scaled16(-yv / (2 * (1 - kb601)));
    static constexpr int vFromU = scaled16(-yu / (2 * (1 - kr601))), vFromV = scaled16((rv - yv) / (2 * (1 - kr601)));
};

void copyPacked709(const uint8_t* packed, int32_t width, int32_t height, const YuvPlanes& out)
{
    using M = Bt709To601;
    const uint8_t* chroma = packed + static_cast<size_t>(width) * height;
    for (int32_t r = 0; r < height / 2; ++r) {
        const uint8_t* u = chroma + static_cast<size_t>(width) * r;
        const uint8_t* v = u + width / 2;
        const uint8_t* ya = packed + static_cast<size_t>(width) * 2 * r;
        const uint8_t* yb = ya + width;
        uint8_t* oa = out.y + out.yStride * 2 * r;
        uint8_t* ob = oa + out.yStride;
        uint8_t* ur = out.u + out.uvStride * r;
        uint8_t* vr = out.v + out.uvStride * r;
        for (int32_t x = 0; x < width / 2; ++x) {
            const int du = u[x] - 128, dv = v[x] - 128;
            const int dy = (M::yFromU * du + M::yFromV * dv + 32768) >> 16;
            for (int32_t k = 2 * x; k < 2 * x + 2; ++k) {
                oa[k] = clampByte(ya[k] + dy);
                ob[k] = clampByte(yb[k] + dy);
            }
            ur[x * out.uvStep] = clampByte(128 + ((M::uFromU * du + M::uFromV * dv + 32768) >> 16));
            vr[x * out.uvStep] = clampByte(128 + ((M::vFromU * du + M::vFromV * dv + 32768) >> 16));
        }
    }
}

void fillBlack(int32_t width, int32_t height, const YuvPlanes& out)
{
    for (int32_t r = 0; r < height; ++r)
        std::memset(out.y + out.yStride * r, 16, width);
    for (int32_t r = 0; r < height / 2; ++r)
        for (int32_t x = 0; x < width / 2; ++x)
            out.u[out.uvStride * r + x * out.uvStep] = out.v[out.uvStride * r + x * out.uvStep] = 128;
}

} // namespace

void layPatchOver(const uint8_t* patch, const CanvasRect& at, const YuvPlanes& planes)
{
    const ptrdiff_t stride = static_cast<ptrdiff_t>(at.w) * 4;
    for (int32_t row = 0; row + 1 < at.h; row += 2) {
        // Canvas rows at.y + row and the one below it; the patch holds them bottom first.
        const uint8_t* a = patch + stride * (at.h - 1 - row);
        const uint8_t* b = a - stride;
        uint8_t* ya = planes.y + planes.yStride * (at.y + row) + at.x;
        uint8_t* yb = ya + planes.yStride;
        const ptrdiff_t c0 = planes.uvStride * ((at.y + row) / 2) + static_cast<ptrdiff_t>(at.x / 2) * planes.uvStep;
        uint8_t* u = planes.u + c0;
        uint8_t* v = planes.v + c0;
        for (int32_t x = 0; x + 1 < at.w; x += 2) {
            const uint8_t* p[4] = {a + 4 * x, a + 4 * x + 4, b + 4 * x, b + 4 * x + 4};
            if (clearPixel(p[0]) && clearPixel(p[1]) && clearPixel(p[2]) && clearPixel(p[3]))
                continue;
            const ptrdiff_t c = static_cast<ptrdiff_t>(x / 2) * planes.uvStep;
            // A clear pixel too: its block's chroma comes from the colours shown, so its
            // luma must be of the colour it shows.
            uint8_t* luma[4] = {ya + x, ya + x + 1, yb + x, yb + x + 1};
            const BlockBlend blend(p, luma, u[c], v[c]);
            const Lanes y = blend.luma();
            for (int k = 0; k < 4; ++k)
                *luma[k] = static_cast<uint8_t>(y[k]);
            u[c] = blend.u();
            v[c] = blend.v();
        }
    }
}

size_t PatchedYuvFrame::bytes(int32_t width, int32_t height, const std::vector<CanvasRect>& patches)
{
    size_t n = planeBytes(width, height) + sizeof(Header) + patches.size() * sizeof(CanvasRect);
    for (const CanvasRect& r : patches)
        n += static_cast<size_t>(r.w) * r.h * 4;
    return n;
}

uint8_t* PatchedYuvFrame::writeHeader(uint8_t* frame, int32_t width, int32_t height, Planes planes,
                                      const std::vector<CanvasRect>& patches)
{
    uint8_t* at = frame + planeBytes(width, height);
    const Header h{planes, static_cast<uint32_t>(patches.size())};
    std::memcpy(at, &h, sizeof h);
    at += sizeof h;
    if (!patches.empty())
        std::memcpy(at, patches.data(), patches.size() * sizeof(CanvasRect));
    return at + patches.size() * sizeof(CanvasRect);
}

bool PatchedYuvFrame::compose(const uint8_t* frame, int32_t width, int32_t height, const YuvPlanes& planes)
{
    const uint8_t* at = frame + planeBytes(width, height);
    Header h;
    std::memcpy(&h, at, sizeof h);
    at += sizeof h;
    std::vector<CanvasRect> patches(h.count);
    if (h.count > 0)
        std::memcpy(patches.data(), at, h.count * sizeof(CanvasRect));
    at += h.count * sizeof(CanvasRect);
    for (const CanvasRect& r : patches)
        if (r.empty() || r.x < 0 || r.y < 0 || (r.x | r.y | r.w | r.h) & 1 || r.x + r.w > width
            || r.y + r.h > height)
            return false;
    if (h.planes != Planes::None && h.planes != Planes::Bt601 && h.planes != Planes::Bt709)
        return false;
    const bool opaqueWhole = h.planes == Planes::None && patches.size() == 1
                             && patches[0] == CanvasRect{0, 0, width, height};
    if (opaqueWhole && planes.uvStep == 1) {
        // A whole canvas drawn without a picture under it: the plain conversion.
        const ptrdiff_t stride = static_cast<ptrdiff_t>(width) * 4;
        rgbaToYuv420(at + stride * (height - 1), -stride, width, height, planes.y, planes.yStride,
                     planes.u, planes.v, planes.uvStride);
        return true;
    }
    if (h.planes == Planes::Bt601)
        copyPacked(frame, width, height, planes);
    else if (h.planes == Planes::Bt709)
        copyPacked709(frame, width, height, planes);
    else
        fillBlack(width, height, planes);
    for (const CanvasRect& r : patches) {
        layPatchOver(at, r, planes);
        at += static_cast<size_t>(r.w) * r.h * 4;
    }
    return true;
}

} // namespace tarnwick
