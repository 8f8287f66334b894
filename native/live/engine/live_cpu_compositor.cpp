/*
 * Composes pictures on the CPU with pixman into a shared 32-bit canvas of premultiplied pixels. A
 * frame starts with begin(), which picks a canvas no reader still holds and notes the background
 * colour; settle() writes that colour later, around opaque copies that already cover it. Draws go
 * to target_, which is the canvas or, between beginLayer() and endLayer() or endReflection(), a
 * transparent layer that is then warped onto the canvas. Placements stay in canvas coordinates in
 * both cases, because the target carries its origin. Pixman images here borrow the vectors'
 * memory, so an image and its buffer are replaced together.
 */
#include "live/engine/live_cpu_compositor.h"
#include "live/engine/window_placement.h"

#include <pixman.h>

#include <algorithm>
#include <utility>
#include <cmath>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace tarnwicklive {

namespace {

// RGBA bytes in memory order are one little-endian a8b8g8r8 word; every operation used
// here treats the three colour channels alike (the key reads the bytes itself), so the
// pictures are handed over as a8r8g8b8, the order pixman's fast paths cover best.
constexpr pixman_format_code_t kRgba = PIXMAN_a8r8g8b8;

// Scales the colour by alpha, as pixman's operators expect. Adding 127 before dividing rounds to
// nearest: colour 200 at alpha 128 gives (25600 + 127) / 255 = 100.
uint32_t premultiplied(uint32_t p)
{
    const uint32_t a = p >> 24;
    if (a == 255)
        return p;
    auto mul = [a](uint32_t c) { return (c * a + 127) / 255; };
    return (a << 24) | (mul((p >> 16) & 255) << 16) | (mul((p >> 8) & 255) << 8) | mul(p & 255);
}

// Owns one pixman reference and drops it at scope end, which covers the early returns in the
// drawing code. Copying is barred because two owners would release the same reference twice.
// Assigning `image` directly does not release an earlier one, so it is done while the pointer is
// still null.
struct ImageRef {
    pixman_image_t* image = nullptr;
    ImageRef() = default;
    explicit ImageRef(pixman_image_t* i) : image(i) {}
    ~ImageRef()
    {
        if (image)
            pixman_image_unref(image);
    }
    ImageRef(const ImageRef&) = delete;
    ImageRef& operator=(const ImageRef&) = delete;
};

// The image borrows the pixels without copying or freeing them: the buffer must outlive the image
// and must not be reallocated meanwhile. The stride is in bytes. The const_cast is there for
// pixman's signature, and a picture wrapped as a source is not written to.
pixman_image_t* wrap(const uint32_t* pixels, int32_t width, int32_t height)
{
    return pixman_image_create_bits(kRgba, width, height, const_cast<uint32_t*>(pixels), width * 4);
}

pixman_image_t* wrap(const std::vector<uint32_t>& pixels, int32_t width, int32_t height)
{
    return wrap(pixels.data(), width, height);
}

pixman_image_t* solidOf(uint32_t premultipliedPixel)
{
    // Multiplying by 257 widens 8 bits to 16 exactly: 0 stays 0 and 255 becomes 65535. The shifts
    // follow the a8r8g8b8 reading of kRgba, so a solid fill and a wrapped picture agree on the
    // channels.
    auto wide = [premultipliedPixel](int shift) { return uint16_t(((premultipliedPixel >> shift) & 255) * 257); };
    const pixman_color_t c{wide(16), wide(8), wide(0), wide(24)};
    return pixman_image_create_solid_fill(&c);
}

// The GPU's texture filtering: bilinear, edges clamped.
void sampleLikeTextures(pixman_image_t* image, pixman_repeat_t repeat = PIXMAN_REPEAT_PAD)
{
    pixman_image_set_filter(image, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_set_repeat(image, repeat);
}

// False, leaving the image as it was, for a map pixman's 16.16 numbers cannot hold (a
// degenerate box or quad, which covers nothing worth drawing).
bool setTransform(pixman_image_t* image, const pixman_f_transform& f)
{
    // The test is written as "not less than" so that NaN is refused too; a plain >= would let it
    // through.
    for (const auto& row : f.m)
        for (double v : row)
            if (!(std::fabs(v) < 16384.0))
                return false;
    pixman_transform_t t;
    if (!pixman_transform_from_pixman_f_transform(&t, &f))
        return false;
    pixman_image_set_transform(image, &t);
    return true;
}

// From target pixels (origin at canvas ox, oy) to source pixels of a picture sized
// sw x sh placed at `p`.
pixman_f_transform placementTransform(const LiveCpuPlacement& p, int32_t sw, int32_t sh, int32_t ox, int32_t oy)
{
    const double a = p.angleDeg * M_PI / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    const double cx = p.x + p.w / 2.0, cy = p.y + p.h / 2.0;
    // The tiny floor avoids dividing by zero for an empty box; the huge scale that results is then
    // normally refused by setTransform().
    const double kx = sw * p.du / std::max(p.w, 1e-9), ky = sh * p.dv / std::max(p.h, 1e-9);
    pixman_f_transform f;
    pixman_f_transform_init_identity(&f);
    f.m[0][0] = kx * c;
    f.m[0][1] = kx * s;
    // The target pixel is taken relative to the box centre, turned back by the angle, moved to the
    // box's corner and scaled to source pixels. For a 200 pixel wide picture shown whole in an
    // upright box at x = 50, w = 100 with ox = 0, kx is 2 and this term is 2 * (-100 + 50) = -100,
    // so target 50 reads source 0 and target 150 reads source 200.
    f.m[0][2] = sw * p.u + kx * (c * (ox - cx) + s * (oy - cy) + p.w / 2.0);
    f.m[1][0] = -ky * s;
    f.m[1][1] = ky * c;
    f.m[1][2] = sh * p.v + ky * (-s * (ox - cx) + c * (oy - cy) + p.h / 2.0);
    return f;
}

// Corners in the order top left, top right, bottom right, bottom left, which quadMask() and
// squareToQuad() rely on. This is the forward turn that placementTransform() undoes, so both must
// keep the same centre and angle sign.
std::array<LivePinPoint, 4> placementCorners(const LiveCpuPlacement& p)
{
    const double a = p.angleDeg * M_PI / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    const double cx = p.x + p.w / 2.0, cy = p.y + p.h / 2.0;
    const double ux[4] = {-p.w / 2, p.w / 2, p.w / 2, -p.w / 2}, uy[4] = {-p.h / 2, -p.h / 2, p.h / 2, p.h / 2};
    std::array<LivePinPoint, 4> out;
    for (int i = 0; i < 4; ++i)
        out[i] = {cx + ux[i] * c - uy[i] * s, cy + ux[i] * s + uy[i] * c};
    return out;
}

LiveCpuRect intersect(const LiveCpuRect& a, const LiveCpuRect& b)
{
    const int32_t x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int32_t x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    // Rectangles that do not meet give size 0, not a negative one, so callers can test for <= 0
    // and sizes can be multiplied.
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// The quad's coverage of `rect` (canvas units) as an a8 picture of the rect's size.
pixman_image_t* quadMask(const std::array<LivePinPoint, 4>& q, const LiveCpuRect& rect, float alpha)
{
    // With no buffer given, pixman allocates the mask itself and clears it to zero, which the
    // adding of triangles below needs as its start.
    pixman_image_t* mask = pixman_image_create_bits(PIXMAN_a8, rect.width, rect.height, nullptr, 0);
    if (!mask)
        return nullptr;
    // Within the range of pixman's 16.16 numbers (only absurd quads reach the bound).
    auto fx = [](double v) { return pixman_double_to_fixed(std::isfinite(v) ? std::clamp(v, -30000.0, 30000.0) : 0.0); };
    pixman_triangle_t tris[2];
    // The two triangles share the diagonal from corner 0 to corner 2. Their partial coverages are
    // added, so pixels along that diagonal reach full coverage instead of showing a seam.
    const int order[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (int t = 0; t < 2; ++t) {
        pixman_point_fixed_t* pts[3] = {&tris[t].p1, &tris[t].p2, &tris[t].p3};
        for (int i = 0; i < 3; ++i) {
            const LivePinPoint& p = q[size_t(order[t][i])];
            pts[i]->x = fx(p.x - rect.x);
            pts[i]->y = fx(p.y - rect.y);
        }
    }
    pixman_add_triangles(mask, 0, 0, 2, tris);
    if (alpha < 1.0f) {
        const pixman_color_t level{0, 0, 0, uint16_t(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 65535.0f))};
        // IN multiplies what the mask already holds by the fill's alpha, so soft edges keep their
        // shape at a lower level.
        ImageRef solid(pixman_image_create_solid_fill(&level));
        pixman_image_composite32(PIXMAN_OP_IN, solid.image, nullptr, mask, 0, 0, 0, 0, 0, 0, rect.width,
                                 rect.height);
    }
    return mask;
}

LiveCpuRect quadBounds(const std::array<LivePinPoint, 4>& q)
{
    double x0 = q[0].x, x1 = q[0].x, y0 = q[0].y, y1 = q[0].y;
    for (const LivePinPoint& p : q) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    // Infinities and NaN have no integer value, so such bounds must be turned away before the
    // conversions below.
    if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) || !std::isfinite(y1))
        return {};
    // Rounding outward keeps partly covered edge pixels inside. The clamp to 1e8 keeps the
    // conversion defined, and the width, at most 2e8, still fits 32 bits.
    const auto lo = [](double v) { return int32_t(std::clamp(std::floor(v), -1e8, 1e8)); };
    const auto hi = [](double v) { return int32_t(std::clamp(std::ceil(v), -1e8, 1e8)); };
    return {lo(x0), lo(y0), hi(x1) - lo(x0), hi(y1) - lo(y0)};
}

// The matrix taking the unit square's corners to the quad's (TL, TR, BR, BL).
pixman_f_transform squareToQuad(const std::array<LivePinPoint, 4>& p)
{
    pixman_f_transform f;
    pixman_f_transform_init_identity(&f);
    const double sx = p[0].x - p[1].x + p[2].x - p[3].x, sy = p[0].y - p[1].y + p[2].y - p[3].y;
    double g = 0.0, h = 0.0;
    // For a parallelogram both sums are zero and the map stays affine, with g = h = 0. The
    // rectangle (0,0), (100,0), (100,50), (0,50) gives sx = 0 - 100 + 100 - 0 = 0, leaving plain
    // scales of 100 and 50. Other quads need the perspective terms, unless the denominator
    // vanishes, where dividing would give infinities.
    if (std::fabs(sx) > 1e-12 || std::fabs(sy) > 1e-12) {
        const double dx1 = p[1].x - p[2].x, dx2 = p[3].x - p[2].x, dy1 = p[1].y - p[2].y, dy2 = p[3].y - p[2].y;
        const double den = dx1 * dy2 - dx2 * dy1;
        if (std::fabs(den) > 1e-12) {
            g = (sx * dy2 - dx2 * sy) / den;
            h = (dx1 * sy - sx * dy1) / den;
        }
    }
    f.m[0][0] = p[1].x - p[0].x + g * p[1].x;
    f.m[0][1] = p[3].x - p[0].x + h * p[3].x;
    f.m[0][2] = p[0].x;
    f.m[1][0] = p[1].y - p[0].y + g * p[1].y;
    f.m[1][1] = p[3].y - p[0].y + h * p[3].y;
    f.m[1][2] = p[0].y;
    f.m[2][0] = g;
    f.m[2][1] = h;
    f.m[2][2] = 1.0;
    return f;
}

// The edges must differ, since their distance is the divisor; KeyMath ensures it with a band of at
// least 0.02. From 0.15 to 0.35, an input of 0.25 gives t = 0.5 and a result of 0.5.
float smoothstep(float e0, float e1, float x)
{
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// The GPU key on one straight-alpha colour (0..1): the key alpha, the colour despilled.
struct KeyMath {
    float cb = 0, cr = 0, inner = 0, band = 0, clipBlack = 0, clipWhite = 1;
    float k[3] = {0, 0, 0};
    float sel[3] = {0, 0, 0};
    float selCount = 1, gatedSpill = 0;

    explicit KeyMath(const LiveCpuKey& key)
    {
        k[0] = key.red;
        k[1] = key.green;
        k[2] = key.blue;
        // The key colour's two chroma coordinates. Brightness is left out, so lighter and darker
        // shades of the key's hue stay nearer to it than other hues do. alpha() and
        // prepareTables() repeat these weights, and all three places must agree.
        cb = -0.168736f * k[0] - 0.331264f * k[1] + 0.5f * k[2];
        cr = 0.5f * k[0] - 0.418688f * k[1] - 0.081312f * k[2];
        inner = key.threshold * 0.8f;
        band = std::max(key.softness * 0.7f, 0.02f);
        clipBlack = key.clipBlack;
        // Kept above clipBlack by at least 0.001, as their difference divides the alpha in alpha()
        // and prepareTables().
        clipWhite = std::max(key.clipWhite, key.clipBlack + 0.001f);
        const float kMax = std::max(k[0], std::max(k[1], k[2])), kMin = std::min(k[0], std::min(k[1], k[2]));
        // Marks the channel or channels that make up the key colour: (0, 1, 0) selects green
        // alone, (1, 1, 0) selects red and green. The tolerance lets nearly equal channels count
        // as tied.
        for (int i = 0; i < 3; ++i)
            sel[i] = k[i] >= kMax - 0.0001f ? 1.0f : 0.0f;
        selCount = std::max(sel[0] + sel[1] + sel[2], 1.0f);
        // A greyish key has no dominant hue to remove: with a channel spread up to 0.15 despilling
        // is off, and from 0.35 it has its full strength.
        gatedSpill = key.spill * smoothstep(0.15f, 0.35f, kMax - kMin);
    }
    // Per byte value of each channel, its share of the pixel's cb and cr.
    std::array<std::array<float, 256>, 3> cbOf{}, crOf{};
    bool fullKeepsFull = true; // an unkeyed pixel stays at full alpha through the clip

    // Must run before leavesOpaque(), which reads these tables and fullKeepsFull. alpha() and
    // despill() do without them.
    void prepareTables()
    {
        const float wcb[3] = {-0.168736f, -0.331264f, 0.5f}, wcr[3] = {0.5f, -0.418688f, -0.081312f};
        for (int c = 0; c < 3; ++c)
            for (int v = 0; v < 256; ++v) {
                cbOf[size_t(c)][size_t(v)] = wcb[c] * (float(v) / 255.0f);
                crOf[size_t(c)][size_t(v)] = wcr[c] * (float(v) / 255.0f);
            }
        // This is the clip in alpha() applied to an alpha of 1. It fails when clipWhite lies above
        // 1, where even pixels far from the key lose some alpha and the shortcut must not be
        // taken.
        fullKeepsFull = (1.0f - clipBlack) / (clipWhite - clipBlack) >= 1.0f;
    }
    // An opaque pixel the key leaves exactly as it is: far from the key colour, at full
    // alpha after the clip, and not despilled.
    bool leavesOpaque(uint32_t p) const
    {
        const size_t r = p & 255, g = (p >> 8) & 255, b = (p >> 16) & 255;
        const float dcb = cbOf[0][r] + cbOf[1][g] + cbOf[2][b] - cb;
        const float dcr = crOf[0][r] + crOf[1][g] + crOf[2][b] - cr;
        const float outer = inner + band;
        // Compares squared distances to avoid a root. Any doubt answers false, which costs time
        // but no accuracy, because the pixel then goes through the full calculation.
        if (!(dcb * dcb + dcr * dcr >= outer * outer) || !fullKeepsFull)
            return false;
        if (gatedSpill <= 0.0f)
            return true;
        // Byte values suffice here: the test compares two channel levels, and a common factor of
        // 255 does not change which is larger.
        const float c[3] = {float(r), float(g), float(b)};
        const float dom = (c[0] * sel[0] + c[1] * sel[1] + c[2] * sel[2]) / selCount;
        const float other = std::max((1 - sel[0]) * c[0], std::max((1 - sel[1]) * c[1], (1 - sel[2]) * c[2]));
        return dom <= other;
    }
    float alpha(const float c[3]) const
    {
        // The squared chroma distance decides the alpha: 0 inside `inner`, 1 beyond `outer`, a
        // smooth step between. With threshold 0.4 and softness 0.1 the limits are 0.32 and 0.39,
        // so a distance of 0.355 gives 0.5. The clip then stretches it: clipBlack 0.2 and
        // clipWhite 1 turn 0.5 into 0.3 / 0.8 = 0.375.
        const float dcb = -0.168736f * c[0] - 0.331264f * c[1] + 0.5f * c[2] - cb;
        const float dcr = 0.5f * c[0] - 0.418688f * c[1] - 0.081312f * c[2] - cr;
        const float d2 = dcb * dcb + dcr * dcr;
        // Outside the soft band the step is flat: no root needed.
        const float outer = inner + band;
        const float a = d2 >= outer * outer ? 1.0f : d2 <= inner * inner && inner > 0.0f ? 0.0f
                                                                                        : smoothstep(inner, outer, std::sqrt(d2));
        return std::clamp((a - clipBlack) / (clipWhite - clipBlack), 0.0f, 1.0f);
    }
    // False when the colour is left as it is.
    bool despill(float c[3]) const
    {
        if (gatedSpill <= 0.0f)
            return false;
        const float dom = (c[0] * sel[0] + c[1] * sel[1] + c[2] * sel[2]) / selCount;
        const float other = std::max((1 - sel[0]) * c[0], std::max((1 - sel[1]) * c[1], (1 - sel[2]) * c[2]));
        // Pulls the key's channels down toward the strongest other channel. With a green key and
        // full spill, (0.2, 0.8, 0.3) has an excess of 0.8 - 0.3 = 0.5, so green drops to 0.3.
        // Where green does not dominate, the cut is zero.
        const float cut = std::max(dom - other, 0.0f) * gatedSpill;
        if (cut <= 0.0f)
            return false;
        for (int i = 0; i < 3; ++i)
            c[i] -= sel[i] * cut;
        return true;
    }
};

// Copies `count` pixels; true when every one has full alpha. One pass: the picture is
// read once.
bool copyNotingAlpha(const uint8_t* from, uint32_t* to, size_t count)
{
    size_t i = 0;
    // Pixels are ANDed together, so the alpha byte stays 255 only if all of them have it there.
    // With no pixels the start value stands and the answer is true.
    uint32_t all = 0xFF000000u;
#if defined(__SSE2__) || defined(_M_X64)
    __m128i acc = _mm_set1_epi32(-1);
    for (; i + 8 <= count; i += 8) {
        // Unaligned loads, because `from` is a byte pointer with no promised alignment; the memcpy
        // in the tail loop serves the same purpose.
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i * 4));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i * 4 + 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), a);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i + 4), b);
        acc = _mm_and_si128(acc, _mm_and_si128(a, b));
    }
    alignas(16) uint32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), acc);
    all &= lanes[0] & lanes[1] & lanes[2] & lanes[3];
#endif
    // Finishes the up to seven pixels the eight-at-a-time loop leaves, or does the whole copy
    // where SSE2 is absent.
    for (; i < count; ++i) {
        uint32_t p;
        std::memcpy(&p, from + i * 4, 4);
        to[i] = p;
        all &= p;
    }
    return (all & 0xFF000000u) == 0xFF000000u;
}

} // namespace

void LiveCpuPicture::assign(const uint8_t* rgba, int32_t w, int32_t h)
{
    // Negative sides count as zero. The product is taken in size_t, so a large picture does not
    // overflow 32 bits. `rgba` must hold four bytes for each of these pixels.
    const size_t count = size_t(std::max(w, 0)) * size_t(std::max(h, 0));
    lent = nullptr;
    lentKeep.reset();
    pixels.resize(count);
    width = w;
    height = h;
    // The stored form is premultiplied. Full alpha makes that a no-op, so the second pass over the
    // pixels is spent on translucent pictures alone.
    opaque = copyNotingAlpha(rgba, pixels.data(), count);
    if (!opaque)
        for (uint32_t& p : pixels)
            p = premultiplied(p);
}

// First half of a two-step write: the caller fills the returned buffer with straight-alpha RGBA,
// then calls writtenInPlace(). In between, `opaque` still describes the earlier picture and the
// pixels are not premultiplied, so the picture must not be drawn. The pointer holds until the
// pixel vector is resized or released.
uint8_t* LiveCpuPicture::writeInPlace(int32_t w, int32_t h)
{
    lent = nullptr;
    lentKeep.reset();
    pixels.resize(size_t(std::max(w, 0)) * size_t(std::max(h, 0)));
    width = w;
    height = h;
    return reinterpret_cast<uint8_t*>(pixels.data());
}

// Call once per fill: a second call on a translucent picture would multiply the colours by alpha
// again. `knownOpaque` skips the scan and is taken at its word, so a wrong true would leave
// translucent pixels unmultiplied and have them drawn as a plain copy.
void LiveCpuPicture::writtenInPlace(bool knownOpaque)
{
    opaque = knownOpaque || livePixelsOpaque(reinterpret_cast<const uint8_t*>(pixels.data()), pixels.size());
    if (!opaque)
        for (uint32_t& p : pixels)
            p = premultiplied(p);
}

void LiveCpuPicture::lend(const uint8_t* rgba, int32_t w, int32_t h, std::shared_ptr<const void> keep,
                          bool knownOpaque)
{
    const size_t count = size_t(std::max(w, 0)) * size_t(std::max(h, 0));
    // Borrowing needs an owner to keep the memory alive, an address that can be read as 32-bit
    // words, and full alpha. Translucent pixels would have to be premultiplied, and borrowed
    // memory is not written to, so they are copied instead.
    if (!keep || reinterpret_cast<uintptr_t>(rgba) % alignof(uint32_t) != 0 ||
        !(knownOpaque || livePixelsOpaque(rgba, count))) {
        assign(rgba, w, h);
        return;
    }
    // Swapping with an empty vector gives its memory back, where clear() would keep the capacity
    // allocated.
    std::vector<uint32_t>().swap(pixels);
    lent = reinterpret_cast<const uint32_t*>(rgba);
    lentKeep = std::move(keep);
    width = w;
    height = h;
    opaque = true;
}

void LiveCpuPicture::straightInto(std::vector<uint8_t>& rgba) const
{
    const size_t count = size_t(std::max(width, 0)) * size_t(std::max(height, 0));
    const uint32_t* from = data();
    rgba.resize(count * 4);
    if (opaque) {
        std::memcpy(rgba.data(), from, rgba.size());
        return;
    }
    // Undoes the premultiplying, with a / 2 added for rounding. Precision lost earlier does not
    // return: 200 at alpha 128 was stored as 100 and comes back as (25500 + 64) / 128 = 199. The
    // limit of 255 catches a colour above its alpha, and alpha 0 gives black instead of a division
    // by zero.
    for (size_t i = 0; i < count; ++i) {
        const uint32_t p = from[i];
        const uint32_t a = p >> 24;
        uint8_t* o = &rgba[i * 4];
        for (int c = 0; c < 3; ++c)
            o[c] = a ? uint8_t(std::min<uint32_t>(255, (((p >> (8 * c)) & 255) * 255 + a / 2) / a)) : 0;
        o[3] = uint8_t(a);
    }
}

LiveCpuCompositor::~LiveCpuCompositor()
{
    releaseImages();
}

// Releases the pixman wrappers, not the current canvas pixels, which canvas_ and any reader still
// share. The spares go too, because begin() calls this on a size change and they have the old
// size.
void LiveCpuCompositor::releaseImages()
{
    if (canvasImage_)
        pixman_image_unref(canvasImage_);
    if (layerImage_)
        pixman_image_unref(layerImage_);
    canvasImage_ = layerImage_ = nullptr;
    dropSpareCanvases();
}

void LiveCpuCompositor::dropSpareCanvases()
{
    for (Canvas& spare : spareCanvases_)
        if (spare.image)
            pixman_image_unref(spare.image);
    spareCanvases_.clear();
}

bool LiveCpuCompositor::takeFreeCanvas()
{
    // A count of one means that no reader holds the last frame, so it can be drawn over in place.
    if (canvas_.use_count() <= 1)
        return true;
    // The encoder's queue and the monitor hold a few pictures at most: more canvases than
    // that are let go (a reader still holding one keeps its pixels alive).
    constexpr size_t kSpareCanvases = 6;
    // Pixels and wrapper are parked as a pair, as the wrapper points into those pixels. Moving the
    // shared pointer does not move the pixels, so the wrapper stays valid.
    spareCanvases_.push_back({std::move(canvas_), canvasImage_});
    canvasImage_ = nullptr;
    // The loop stops before the last entry, the canvas parked just now, which was still held. A
    // reused spare contains an old frame, and the pending fill and the draws have to cover it.
    for (size_t i = 0; i + 1 < spareCanvases_.size(); ++i)
        if (spareCanvases_[i].pixels.use_count() <= 1) {
            canvas_ = std::move(spareCanvases_[i].pixels);
            canvasImage_ = spareCanvases_[i].image;
            spareCanvases_.erase(spareCanvases_.begin() + std::ptrdiff_t(i));
            return true;
        }
    if (spareCanvases_.size() > kSpareCanvases) {
        // The oldest spare goes first. Its wrapper must be released by hand before the erase,
        // since Canvas is left to hold a bare image pointer.
        pixman_image_unref(spareCanvases_.front().image);
        spareCanvases_.erase(spareCanvases_.begin());
    }
    canvas_ = std::make_shared<std::vector<uint32_t>>(size_t(width_) * size_t(height_), 0);
    canvasImage_ = wrap(*canvas_, width_, height_);
    return canvasImage_ != nullptr;
}

bool LiveCpuCompositor::begin(int32_t width, int32_t height, uint32_t argb, bool fill)
{
    if (width <= 0 || height <= 0)
        return false;
    // A new size, or a missing wrapper after a failure, rebuilds everything; otherwise the canvas
    // is reused or swapped for a free one.
    if (width != width_ || height != height_ || !canvasImage_) {
        releaseImages();
        canvas_ = std::make_shared<std::vector<uint32_t>>(size_t(width) * size_t(height), 0);
        width_ = width;
        height_ = height;
        canvasImage_ = wrap(*canvas_, width, height);
        if (!canvasImage_)
            return false;
    } else if (!takeFreeCanvas()) {
        return false;
    }
    // Reorders ARGB into the canvas's byte order: 0xFF102030 becomes 0xFF302010, which lies in
    // memory as 10 20 30 FF.
    const uint32_t a = argb >> 24, r = (argb >> 16) & 255, g = (argb >> 8) & 255, b = argb & 255;
    // The canvas keeps the colour as cleared; its alpha is what it was cleared with.
    fillPixel_ = (a << 24) | (b << 16) | (g << 8) | r;
    // The fill is put off until settle(), so areas that opaque copies cover are not written twice.
    // Without `fill`, the canvas keeps whatever it last held where nothing is drawn.
    fillPending_ = fill;
    copied_.clear();
    // Also leads drawing back to the canvas if the previous frame left a layer open.
    target_ = {canvasImage_, 0, 0, width, height};
    return true;
}

void LiveCpuCompositor::settle() const
{
    if (!fillPending_)
        return;
    // Cleared first, so the colour is laid down at most once per frame; a later call would paint
    // over what has been drawn since.
    fillPending_ = false;
    // Bands of rows between the copies' top and bottom edges; in each, the colour goes
    // into the gaps between the copies that span it.
    std::vector<int32_t> edges{0, height_};
    // A copy at y = 20 with height 50 on a canvas 100 high gives the edges 0, 20, 70 and 100. No
    // copy starts or ends inside a band, so one list of spans serves all its rows.
    for (const LiveCpuRect& c : copied_)
        edges.insert(edges.end(), {std::clamp(c.y, 0, height_), std::clamp(c.y + c.height, 0, height_)});
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    std::vector<std::pair<int32_t, int32_t>> spans;
    for (size_t e = 0; e + 1 < edges.size(); ++e) {
        const int32_t y0 = edges[e], y1 = edges[e + 1];
        spans.clear();
        for (const LiveCpuRect& c : copied_)
            if (c.y <= y0 && c.y + c.height >= y1 && c.width > 0)
                spans.emplace_back(c.x, c.x + c.width);
        // Sorted by left edge so that one sweep finds the gaps. On a row 200 wide with spans 30 to
        // 80 and 60 to 120, the colour goes to 0 to 30 and 120 to 200. Taking the larger x keeps a
        // span nested in an earlier one from moving the sweep back.
        std::sort(spans.begin(), spans.end());
        for (int32_t y = y0; y < y1; ++y) {
            uint32_t* row = canvas_->data() + size_t(y) * size_t(width_);
            int32_t x = 0;
            for (const auto& [from, to] : spans) {
                if (from > x)
                    std::fill(row + x, row + std::min(from, width_), fillPixel_);
                x = std::max(x, std::min(to, width_));
            }
            if (x < width_)
                std::fill(row + x, row + width_, fillPixel_);
        }
    }
    copied_.clear();
}

LiveCpuRect LiveCpuCompositor::coveredRect(const LiveCpuPlacement& p, const LiveCpuRect* clip) const
{
    LiveCpuRect r;
    if (p.angleDeg == 0.0) {
        // Pixels whose centres lie inside the box, as a rasteriser picks them.
        const int32_t x0 = int32_t(std::ceil(p.x - 0.5)), x1 = int32_t(std::ceil(p.x + p.w - 0.5));
        const int32_t y0 = int32_t(std::ceil(p.y - 0.5)), y1 = int32_t(std::ceil(p.y + p.h - 0.5));
        r = {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    } else {
        // A turned box uses its outer bounds; quadMask() later decides how much of each pixel
        // inside them is covered.
        r = quadBounds(placementCorners(p));
    }
    r = intersect(r, {target_.originX, target_.originY, target_.width, target_.height});
    if (clip)
        r = intersect(r, *clip);
    return r;
}

void LiveCpuCompositor::composite(pixman_image_t* source, pixman_image_t* mask, const LiveCpuPlacement& p,
                                  int32_t sw, int32_t sh, const LiveCpuRect* clip, bool over)
{
    const LiveCpuRect r = coveredRect(p, clip);
    if (r.width <= 0 || r.height <= 0 || !target_.image)
        return;
    // Tested before the rectangle is noted as copied. Were it noted first and the draw then
    // dropped, settle() would leave old pixels standing there.
    if (!setTransform(source, placementTransform(p, sw, sh, target_.originX, target_.originY)))
        return;
    // The transform takes pixels counted from the target's origin, so the same dx, dy serve as
    // source and destination position in the pixman calls below.
    const int32_t dx = r.x - target_.originX, dy = r.y - target_.originY;
    // An upright opaque copy onto the canvas replaces what it covers: the colour need not
    // go there first.
    if (fillPending_ && !over && !mask && p.angleDeg == 0.0 && target_.image == canvasImage_)
        copied_.push_back(r);
    else
        settle();
    ImageRef coverage;
    if (p.angleDeg != 0.0) {
        // A turned box: its own coverage, scaled by the draw's alpha mask when there is one.
        coverage.image = quadMask(placementCorners(p), r, 1.0f);
        if (!coverage.image)
            return;
        if (mask)
            pixman_image_composite32(PIXMAN_OP_IN, mask, nullptr, coverage.image, 0, 0, 0, 0, 0, 0, r.width,
                                     r.height);
        // OVER even for an opaque source, because edge pixels are partly covered and must mix with
        // what lies below. The coverage picture starts at the rectangle's corner, hence its offset
        // of 0, 0.
        pixman_image_composite32(PIXMAN_OP_OVER, source, coverage.image, target_.image, dx, dy, 0, 0, dx, dy,
                                 r.width, r.height);
        return;
    }
    pixman_image_composite32(over ? PIXMAN_OP_OVER : PIXMAN_OP_SRC, source, mask, target_.image, dx, dy, 0, 0, dx,
                             dy, r.width, r.height);
}

void LiveCpuCompositor::drawPicture(const LiveCpuPicture& pic, const LiveCpuPlacement& place, float alpha,
                                    const LiveCpuRect* clip)
{
    if (pic.width <= 0 || pic.height <= 0 || alpha <= 0.0f)
        return;
    // A one-pixel picture samples to its colour everywhere: a solid fill, without the
    // scaled sampling.
    ImageRef source(pic.width == 1 && pic.height == 1 ? solidOf(pic.data()[0])
                                                      : wrap(pic.data(), pic.width, pic.height));
    if (!source.image)
        return;
    sampleLikeTextures(source.image);
    ImageRef level;
    // The fill's colour is irrelevant: as a mask, its alpha scales the source. Alpha 0.5 becomes
    // 32768 of 65535. At full alpha no mask is made, which keeps the plain copy in composite()
    // possible.
    if (alpha < 1.0f) {
        const pixman_color_t c{0, 0, 0, uint16_t(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 65535.0f))};
        level.image = pixman_image_create_solid_fill(&c);
    }
    // An opaque picture at full alpha replaces what it covers.
    const bool copy = pic.opaque && alpha >= 1.0f;
    composite(source.image, level.image, place, pic.width, pic.height, clip, !copy);
}

void LiveCpuCompositor::drawKeyed(const LiveCpuPicture& pic, const LiveCpuPlacement& place, float alpha,
                                  const LiveCpuKey& key, const LiveCpuRect* clip)
{
    // The keyed result is blended over the target, so the background has to be in place first.
    settle();
    if (pic.width <= 0 || pic.height <= 0 || alpha <= 0.0f)
        return;
    const LiveCpuRect r = coveredRect(place, clip);
    if (r.width <= 0 || r.height <= 0)
        return;
    // The sampled picture over the covered rectangle first, keyed pixel by pixel, then laid
    // over the target as an upright picture of its own with the box's coverage.
    scratch_.resize(size_t(r.width) * size_t(r.height)); // every pixel is written by the copy below
    {
        // These wrappers end with the block; the samples stay in scratch_, which they only
        // borrowed.
        ImageRef source(wrap(pic.data(), pic.width, pic.height));
        ImageRef sampled(wrap(scratch_, r.width, r.height));
        if (!source.image || !sampled.image)
            return;
        sampleLikeTextures(source.image);
        // The origin is the covered rectangle, not the target, so scratch pixel 0, 0 holds the
        // sample for canvas pixel r.x, r.y.
        if (!setTransform(source.image, placementTransform(place, pic.width, pic.height, r.x, r.y)))
            return;
        pixman_image_composite32(PIXMAN_OP_SRC, source.image, nullptr, sampled.image, 0, 0, 0, 0, 0, 0, r.width,
                                 r.height);
    }
    KeyMath math(key);
    math.prepareTables();
    for (uint32_t& p : scratch_) {
        // Empty pixels have nothing to key, and opaque ones that the key would not change are
        // skipped without any of the float work below.
        const uint32_t a8 = p >> 24;
        if (!a8 || (a8 == 255 && alpha >= 1.0f && math.leavesOpaque(p)))
            continue;
        // Dividing by the pixel's own alpha undoes the premultiplying and scales to 0..1 in one
        // step, since the key compares straight colours.
        const float unit = a8 == 255 ? 1.0f / 255.0f : 1.0f / float(a8);
        float c[3] = {float(p & 255) * unit, float((p >> 8) & 255) * unit, float((p >> 16) & 255) * unit};
        const float k = math.alpha(c);
        if (k <= 0.0f) {
            p = 0;
            continue;
        }
        // In the condition below, despill() must stay the first operand: it also changes `c`, and
        // a failed test before it would skip that change.
        const float a = float(a8) * (1.0f / 255.0f) * k * alpha;
        // Most pixels are far from the key colour and keep their colour: left as they are.
        if (!math.despill(c) && k >= 1.0f && alpha >= 1.0f)
            continue;
        const float scale = a * 255.0f;
        // Stored premultiplied again. For a8 = 255, k = 0.5 and alpha = 1 the scale is 127.5, so
        // alpha becomes 128 and a channel of 0.4 becomes 51.
        uint32_t q = uint32_t(scale + 0.5f) << 24;
        for (int i = 0; i < 3; ++i)
            q |= uint32_t(std::clamp(c[i], 0.0f, 1.0f) * scale + 0.5f) << (8 * i);
        p = q;
    }
    ImageRef keyed(wrap(scratch_, r.width, r.height));
    if (!keyed.image)
        return;
    const int32_t dx = r.x - target_.originX, dy = r.y - target_.originY;
    ImageRef coverage;
    if (place.angleDeg != 0.0) {
        coverage.image = quadMask(placementCorners(place), r, 1.0f);
        if (!coverage.image)
            return;
    }
    // Coverage is null for an upright box, whose rectangle already holds exactly its pixels.
    pixman_image_composite32(PIXMAN_OP_OVER, keyed.image, coverage.image, target_.image, 0, 0, 0, 0, dx, dy,
                             r.width, r.height);
}

void LiveCpuCompositor::drawBlurFill(const LiveCpuPicture& pic, const LiveCpuRect& box, int32_t W, int32_t H,
                                     const std::vector<LiveCpuRect>& bands, float alpha, bool opaque)
{
    settle();
    if (pic.width <= 0 || pic.height <= 0 || box.width <= 0 || box.height <= 0 || W <= 0 || H <= 0 || bands.empty())
        return;
    // The small picture: 160 pixels along the box's longer side.
    const int32_t longer = std::max(box.width, box.height), shorter = std::min(box.width, box.height);
    // A box of 1920 x 1080 gives 160 x 90. The floor of 8 keeps a very narrow box from shrinking
    // to nothing.
    const int32_t small = std::max(8, int32_t(std::lround(160.0 * shorter / longer)));
    const int32_t fw = box.width >= box.height ? 160 : small;
    const int32_t fh = box.width >= box.height ? small : 160;
    // Opaque black lies below, so a translucent picture darkens instead of leaving holes in the
    // fill.
    small_.assign(size_t(fw) * size_t(fh), 0xFF000000u);
    {
        // The picture covering the box, as placed on the whole canvas, reduced to fw x fh.
        const double r = double(pic.width) / std::max(pic.height, 1);
        const double bw = box.width, bh = box.height;
        // Cover fit: the picture fills the box on both axes and the excess is cut off. A square
        // picture on a 1920 x 1080 box and canvas becomes 1920 x 1920, with qy = 540 - 960 = -420.
        double cw = r > bw / std::max(bh, 1.0) ? bh * r : bw;
        double ch = r > bw / std::max(bh, 1.0) ? bh : bw / std::max(r, 0.0001);
        cw *= double(W) / bw;
        ch *= double(H) / bh;
        const double qx = std::round(W / 2.0 - cw / 2.0), qy = std::round(H / 2.0 - ch / 2.0);
        const double qw = std::round(cw), qh = std::round(ch);
        ImageRef source(wrap(pic.data(), pic.width, pic.height));
        ImageRef reduced(wrap(small_, fw, fh));
        if (!source.image || !reduced.image)
            return;
        sampleLikeTextures(source.image);
        pixman_f_transform f;
        pixman_f_transform_init_identity(&f);
        // From small pixels through canvas pixels to source pixels. A 1000 x 1000 picture in that
        // example gives a vertical scale of 1080 / 90 / 1920 * 1000 = 6.25 and an offset of
        // 218.75, so the 90 rows read source rows 218.75 to 781.25, the middle part.
        f.m[0][0] = double(W) / fw / qw * pic.width;
        f.m[0][2] = -qx / qw * pic.width;
        f.m[1][1] = double(H) / fh / qh * pic.height;
        f.m[1][2] = -qy / qh * pic.height;
        if (!setTransform(source.image, f))
            return;
        // Small pixels whose centres the placed picture covers, by the same rule as coveredRect(),
        // held within the small picture.
        const int32_t x0 = std::clamp(int32_t(std::ceil(qx * fw / W - 0.5)), 0, fw);
        const int32_t x1 = std::clamp(int32_t(std::ceil((qx + qw) * fw / W - 0.5)), 0, fw);
        const int32_t y0 = std::clamp(int32_t(std::ceil(qy * fh / H - 0.5)), 0, fh);
        const int32_t y1 = std::clamp(int32_t(std::ceil((qy + qh) * fh / H - 0.5)), 0, fh);
        if (x1 > x0 && y1 > y0)
            pixman_image_composite32(PIXMAN_OP_OVER, source.image, nullptr, reduced.image, x0, y0, 0, 0, x0, y0,
                                     x1 - x0, y1 - y0);
    }
    // Twice seven taps two pixels apart, rows then columns, edges clamped; each pass is
    // stored at 8 bits as the GPU stores it.
    smallBlur_.resize(small_.size());
    // The four channels side by side in 16-bit lanes: seven taps never overflow one.
    auto spread = [](uint32_t p) {
        // One 64-bit addition then sums all four channels. Seven times 255 is 1785, far below
        // 65536, so no lane carries into its neighbour.
        return uint64_t(p & 255) | (uint64_t((p >> 8) & 255) << 16) | (uint64_t((p >> 16) & 255) << 32) |
               (uint64_t(p >> 24) << 48);
    };
    auto pack = [](uint64_t sum) {
        uint32_t out = 0;
        // Adding 3 before dividing by 7 rounds to nearest, so a flat area keeps its value: (1785 +
        // 3) / 7 = 255.
        for (int c = 0; c < 4; ++c)
            out |= uint32_t((((sum >> (16 * c)) & 0xFFFF) + 3) / 7) << (8 * c);
        return out;
    };
    std::vector<uint64_t>& lanes = lanes_;
    // Sized for the longer side, because the same buffer holds a row in one pass and a column in
    // the next.
    lanes.resize(size_t(std::max(fw, fh)));
    auto pass = [&](const std::vector<uint32_t>& from, std::vector<uint32_t>& to, bool rows) {
        const int32_t n = rows ? fw : fh, lines = rows ? fh : fw;
        // The same loops walk rows or columns by swapping the step along a line with the step
        // between lines.
        const size_t step = rows ? 1 : size_t(fw), lineStep = rows ? size_t(fw) : 1;
        for (int32_t line = 0; line < lines; ++line) {
            const size_t base = size_t(line) * lineStep;
            for (int32_t i = 0; i < n; ++i)
                lanes[size_t(i)] = spread(from[base + size_t(i) * step]);
            // Clamping the index repeats the border pixel: at i = 0 the taps -6, -4, -2 and 0 all
            // read pixel 0.
            for (int32_t i = 0; i < n; ++i) {
                uint64_t sum = 0;
                for (int32_t k = -3; k <= 3; ++k)
                    sum += lanes[size_t(std::clamp(i + 2 * k, 0, n - 1))];
                to[base + size_t(i) * step] = pack(sum);
            }
        }
    };
    // The second pass writes back into small_, so the result is there after any number of rounds
    // and smallBlur_ is scratch space.
    for (int i = 0; i < 2; ++i) {
        pass(small_, smallBlur_, true);
        pass(smallBlur_, small_, false);
    }
    if (opaque)
        for (uint32_t& p : small_)
            p |= 0xFF000000u;
    ImageRef fill(wrap(small_, fw, fh));
    if (!fill.image)
        return;
    sampleLikeTextures(fill.image);
    ImageRef level;
    if (alpha < 1.0f) {
        const pixman_color_t c{0, 0, 0, uint16_t(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 65535.0f))};
        level.image = pixman_image_create_solid_fill(&c);
    }
    const LiveCpuPlacement place{double(box.x), double(box.y), double(box.width), double(box.height)};
    // The fill is stretched over the whole box and the band is just a clip, so separate bands show
    // matching parts of one picture.
    for (const LiveCpuRect& band : bands)
        composite(fill.image, level.image, place, fw, fh, &band, !(opaque && alpha >= 1.0f));
}

void LiveCpuCompositor::layPatch(const uint8_t* rows, const LiveCpuRect& at)
{
    settle();
    const LiveCpuRect r = intersect(at, {0, 0, width_, height_});
    // A patch that reaches past the canvas is dropped whole: its rows are packed at the patch's
    // own width, and a clipped width would misread them.
    if (r.width != at.width || r.height != at.height || r.width <= 0 || r.height <= 0 || !canvasImage_)
        return;
    // Pixman takes the rows bottom up through a negative stride from the last row.
    const int32_t stride = r.width * 4;
    // The last row in memory is the top of the patch. For 10 x 3 pixels the stride is 40 and the
    // start is byte 80, and each further row lies 40 bytes earlier. OVER needs these pixels
    // premultiplied.
    auto* last = reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(rows) + size_t(stride) * size_t(r.height - 1));
    ImageRef patch(pixman_image_create_bits(kRgba, r.width, r.height, last, -stride));
    if (patch.image)
        pixman_image_composite32(PIXMAN_OP_OVER, patch.image, nullptr, canvasImage_, 0, 0, 0, 0, r.x, r.y, r.width,
                                 r.height);
}

bool LiveCpuCompositor::beginLayer(const LiveCpuRect& box)
{
    settle();
    // Layers do not nest: while one is the target, another is refused. On false the target stays
    // as it was.
    if (box.width <= 0 || box.height <= 0 || target_.image != canvasImage_)
        return false;
    // A layer whose frame ended without closing it is released here, before its pixels are
    // replaced.
    if (layerImage_)
        pixman_image_unref(layerImage_);
    // Starts fully transparent, so the parts nothing is drawn on let the canvas show through when
    // the layer is laid down.
    layer_.assign(size_t(box.width) * size_t(box.height), 0);
    layerImage_ = wrap(layer_, box.width, box.height);
    if (!layerImage_)
        return false;
    layerBox_ = box;
    // The box's position becomes the origin, so draws keep their canvas coordinates and
    // composite() subtracts the offset.
    target_ = {layerImage_, box.x, box.y, box.width, box.height};
    return true;
}

void LiveCpuCompositor::drawPerspective(const pixman_f_transform& toLayer, const LiveCpuRect& r,
                                        pixman_image_t* coverage)
{
    // Tiles of 16 x 16 pixels, each through the map's first-order expansion at its centre
    // (a few hundredths of a pixel off at the tile corners for a pin's perspective).
    constexpr int32_t kTile = 16;
    const auto& m = toLayer.m;
    for (int32_t ty = r.y; ty < r.y + r.height; ty += kTile)
        for (int32_t tx = r.x; tx < r.x + r.width; tx += kTile) {
            // The last tile of a row or column is cut to fit: a width of 40 gives tiles of 16, 16
            // and 8.
            const int32_t tw = std::min(kTile, r.x + r.width - tx), th = std::min(kTile, r.y + r.height - ty);
            const double cx = tx + tw / 2.0, cy = ty + th / 2.0;
            const double w = m[2][0] * cx + m[2][1] * cy + m[2][2];
            // Near w = 0 the point lies at the horizon and has no finite source position, so the
            // tile is skipped.
            if (!(std::fabs(w) > 1e-12))
                continue;
            const double nx = m[0][0] * cx + m[0][1] * cy + m[0][2], ny = m[1][0] * cx + m[1][1] * cy + m[1][2];
            const double sx = nx / w, sy = ny / w;
            // d(n / w) = (dn - (n / w) dw) / w
            pixman_f_transform f;
            pixman_f_transform_init_identity(&f);
            // Slopes of the mapped position at the tile centre, by the quotient rule noted above.
            // They differ from tile to tile, which is where the perspective comes from.
            f.m[0][0] = (m[0][0] - sx * m[2][0]) / w;
            f.m[0][1] = (m[0][1] - sx * m[2][1]) / w;
            f.m[1][0] = (m[1][0] - sy * m[2][0]) / w;
            f.m[1][1] = (m[1][1] - sy * m[2][1]) / w;
            // The offsets are chosen so that the tile centre maps exactly to sx, sy; the error
            // grows from there to the corners.
            f.m[0][2] = sx - f.m[0][0] * cx - f.m[0][1] * cy;
            f.m[1][2] = sy - f.m[1][0] * cx - f.m[1][1] * cy;
            if (!setTransform(layerImage_, f))
                continue;
            // The coverage picture begins at r's corner, so its offset is taken relative to r,
            // while source and target use canvas positions.
            pixman_image_composite32(PIXMAN_OP_OVER, layerImage_, coverage, canvasImage_, tx, ty, tx - r.x, ty - r.y,
                                     tx, ty, tw, th);
        }
}

void LiveCpuCompositor::compositeLayer(const pixman_f_transform& toLayer, const LiveCpuRect& r,
                                       pixman_image_t* coverage)
{
    // Samples beyond the layer's edge are transparent here. With the clamped edges of ordinary
    // pictures, border pixels would be smeared outward.
    sampleLikeTextures(layerImage_, PIXMAN_REPEAT_NONE);
    // With both terms zero the map is affine and one pixman call does it. Otherwise a bottom-row
    // term rounded to 1/65536 may be off by half of that, which at x = 1000 shifts the divisor by
    // about 0.0076, enough to move the picture by several pixels.
    const bool perspective = std::fabs(toLayer.m[2][0]) > 1e-12 || std::fabs(toLayer.m[2][1]) > 1e-12;
    if (perspective) {
        // Pixman's 16.16 matrices are too coarse for the perspective terms.
        drawPerspective(toLayer, r, coverage);
        return;
    }
    if (!setTransform(layerImage_, toLayer))
        return;
    pixman_image_composite32(PIXMAN_OP_OVER, layerImage_, coverage, canvasImage_, r.x, r.y, 0, 0, r.x, r.y, r.width,
                             r.height);
}

void LiveCpuCompositor::endLayer(const std::array<LivePinPoint, 4>& corners)
{
    // Set back before any early return, so later draws reach the canvas even when the layer is
    // missing.
    target_ = {canvasImage_, 0, 0, width_, height_};
    if (!layerImage_)
        return;
    // Canvas pixels to layer pixels: back through the quad to the unit square, then out
    // to the box.
    pixman_f_transform toQuad = squareToQuad(corners), toSquare;
    const LiveCpuRect r = intersect(quadBounds(corners), {0, 0, width_, height_});
    // A collapsed quad has no inverse; the layer is then dropped without being drawn.
    if (pixman_f_transform_invert(&toSquare, &toQuad) && r.width > 0 && r.height > 0) {
        pixman_f_transform toLayer;
        pixman_f_transform_init_scale(&toLayer, layerBox_.width, layerBox_.height);
        // The right-hand map applies first: canvas to unit square, then square to layer. For a 200
        // x 100 layer pinned to a 400 x 200 rectangle at the origin, canvas point (200, 100)
        // becomes (0.5, 0.5) and then (100, 50).
        pixman_f_transform_multiply(&toLayer, &toLayer, &toSquare);
        ImageRef coverage(quadMask(corners, r, 1.0f));
        if (coverage.image)
            compositeLayer(toLayer, r, coverage.image);
    }
    // Released whether or not it was drawn, so the next beginLayer() starts afresh. The pixel
    // buffer stays allocated for reuse.
    pixman_image_unref(layerImage_);
    layerImage_ = nullptr;
}

void LiveCpuCompositor::endReflection(const std::array<LivePinPoint, 4>& quad, const std::array<LivePinPoint, 4>& from,
                                      float strength, float fadeEnd, const LiveCpuRect& clip)
{
    target_ = {canvasImage_, 0, 0, width_, height_};
    if (!layerImage_)
        return;
    // `from` arrives in canvas coordinates, while the layer's pixels count from its box, hence the
    // shift.
    std::array<LivePinPoint, 4> source = from;
    for (LivePinPoint& p : source)
        p = {p.x - layerBox_.x, p.y - layerBox_.y};
    pixman_f_transform toQuad = squareToQuad(quad), toSquare;
    const LiveCpuRect r = intersect(intersect(quadBounds(quad), {0, 0, width_, height_}), clip);
    if (pixman_f_transform_invert(&toSquare, &toQuad) && r.width > 0 && r.height > 0) {
        // Corner i of `from` lands on corner i of `quad`, so the order of the corners decides
        // which way round the picture appears.
        pixman_f_transform toLayer = squareToQuad(source);
        pixman_f_transform_multiply(&toLayer, &toLayer, &toSquare);
        ImageRef mask(quadMask(quad, r, 1.0f));
        if (mask.image) {
            // The coverage times strength and fade: the fade runs along the square's
            // second axis, 0 at the quad's first edge (t = 1) and 1 at its last (t = 0).
            uint8_t* bits = reinterpret_cast<uint8_t*>(pixman_image_get_data(mask.image));
            // In bytes, and possibly more than the width, since pixman pads a8 rows to whole
            // 32-bit words.
            const int32_t stride = pixman_image_get_stride(mask.image);
            const auto& m = toSquare.m;
            // The floor keeps the division below defined when the fade length is zero.
            const float fade = std::max(fadeEnd, 1e-4f);
            // pow(x, 1.6) from a table: a pow per pixel cost more than the blend.
            static const std::array<float, 1025> curve = [] {
                std::array<float, 1025> c{};
                for (size_t i = 0; i < c.size(); ++i)
                    c[i] = std::pow(float(i) / 1024.0f, 1.6f);
                return c;
            }();
            auto faded = [&](float x) {
                const float at = std::clamp(x, 0.0f, 1.0f) * 1024.0f;
                // Limited to 1023 so that entry i + 1 exists. An input of 1 gives at = 1024, i =
                // 1023 and a fraction of 1, which lands on the last entry.
                const size_t i = std::min<size_t>(size_t(at), 1023);
                return curve[i] + (curve[i + 1] - curve[i]) * (at - float(i));
            };
            for (int32_t y = 0; y < r.height; ++y) {
                uint8_t* row = bits + size_t(y) * stride;
                // Positions are taken at pixel centres, where pixman samples as well.
                const double py = r.y + y + 0.5;
                for (int32_t x = 0; x < r.width; ++x) {
                    if (!row[x])
                        continue;
                    const double px = r.x + x + 0.5;
                    const double w = m[2][0] * px + m[2][1] * py + m[2][2];
                    const double v = std::fabs(w) > 1e-12 ? (m[1][0] * px + m[1][1] * py + m[1][2]) / w : 0.0;
                    const float t = float(1.0 - v);
                    // With fadeEnd 0.5 and strength 0.4, a pixel at v = 0.75 has t = 0.25, so the
                    // curve gets 0.5 and returns about 0.33. The level is 0.132, and full coverage
                    // of 255 becomes 34. From t = 0.5 on, the clamp makes it zero.
                    const float level = faded(1.0f - t / fade) * strength;
                    row[x] = uint8_t(std::clamp(float(row[x]) * level + 0.5f, 0.0f, 255.0f));
                }
            }
            compositeLayer(toLayer, r, mask.image);
        }
    }
    pixman_image_unref(layerImage_);
    layerImage_ = nullptr;
}

} // namespace tarnwicklive
