/*
 * Composes a canvas lazily: drawing calls append to a list, and pixels are blended only when a
 * rectangle is read. The size must be set and pictures handed over before draws can name them. A
 * read starts each row from transparent, the fill colour or the caller's picture, then applies the
 * listed draws in order. Reads over a transparent start are kept and copied while their draws
 * match, and clearing ages them out. Const reads write the shared cache and scratch list, so
 * threads must not read one canvas at once.
 */
#include "core/render/cpu_layer_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tarnwick {

namespace {

// v / 255 rounded, for v in 0..255 * 255 * 2.
inline uint32_t div255(uint32_t v)
{
    // Rounds without a division: 20000 becomes 20128, then (20128 + 78) >> 8 gives 78, for 78.43.
    v += 128;
    return (v + (v >> 8)) >> 8;
}

} // namespace

void CpuLayerCanvas::reset(int32_t width, int32_t height)
{
    canvasW = width;
    canvasH = height;
    // Names handed out before a reset are void, as numbering starts again at 1.
    pictures.clear();
    cache.clear();
    reuses = 0;
    drawn.reset(width, height);
    clear();
}

uint32_t CpuLayerCanvas::setPicture(uint32_t name, const uint8_t* rgba, int32_t width, int32_t height)
{
    if (!rgba || width < 1 || height < 1)
        return 0;
    // A name is the index plus one, which leaves 0 free for failure. An unknown name, say 9 while
    // two pictures are held, is replaced by 3, so callers must keep the returned one.
    if (name < 1 || name > pictures.size()) {
        pictures.emplace_back();
        name = static_cast<uint32_t>(pictures.size());
    }
    Picture& p = pictures[name - 1];
    p.rgba.assign(rgba, rgba + static_cast<size_t>(width) * height * 4);
    p.w = width;
    p.h = height;
    // A draw records this number, so a read kept from the old pixels no longer matches.
    ++p.version;
    return name;
}

bool CpuLayerCanvas::canDraw(uint32_t picture, int32_t w, int32_t h) const
{
    if (picture < 1 || picture > pictures.size() || w < 1 || h < 1)
        return false;
    const Picture& p = pictures[picture - 1];
    return (p.w == w && p.h == h) || (p.w == 1 && p.h == 1);
}

bool CpuLayerCanvas::draw(uint32_t picture, int32_t x, int32_t y, int32_t w, int32_t h, float alpha)
{
    if (!canDraw(picture, w, h))
        return false;
    // Opacity 0.5 becomes 128. Values under about 0.002 round to 0, and such a draw succeeds
    // without marking any area as drawn.
    const uint32_t a = static_cast<uint32_t>(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 255.0f));
    if (a == 0)
        return true;
    draws.push_back({picture, pictures[picture - 1].version, x, y, w, h, a});
    drawn.add({x, y, w, h});
    return true;
}

void CpuLayerCanvas::drawWholeCanvas(const uint8_t* rgba)
{
    // The opaque picture hides all earlier draws, so they are dropped instead of blended.
    draws.clear();
    base = rgba;
    filled = false;
    drawn.addWholeCanvas();
}

void CpuLayerCanvas::fill(uint32_t argb)
{
    draws.clear();
    base = nullptr;
    filled = true;
    fillColour[0] = static_cast<uint8_t>(argb >> 16);
    fillColour[1] = static_cast<uint8_t>(argb >> 8);
    fillColour[2] = static_cast<uint8_t>(argb);
    fillColour[3] = static_cast<uint8_t>(argb >> 24);
    drawn.addWholeCanvas();
}

void CpuLayerCanvas::clear()
{
    // Reads of the picture before stay for the next one; older ones go.
    std::erase_if(cache, [](const CachedRead& c) { return !c.used; });
    // Marks are lowered only after the erase; the other order would empty the cache at each clear.
    for (CachedRead& c : cache)
        c.used = false;
    draws.clear();
    base = nullptr;
    filled = false;
    drawn.clear();
}

namespace {

// Each lane holds one whole pixel, with red in the low byte and alpha in the top one on a
// little-endian machine, as the shifts below expect.
typedef uint32_t ULanes8 __attribute__((vector_size(32)));

// n pixels of a picture over a row, eight at a time: the same "over" as blendRow's, which
// needs no branch (a clear pixel keeps the row's, an opaque one gives its own exactly).
// Returns how many pixels it blended. Built for AVX2 too.
__attribute__((target_clones("avx2", "default"))) int32_t blendPictureInEights(const uint8_t* src, uint8_t* out,
                                                                              int32_t n, uint32_t alpha)
{
    // (In place: a vector this wide passed by value would change the calling convention
    // between the two builds.)
    auto div255v = [](ULanes8& v) {
        v += 128u;
        v = (v + (v >> 8)) >> 8;
    };
    int32_t x = 0;
    // Of 19 pixels this blends 16 and leaves 3 to the caller.
    for (; x + 8 <= n; x += 8, src += 32, out += 32) {
        ULanes8 p, q;
        std::memcpy(&p, src, 32);
        std::memcpy(&q, out, 32);
        ULanes8 a = p >> 24;
        if (alpha != 255) {
            a *= alpha;
            div255v(a);
        }
        const ULanes8 keep = 255u - a;
        // Source colours are straight and the row is premultiplied, so only the source is
        // multiplied by its alpha. As a + keep is 255, no result exceeds 255 and the channels can
        // be packed without masking. Red 200 at a = 128 over 100 gives 38300 / 255, so 150.
        ULanes8 r = (p & 0xFFu) * a + (q & 0xFFu) * keep, g = ((p >> 8) & 0xFFu) * a + ((q >> 8) & 0xFFu) * keep,
                b = ((p >> 16) & 0xFFu) * a + ((q >> 16) & 0xFFu) * keep, coverage = (q >> 24) * keep;
        div255v(r);
        div255v(g);
        div255v(b);
        div255v(coverage);
        q = r | (g << 8) | (b << 16) | ((a + coverage) << 24);
        std::memcpy(out, &q, 32);
    }
    return x;
}

} // namespace

void CpuLayerCanvas::blendRow(const Draw& d, int32_t y, int32_t x0, int32_t x1, uint8_t* row) const
{
    const Picture& p = pictures[d.picture - 1];
    const bool solid = p.w == 1 && p.h == 1 && (d.w != 1 || d.h != 1);
    // A draw at x = -10 cut at the canvas edge has x0 = 0 and so starts at texel 10 of its row.
    const uint8_t* src = solid ? p.rgba.data()
                               : p.rgba.data() + (static_cast<size_t>(y - d.y) * p.w + (x0 - d.x)) * 4;
    const int32_t step = solid ? 0 : 4;
    uint8_t* out = row;
    // An opaque solid bar fills its row with its own four bytes.
    if (solid && d.alpha == 255 && src[3] == 255) {
        for (int32_t x = x0; x < x1; ++x, out += 4)
            std::memcpy(out, src, 4);
        return;
    }
    int32_t x = x0;
    if (!solid) {
        const int32_t done = blendPictureInEights(src, out, x1 - x0, d.alpha);
        x += done;
        src += 4 * done;
        out += 4 * done;
    }
    // Handles solid bars, whose step of 0 rereads one texel, and the up to seven pixels left over.
    // Its rounding must equal the eight-wide pass, or the row's end would differ visibly.
    for (; x < x1; ++x, src += step, out += 4) {
        const uint32_t a = d.alpha == 255 ? src[3] : div255(src[3] * d.alpha);
        if (a == 0)
            continue;
        if (a == 255) {
            std::memcpy(out, src, 3);
            out[3] = 255;
            continue;
        }
        const uint32_t keep = 255 - a;
        for (int c = 0; c < 3; ++c)
            out[c] = static_cast<uint8_t>(div255(src[c] * a + out[c] * keep));
        out[3] = static_cast<uint8_t>(a + div255(out[3] * keep));
    }
}

void CpuLayerCanvas::readRect(uint8_t* into, const CanvasRect& r) const
{
    const size_t bytes = static_cast<size_t>(r.w) * r.h * 4;
    if (base || filled) { // under a picture that changes every frame, or a rare fill
        blendRect(into, r);
        return;
    }
    inRect.clear();
    // Only draws overlapping this rectangle are compared, so a change elsewhere on the canvas does
    // not spoil its kept pixels. Rectangles that merely touch do not overlap.
    for (const Draw& d : draws)
        if (d.x < r.x + r.w && r.x < d.x + d.w && d.y < r.y + r.h && r.y < d.y + d.h)
            inRect.push_back(d);
    auto hit = std::find_if(cache.begin(), cache.end(), [&](const CachedRead& c) { return c.rect == r; });
    if (hit != cache.end() && hit->draws == inRect) {
        std::memcpy(into, hit->pixels.data(), bytes);
        hit->used = true;
        ++reuses;
        return;
    }
    blendRect(into, r);
    // A rectangle whose draws changed overwrites its own entry, which keeps one entry per
    // rectangle.
    if (hit == cache.end())
        hit = cache.emplace(cache.end());
    hit->rect = r;
    hit->draws = inRect;
    hit->pixels.assign(into, into + bytes);
    hit->used = true;
}

void CpuLayerCanvas::blendRect(uint8_t* into, const CanvasRect& r) const
{
    const size_t stride = static_cast<size_t>(r.w) * 4;
    for (int32_t i = 0; i < r.h; ++i) {
        // Output runs bottom row first: for r.y = 10 and r.h = 4, i = 0 reads canvas row 13 and i
        // = 3 row 10.
        const int32_t y = r.y + r.h - 1 - i;
        uint8_t* row = into + stride * i;
        if (base) {
            const uint8_t* from = base + (static_cast<size_t>(y) * canvasW + r.x) * 4;
            for (int32_t x = 0; x < r.w; ++x) {
                std::memcpy(row + 4 * x, from + 4 * x, 3);
                row[4 * x + 3] = 255;
            }
        } else if (filled) {
            for (int32_t x = 0; x < r.w; ++x)
                std::memcpy(row + 4 * x, fillColour, 4);
        } else {
            std::memset(row, 0, stride);
        }
        for (const Draw& d : draws) {
            if (y < d.y || y >= d.y + d.h)
                continue;
            // The span is cut to the draw, the rectangle and the canvas, since blendRow does no
            // bounds checks.
            const int32_t x0 = std::max({d.x, r.x, 0}), x1 = std::min({d.x + d.w, r.x + r.w, canvasW});
            if (x0 < x1)
                blendRow(d, y, x0, x1, row + static_cast<size_t>(x0 - r.x) * 4);
        }
    }
}

} // namespace tarnwick
