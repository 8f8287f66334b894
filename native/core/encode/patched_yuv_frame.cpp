#include "core/encode/patched_yuv_frame.h"

#include <algorithm>
#include <cstring>

#include "core/encode/rgba_to_yuv420.h"

namespace tarnwick {

namespace {

// n / D rounded half up (for negative n too: the rounding of rgbaToYuv420's arithmetic
// shifts), for n >= -bias * D, as one multiplication by a fixed-point reciprocal of
// 2^shift / D: exact over the ranges the blends below produce (the reciprocal's error
// times the largest n stays under 1 / D).
template <int64_t D, int64_t bias, int shift>
inline int divRoundBy(int64_t n)
{
    constexpr uint64_t reciprocal = ((uint64_t{1} << shift) + D - 1) / D;
    const uint64_t q = static_cast<uint64_t>(n + bias * D + D / 2);
    return static_cast<int>((q * reciprocal) >> shift) - static_cast<int>(bias);
}

inline uint8_t clampByte(int v)
{
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

// Y of a premultiplied pixel over a plane value: 16 + L(P) + (1 - a) * (y - 16), with
// L the BT.601 luma weights scaled by 256 and (1 - a) = (255 - a) / 255.
inline uint8_t lumaOver(const uint8_t* p, uint8_t y)
{
    const int l = 66 * p[0] + 129 * p[1] + 25 * p[2];
    if (p[3] == 255) // opaque: the plane's value does not count
        return clampByte(16 + ((l + 128) >> 8));
    return clampByte(16 + divRoundBy<255 * 256, 16, 48>(l * 255 + (255 - p[3]) * (y - 16) * 256));
}

// Chroma of a 2x2 block: `sum` the block's chroma weights (scaled by 256, four pixels),
// `alpha` its summed alpha (0..1020), `c` the plane's value.
inline uint8_t chromaOver(int sum, int alpha, uint8_t c)
{
    if (alpha == 1020) // an opaque block
        return clampByte(128 + ((sum + 512) >> 10));
    return clampByte(128 + divRoundBy<1020 * 1024, 256, 52>(int64_t{sum} * 1020 + (1020 - alpha) * (c - 128) * 1024));
}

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
            ya[x] = lumaOver(p[0], ya[x]);
            ya[x + 1] = lumaOver(p[1], ya[x + 1]);
            yb[x] = lumaOver(p[2], yb[x]);
            yb[x + 1] = lumaOver(p[3], yb[x + 1]);
            int r = 0, g = 0, bl = 0, alpha = 0;
            for (const uint8_t* q : p) {
                r += q[0];
                g += q[1];
                bl += q[2];
                alpha += q[3];
            }
            const ptrdiff_t c = static_cast<ptrdiff_t>(x / 2) * planes.uvStep;
            u[c] = chromaOver(-38 * r - 74 * g + 112 * bl, alpha, u[c]);
            v[c] = chromaOver(112 * r - 94 * g - 18 * bl, alpha, v[c]);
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
