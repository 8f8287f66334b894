/*
 * Fills luma for each pixel and one chroma pair per 2 x 2 block in a single pass over the packed
 * picture, ignoring alpha.
 */
#include "yuv_planes.h"

#include <cmath>
#include <cstddef>

namespace livetest {

std::vector<uint8_t> yuv420PlanesOf(const std::vector<uint8_t>& rgba, int w, int h)
{
    std::vector<uint8_t> out(size_t(w) * h + 2 * size_t(w / 2) * (h / 2));
    uint8_t* u = out.data() + size_t(w) * h;
    uint8_t* v = u + size_t(w / 2) * (h / 2);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
            const double r = p[0] / 255.0, g = p[1] / 255.0, b = p[2] / 255.0;
            const double luma = 0.2126 * r + 0.7152 * g + 0.0722 * b;
            out[size_t(y) * w + x] = uint8_t(std::lround(16 + 219 * luma));
            // Only even x and y pass, so a block's chroma is its top-left pixel's, not an average.
            if ((x | y) & 1)
                continue;
            const size_t c = size_t(y / 2) * (w / 2) + x / 2;
            // Pure blue has b - luma = 0.9278, half the divisor, giving 128 + 112 = 240.
            u[c] = uint8_t(std::lround(128 + 224 * (b - luma) / 1.8556));
            v[c] = uint8_t(std::lround(128 + 224 * (r - luma) / 1.5748));
        }
    return out;
}

} // namespace livetest
