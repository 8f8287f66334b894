/*
 * Shrinks an RGBA picture to half size and converts it to I420 in a single pass. Each 4 × 4 source
 * block becomes four averaged pixels, which give four luma samples and, averaged once more, one U
 * and one V sample.
 */
#include "live/guests/gst/live_host_picture_convert.h"

#include <algorithm>
#include <cstddef>

namespace tarnwicklive {

namespace {

struct HalfRgb {
    int r, g, b;
};

// Averages the four pixels where two rows and two columns cross. Adding 2 before the shift rounds
// to nearest: a sum of 7 gives 2, not 1.
HalfRgb halfBlockAverage(const uint8_t* rgba, std::size_t stride, std::size_t r0, std::size_t r1, std::size_t c0,
                         std::size_t c1)
{
    const uint8_t* a = rgba + r0 * stride + c0 * 4;
    const uint8_t* b = rgba + r0 * stride + c1 * 4;
    const uint8_t* c = rgba + r1 * stride + c0 * 4;
    const uint8_t* d = rgba + r1 * stride + c1 * 4;
    return {(a[0] + b[0] + c[0] + d[0] + 2) >> 2, (a[1] + b[1] + c[1] + d[1] + 2) >> 2,
            (a[2] + b[2] + c[2] + d[2] + 2) >> 2};
}

// White (255, 255, 255) gives 56228 >> 8 = 219, plus 16 = 235; black gives 16.
uint8_t halfLuma(const HalfRgb& p)
{
    return uint8_t(((66 * p.r + 129 * p.g + 25 * p.b + 128) >> 8) + 16);
}

} // namespace

bool halfSizeI420(const uint8_t* rgba, int32_t width, int32_t height, std::vector<uint8_t>& out, int32_t& outWidth,
                  int32_t& outHeight)
{
    if (!rgba || width < 3 || height < 3)
        return false;
    const std::size_t sw = std::size_t(width), sh = std::size_t(height);
    // Even sides keep the chroma planes at exactly half: 1279 gives 639, then 638. A side of 3
    // would give 0 and is raised to 2.
    const std::size_t w = std::max<std::size_t>(2, (sw / 2) & ~std::size_t(1));
    const std::size_t h = std::max<std::size_t>(2, (sh / 2) & ~std::size_t(1));
    out.resize(w * h + 2 * (w / 2) * (h / 2));
    // The plane pointers are taken after the resize, which may move the storage.
    uint8_t* y = out.data();
    uint8_t* u = y + w * h;
    uint8_t* v = u + (w / 2) * (h / 2);
    const std::size_t stride = sw * 4;
    for (std::size_t i = 0; i < h / 2; ++i) {
        // The fallback matters for a side of 3: index 3 does not exist there, so index 2 is read
        // twice.
        const std::size_t r0 = 4 * i, r1 = 4 * i + 1 < sh ? 4 * i + 1 : 4 * i;
        const std::size_t r2 = 4 * i + 2, r3 = 4 * i + 3 < sh ? 4 * i + 3 : 4 * i + 2;
        for (std::size_t k = 0; k < w / 2; ++k) {
            const std::size_t c0 = 4 * k, c1 = 4 * k + 1 < sw ? 4 * k + 1 : 4 * k;
            const std::size_t c2 = 4 * k + 2, c3 = 4 * k + 3 < sw ? 4 * k + 3 : 4 * k + 2;
            const HalfRgb p[4] = {halfBlockAverage(rgba, stride, r0, r1, c0, c1),
                                  halfBlockAverage(rgba, stride, r0, r1, c2, c3),
                                  halfBlockAverage(rgba, stride, r2, r3, c0, c1),
                                  halfBlockAverage(rgba, stride, r2, r3, c2, c3)};
            y[(2 * i) * w + 2 * k] = halfLuma(p[0]);
            y[(2 * i) * w + 2 * k + 1] = halfLuma(p[1]);
            y[(2 * i + 1) * w + 2 * k] = halfLuma(p[2]);
            y[(2 * i + 1) * w + 2 * k + 1] = halfLuma(p[3]);
            const int r = (p[0].r + p[1].r + p[2].r + p[3].r + 2) >> 2;
            const int g = (p[0].g + p[1].g + p[2].g + p[3].g + 2) >> 2;
            const int b = (p[0].b + p[1].b + p[2].b + p[3].b + 2) >> 2;
            // The weights of each chroma line sum to zero, so any grey gives 128. Pure red gives V
            // = (28688 >> 8) + 128 = 240.
            u[i * (w / 2) + k] = uint8_t(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
            v[i * (w / 2) + k] = uint8_t(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
        }
    }
    outWidth = int32_t(w);
    outHeight = int32_t(h);
    return true;
}

} // namespace tarnwicklive
