/*
 * Works out where a window's picture lands on the canvas and which part of its texture is sampled.
 * A picture is first sized to cover the box, then fitted or stretched by the window's mode,
 * zoomed, shifted and cropped; an unturned one is finally clipped to the box. Clips stored turned
 * take a parallel path that translates the crops to the stored sides and returns the angle to draw
 * at. Two further helpers test pixels for full alpha and split the uncovered rest of a box into
 * rectangles. Nothing is kept between calls.
 */
#include "live/engine/window_placement.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tarnwicklive {

namespace {

double placementClamp(double v, double lo, double hi)
{
    // std::max and std::min would pass a NaN first argument straight through, so it is caught
    // here; infinities end at the limits.
    if (std::isnan(v))
        return lo;
    return std::min(std::max(v, lo), hi);
}

int32_t placementRound(double v)
{
    if (!std::isfinite(v))
        return 0;
    // The clamp keeps the value inside int32_t, since converting an out-of-range double is
    // undefined.
    return static_cast<int32_t>(std::clamp(std::round(v), -1e9, 1e9));
}

struct PlacementCrops {
    double l, t, r, b;
};

PlacementCrops placementCrops(const LiveWindowSpec& w)
{
    // Each crop is limited on its own, so two opposite ones can still exceed 1 together; code that
    // uses the remaining part therefore floors it at 0.05.
    return {placementClamp(w.cropL, 0.0, 0.95), placementClamp(w.cropT, 0.0, 0.95), placementClamp(w.cropR, 0.0, 0.95),
            placementClamp(w.cropB, 0.0, 0.95)};
}

// The window's mode applied to the cover size: 1 fits the whole picture inside the box,
// 2 stretches it so the part left by the crops fills the box; any other mode keeps the cover.
void placementFitCover(const LiveWindowSpec& w, double bw, double bh, const PlacementCrops& c, double& coverW,
                       double& coverH)
{
    if (w.srcFit == 1) {
        // A 4:3 picture covering a 1600 x 900 box is 1600 x 1200; the factor min(0.75, 1) brings
        // it to 1200 x 900, wholly inside.
        const double s = std::min(bh / std::max(coverH, 1.0), bw / std::max(coverW, 1.0));
        coverW *= s;
        coverH *= s;
    } else if (w.srcFit == 2) {
        // With crops of 0.1 on both sides an 800 pixel box gives a width of 1000, whose middle 800
        // fill the box.
        coverW = bw / std::max(1.0 - c.l - c.r, 0.05);
        coverH = bh / std::max(1.0 - c.t - c.b, 0.05);
    }
}

// The picture scaled to cover the box, then fitted or stretched by the window's mode.
void placementCover(const LiveWindowSpec& w, double aspect, const LiveBox& box, const PlacementCrops& c,
                    double& coverW, double& coverH, double& sx, double& sy)
{
    const double bw = box.width, bh = box.height;
    const double boxAspect = bw / bh;
    // The share of the picture that shows on each axis when it covers the box. Aspect 2 in a 500 x
    // 500 box gives fu 0.5, so the cover size is 1000 x 500.
    float fu = 1.0f, fv = 1.0f;
    if (aspect > boxAspect)
        fu = static_cast<float>(boxAspect / aspect);
    else if (aspect < boxAspect)
        fv = static_cast<float>(aspect / boxAspect);
    coverW = bw / std::max(std::min<double>(fu, 1.0), 0.0001);
    coverH = bh / std::max(std::min<double>(fv, 1.0), 0.0001);
    placementFitCover(w, bw, bh, c, coverW, coverH);
    sx = sy = 0.0;
    if (w.srcFit == 2) {
        // Shifts the stretched picture so that its uncropped part, not its middle, is centred. A
        // left crop of 0.2 in an 800 pixel box gives width 1000 and a shift of -100, which puts
        // the crop edge exactly on the box edge.
        sx = (c.r - c.l) / 2.0;
        sy = (c.b - c.t) / 2.0;
    }
}

double placementZoom(const LiveWindowSpec& w)
{
    return std::isnan(w.scale) ? 1.0 : std::max(w.scale, 0.05);
}

} // namespace

int32_t liveSeenWidth(int32_t width, double sampleAspect)
{
    // The negated comparison also catches NaN. For example, 720 stored pixels at aspect 16/15 are
    // seen as 768.
    if (width <= 0 || !(sampleAspect > 0.0) || sampleAspect == 1.0)
        return width;
    return std::max(1, static_cast<int32_t>(std::lround(double(width) * sampleAspect)));
}

LiveQuadDraw placeWindowPicture(const LiveWindowSpec& w, int32_t pw, int32_t ph, const LiveBox& box, bool flipV,
                                bool flipH)
{
    LiveQuadDraw q;
    if (pw <= 0 || ph <= 0)
        return q;
    const PlacementCrops c = placementCrops(w);
    double coverW = 0, coverH = 0, sx = 0, sy = 0;
    placementCover(w, static_cast<double>(pw) / ph, box, c, coverW, coverH, sx, sy);
    const double k = placementZoom(w);
    const double dw = k * coverW * placementClamp(w.stretchX, 0.05, 20.0);
    const double dh = k * coverH * placementClamp(w.stretchY, 0.05, 20.0);
    const double bx = box.x, by = box.y, bw = box.width, bh = box.height;
    // Centres the picture in the box, then adds the stretch shift (a fraction of the picture) and
    // the window's offset (a fraction of the box).
    const double left = bx + (bw - dw) / 2.0 + dw * sx + bw * w.offX;
    const double top = by + (bh - dh) / 2.0 + dh * sy + bh * w.offY;

    // A turned picture cannot be clipped to an upright box here, so its whole cropped part is
    // returned.
    if (w.rotationDeg != 0.0) {
        const double visU = std::max(1.0 - c.l - c.r, 0.05);
        const double visV = std::max(1.0 - c.t - c.b, 0.05);
        q.x = placementRound(left + dw * c.l);
        q.y = placementRound(top + dh * c.t);
        q.w = std::max(1, placementRound(dw * visU));
        q.h = std::max(1, placementRound(dh * visV));
        q.u = static_cast<float>(c.l);
        q.v = static_cast<float>(c.t);
        q.du = static_cast<float>(visU);
        q.dv = static_cast<float>(visV);
        // A flip starts at the far edge with a negative extent, so the same texture part is
        // sampled backwards.
        if (flipV) {
            q.v = static_cast<float>(c.t + visV);
            q.dv = -q.dv;
        }
        if (flipH) {
            q.u = static_cast<float>(c.l + visU);
            q.du = -q.du;
        }
        q.visible = true;
        return q;
    }

    const double cl = left + dw * c.l, cr = left + dw * (1.0 - c.r);
    const double ct = top + dh * c.t, cb = top + dh * (1.0 - c.b);
    const double visLeft = std::max(cl, bx), visRight = std::min(cr, bx + bw);
    const double visTop = std::max(ct, by), visBottom = std::min(cb, by + bh);
    const double visW = visRight - visLeft, visH = visBottom - visTop;
    // Less than one visible pixel on an axis leaves the quad invisible; the negated form treats
    // NaN the same way.
    if (!(visW >= 1.0) || !(visH >= 1.0))
        return q;
    // Clipping in canvas pixels becomes a texture range: a picture 1000 wide centred in a 500 wide
    // box starts at -250, which gives u 0.25 and du 0.5.
    double u = (visLeft - left) / dw, du = visW / dw;
    double v = (visTop - top) / dh, dv = visH / dh;
    if (flipV) {
        // Mirrors about the box's centre line, not the picture's. With bv 0.25, bsv 0.5 and v 0.25
        // the start becomes 0.75 and runs back to 0.25.
        const double bv = (by - top) / dh, bsv = bh / dh;
        v = 2.0 * bv + bsv - v;
        dv = -dv;
    }
    if (flipH) {
        const double bu = (bx - left) / dw, bsu = bw / dw;
        u = 2.0 * bu + bsu - u;
        du = -du;
    }
    q.x = placementRound(visLeft);
    q.y = placementRound(visTop);
    q.w = std::max(1, placementRound(visW));
    q.h = std::max(1, placementRound(visH));
    q.u = static_cast<float>(u);
    q.v = static_cast<float>(v);
    q.du = static_cast<float>(du);
    q.dv = static_cast<float>(dv);
    q.visible = true;
    return q;
}

LiveQuadDraw placeStoredRotation(const LiveWindowSpec& w, int32_t pw, int32_t ph, const LiveBox& box,
                                 int32_t rotation, float& angle)
{
    LiveQuadDraw q;
    if (pw <= 0 || ph <= 0)
        return q;
    const bool quarter = rotation == 90 || rotation == 270;
    // Uses the aspect as seen after the turn: 1920 x 1080 stored with 90 degrees counts as 1080 x
    // 1920, or 0.5625.
    const double aspect = quarter ? static_cast<double>(ph) / std::max(pw, 1) : static_cast<double>(pw) / std::max(ph, 1);
    const double bw = box.width, bh = box.height;
    const PlacementCrops c = placementCrops(w);
    double coverW, coverH;
    if (aspect > bw / std::max(bh, 1.0)) {
        coverH = bh;
        coverW = bh * aspect;
    } else {
        coverW = bw;
        coverH = bw / std::max(aspect, 0.0001);
    }
    placementFitCover(w, bw, bh, c, coverW, coverH);
    const double k = placementZoom(w);
    const int64_t dw = static_cast<int64_t>(k * placementClamp(w.stretchX, 0.05, 20.0) * coverW + 0.5);
    const int64_t dh = static_cast<int64_t>(k * placementClamp(w.stretchY, 0.05, 20.0) * coverH + 0.5);
    // The quad is described before it is turned, so a quarter turn swaps the seen width and
    // height.
    const int64_t qw = quarter ? dh : dw;
    const int64_t qh = quarter ? dw : dh;
    const int64_t qx = box.x + (box.width - qw) / 2 + static_cast<int64_t>(bw * w.offX);
    const int64_t qy = box.y + (box.height - qh) / 2 + static_cast<int64_t>(bh * w.offY);
    double left, top, right, bottom;
    // Crops are given for the picture as seen and are moved to the stored sides: at 90 degrees the
    // stored left edge ends up on top and takes the top crop. Any value other than 90 or 180 is
    // handled as 270.
    if (rotation == 90) {
        left = c.t, top = c.r, right = c.b, bottom = c.l;
    } else if (rotation == 180) {
        left = c.r, top = c.b, right = c.l, bottom = c.t;
    } else {
        left = c.b, top = c.l, right = c.t, bottom = c.r;
    }
    const double visU = std::max(1.0 - left - right, 0.05);
    const double visV = std::max(1.0 - top - bottom, 0.05);
    angle = static_cast<float>(w.rotationDeg) + static_cast<float>(rotation);
    const double theta = static_cast<double>(angle) * M_PI / 180.0;
    // Distance from the full picture's centre to that of its cropped part, before turning. With
    // left 0.2, right 0 and qw 1000 the kept part is centred at 600 instead of 500, so dx is 100.
    const double dx = (left - right) / 2.0 * qw, dy = (top - bottom) / 2.0 * qh;
    q.w = std::max(1, placementRound(qw * visU));
    q.h = std::max(1, placementRound(qh * visV));
    // In stretch mode the cropped part itself is centred on the box, so the crop distance is not
    // used.
    if (w.srcFit == 2) {
        q.x = placementRound(box.x + bw / 2.0 + bw * w.offX - q.w / 2.0);
        q.y = placementRound(box.y + bh / 2.0 + bh * w.offY - q.h / 2.0);
    } else {
        // The crop distance is turned along with the picture; subtracting half the quad's size
        // then gives the top-left corner of the unturned quad.
        q.x = placementRound(std::cos(theta) * dx - std::sin(theta) * dy + qx + qw / 2.0 - q.w / 2.0);
        q.y = placementRound(std::cos(theta) * dy + std::sin(theta) * dx + qy + qh / 2.0 - q.h / 2.0);
    }
    q.u = static_cast<float>(left);
    q.v = static_cast<float>(top);
    q.du = static_cast<float>(visU);
    q.dv = static_cast<float>(visV);
    q.visible = true;
    return q;
}

bool livePixelsOpaque(const uint8_t* rgba, size_t count)
{
    if (!rgba)
        return false;
    size_t at = 0;
#if defined(__SSE2__) || defined(_M_X64)
    // Sixty-four pixels a step, four loads folded by AND; one pixel with alpha below full
    // ends the scan at the end of its step. A picture is read at memory speed.
    const __m128i full = _mm_set1_epi32(int32_t(0xFF000000u));
    for (; at + 64 <= count; at += 64) {
        __m128i all = _mm_set1_epi32(-1);
        for (size_t k = 0; k < 64; k += 16) {
            const __m128i* p = reinterpret_cast<const __m128i*>(rgba + (at + k) * 4);
            const __m128i a = _mm_and_si128(_mm_loadu_si128(p), _mm_loadu_si128(p + 1));
            const __m128i b = _mm_and_si128(_mm_loadu_si128(p + 2), _mm_loadu_si128(p + 3));
            all = _mm_and_si128(all, _mm_and_si128(a, b));
        }
        // ANDed alpha bytes stay 0xFF only if all 64 were 0xFF. The byte mask has one bit for each
        // of the 16 bytes, so 0xFFFF means that all four lanes matched.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(all, full), full)) != 0xFFFF)
            return false;
    }
#endif
    // Alpha is the fourth byte of each pixel in memory.
    for (; at < count; ++at)
        if (rgba[at * 4 + 3] != 0xFF)
            return false;
    // An empty picture does not count as opaque.
    return count > 0;
}

std::vector<std::array<int32_t, 4>> liveFillBands(const LiveBox& box, const LiveQuadDraw* covered)
{
    const int32_t bx0 = box.x, by0 = box.y, bx1 = box.x + box.width, by1 = box.y + box.height;
    if (!covered)
        return {{bx0, by0, box.width, box.height}};
    // Clamping both edges to the box reduces a quad that sticks out to its overlap; a quad wholly
    // outside collapses to zero size and the whole box is returned.
    const int32_t qx0 = std::clamp(covered->x, bx0, bx1), qx1 = std::clamp(covered->x + covered->w, bx0, bx1);
    const int32_t qy0 = std::clamp(covered->y, by0, by1), qy1 = std::clamp(covered->y + covered->h, by0, by1);
    if (qx0 >= qx1 || qy0 >= qy1)
        return {{bx0, by0, box.width, box.height}};
    std::vector<std::array<int32_t, 4>> bands;
    auto add = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        if (x1 > x0 && y1 > y0)
            bands.push_back({x0, y0, x1 - x0, y1 - y0});
    };
    // The top and bottom bands take the full width and the side bands only the covered rows, so
    // none overlap. For a 100 x 100 box with 60 x 40 covered at (20, 30) they are 100 x 30 twice
    // and 20 x 40 twice: 7600 pixels, plus 2400 covered makes 10000.
    add(bx0, by0, bx1, qy0);
    add(bx0, qy1, bx1, by1);
    add(bx0, qy0, qx0, qy1);
    add(qx1, qy0, bx1, qy1);
    return bands;
}


} // namespace tarnwicklive
