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

// Four blocks side by side (eight columns of two rows): the same arithmetic as BlockBlend,
// eight pixels of a row in the lanes of one vector.
typedef int32_t Lanes8 __attribute__((vector_size(32)));
typedef uint32_t ULanes8 __attribute__((vector_size(32)));
typedef uint8_t Bytes8 __attribute__((vector_size(8)));
typedef int32_t Lanes4 __attribute__((vector_size(16)));
typedef uint8_t Bytes4 __attribute__((vector_size(4)));
typedef uint8_t Bytes32 __attribute__((vector_size(32)));
typedef uint8_t Bytes16 __attribute__((vector_size(16)));

struct alignas(32) RowOfEight {
    Lanes8 r, g, b;
};

// (Vectors pass by reference: wider than the default target's registers, by value they
// would change the calling convention between the two builds of layEightColumns.)
__attribute__((always_inline)) inline void clampLanes8(Lanes8& v, int32_t hi)
{
    v &= ~(v >> 31);
    const Lanes8 over = v > hi;
    v = (v & ~over) | (Lanes8{hi, hi, hi, hi, hi, hi, hi, hi} & over);
}

// One row of eight pixels blended: p the patch's pixels (RGBA, one per lane), luma the
// row's Y, shares the chroma terms of each pixel's block.
__attribute__((always_inline)) inline void blendRow8(const ULanes8& p, const Lanes8& luma, const RowOfEight& shares,
                                                      RowOfEight& out)
{
    const Lanes8 l = luma * kFromY - 16 * kFromY;
    const ULanes8 keep = (255u - (p >> 24)) * 257u;
    auto channel = [&](int shift, const Lanes8& share, Lanes8& into) {
        Lanes8 under = (l + share) >> 8;
        clampLanes8(under, 255 * 256);
        const Lanes8 own = reinterpret_cast<Lanes8>(((p >> shift) & 0xFFu) << 8);
        into = own + reinterpret_cast<Lanes8>((keep * reinterpret_cast<ULanes8>(under) + 32768u) >> 16);
    };
    channel(0, shares.r, out.r);
    channel(8, shares.g, out.g);
    channel(16, shares.b, out.b);
}

__attribute__((always_inline)) inline void lumaOf(const RowOfEight& c, Lanes8& y)
{
    y = ((c.r * 66 + c.g * 129 + c.b * 25 + 32768) >> 16) + 16;
    clampLanes8(y, 255);
}

// The sums of each block's four weighted pixels, as chroma bytes.
__attribute__((always_inline)) inline Lanes4 blockChroma(const Lanes8& top, const Lanes8& bottom)
{
    const Lanes8 rows = top + bottom;
    const Lanes4 even = __builtin_shufflevector(rows, rows, 0, 2, 4, 6);
    const Lanes4 odd = __builtin_shufflevector(rows, rows, 1, 3, 5, 7);
    Lanes4 c = 128 + ((even + odd + (1 << 17)) >> 18);
    c &= ~(c >> 31);
    const Lanes4 over = c > 255;
    return (c & ~over) | (Lanes4{255, 255, 255, 255} & over);
}

// Eight columns of a row pair from x on (canvas rows a over b; their patch rows pa, pb).
// A block whose four pixels are all clear keeps its planes as they are.
__attribute__((always_inline)) inline void layEightColumns(const uint8_t* pa, const uint8_t* pb, uint8_t* ya, uint8_t* yb,
                                                            uint8_t* u, uint8_t* v, ptrdiff_t uvStep)
{
    ULanes8 top, bottom;
    std::memcpy(&top, pa, 32);
    std::memcpy(&bottom, pb, 32);
    const Lanes8 clear = reinterpret_cast<Lanes8>(top == 0u) & reinterpret_cast<Lanes8>(bottom == 0u);
    const Lanes8 clearBlock = clear & __builtin_shufflevector(clear, clear, 1, 0, 3, 2, 5, 4, 7, 6);
    if (clearBlock[0] & clearBlock[2] & clearBlock[4] & clearBlock[6])
        return;
    Lanes4 oldU, oldV;
    if (uvStep == 1) {
        Bytes4 bu, bv;
        std::memcpy(&bu, u, 4);
        std::memcpy(&bv, v, 4);
        oldU = __builtin_convertvector(bu, Lanes4);
        oldV = __builtin_convertvector(bv, Lanes4);
    } else {
        oldU = Lanes4{u[0], u[uvStep], u[2 * uvStep], u[3 * uvStep]};
        oldV = Lanes4{v[0], v[uvStep], v[2 * uvStep], v[3 * uvStep]};
    }
    const Lanes4 u4 = oldU - 128, v4 = oldV - 128;
    const Lanes4 r4 = kRFromV * v4 + 128, g4 = -kGFromU * u4 - kGFromV * v4 + 128, b4 = kBFromU * u4 + 128;
    const RowOfEight shares{__builtin_shufflevector(r4, r4, 0, 0, 1, 1, 2, 2, 3, 3),
                            __builtin_shufflevector(g4, g4, 0, 0, 1, 1, 2, 2, 3, 3),
                            __builtin_shufflevector(b4, b4, 0, 0, 1, 1, 2, 2, 3, 3)};
    Bytes8 la, lb;
    std::memcpy(&la, ya, 8);
    std::memcpy(&lb, yb, 8);
    const Lanes8 lumaA = __builtin_convertvector(la, Lanes8), lumaB = __builtin_convertvector(lb, Lanes8);
    RowOfEight a, b;
    blendRow8(top, lumaA, shares, a);
    blendRow8(bottom, lumaB, shares, b);
    Lanes8 outA, outB;
    lumaOf(a, outA);
    lumaOf(b, outB);
    outA = (outA & ~clearBlock) | (lumaA & clearBlock);
    outB = (outB & ~clearBlock) | (lumaB & clearBlock);
    // Every lane is 0..255 by now: its low byte is the value.
    const Bytes32 bytesA = reinterpret_cast<Bytes32>(outA), bytesB = reinterpret_cast<Bytes32>(outB);
    la = __builtin_shufflevector(bytesA, bytesA, 0, 4, 8, 12, 16, 20, 24, 28);
    lb = __builtin_shufflevector(bytesB, bytesB, 0, 4, 8, 12, 16, 20, 24, 28);
    std::memcpy(ya, &la, 8);
    std::memcpy(yb, &lb, 8);
    const Lanes4 clear4 = __builtin_shufflevector(clearBlock, clearBlock, 0, 2, 4, 6);
    Lanes4 newU = blockChroma(a.r * -38 + a.g * -74 + a.b * 112, b.r * -38 + b.g * -74 + b.b * 112);
    Lanes4 newV = blockChroma(a.r * 112 + a.g * -94 + a.b * -18, b.r * 112 + b.g * -94 + b.b * -18);
    newU = (newU & ~clear4) | (oldU & clear4);
    newV = (newV & ~clear4) | (oldV & clear4);
    if (uvStep == 1) {
        const Bytes16 bu = reinterpret_cast<Bytes16>(newU), bv = reinterpret_cast<Bytes16>(newV);
        const Bytes4 ou = __builtin_shufflevector(bu, bu, 0, 4, 8, 12), ov = __builtin_shufflevector(bv, bv, 0, 4, 8, 12);
        std::memcpy(u, &ou, 4);
        std::memcpy(v, &ov, 4);
    } else {
        for (int j = 0; j < 4; ++j) {
            u[j * uvStep] = static_cast<uint8_t>(newU[j]);
            v[j * uvStep] = static_cast<uint8_t>(newV[j]);
        }
    }
}

// The columns of a row pair in whole steps of eight; returns how many it laid. Built for
// AVX2 too, which holds a vector of eight in one register.
__attribute__((target_clones("avx2", "default"))) int32_t layRowPairInEights(const uint8_t* pa, const uint8_t* pb,
                                                                            uint8_t* ya, uint8_t* yb, uint8_t* u,
                                                                            uint8_t* v, ptrdiff_t uvStep, int32_t width)
{
    int32_t x = 0;
    for (; x + 8 <= width; x += 8)
        layEightColumns(pa + 4 * x, pb + 4 * x, ya + x, yb + x, u + (x / 2) * uvStep, v + (x / 2) * uvStep, uvStep);
    return x;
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
        for (int32_t x = layRowPairInEights(a, b, ya, yb, u, v, planes.uvStep, at.w); x + 1 < at.w; x += 2) {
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

YuvPlanes PatchedYuvFrame::packedPlanes(uint8_t* frame, int32_t width, int32_t height)
{
    uint8_t* chroma = frame + static_cast<size_t>(width) * height;
    return {frame, chroma, chroma + width / 2, width, width, 1};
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
    if (h.planes == Planes::Bt601) {
        if (planes.y != frame) // in place, they are there already
            copyPacked(frame, width, height, planes);
    } else if (h.planes == Planes::Bt709)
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
