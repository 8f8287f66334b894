/*
 * Swaps rows in pairs from the outside in through a one-row buffer.
 */
#include "core/image/row_flip.h"

#include <cstring>
#include <vector>

namespace tarnwick {

void flipRgbaRows(uint8_t* rgba, int32_t width, int32_t height)
{
    if (!rgba || width <= 0 || height <= 1)
        return;
    const size_t stride = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> row(stride);
    // With 5 rows, r takes 0 and 1, swapping 0 with 4 and 1 with 3; the middle row stays.
    for (int32_t r = 0; r < height / 2; ++r) {
        uint8_t* a = rgba + stride * r;
        uint8_t* b = rgba + stride * (height - 1 - r);
        std::memcpy(row.data(), a, stride);
        std::memcpy(a, b, stride);
        std::memcpy(b, row.data(), stride);
    }
}

} // namespace tarnwick
