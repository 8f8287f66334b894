/*
 * Converts RGBA to planar 4:2:0 in integer arithmetic, two rows per pass: both luma rows first,
 * then one row of U and V summed from the same pixels. Alpha is not read.
 */
#include "core/encode/rgba_to_yuv420.h"

namespace tarnwick {

namespace {

// Fixed-point BT.601 limited-range coefficients (scaled by 256).
inline uint8_t luma(int r, int g, int b)
{
    // White gives (220 * 255 + 128) >> 8 = 219, plus 16 = 235; black gives 16.
    return static_cast<uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
}

// r, g, b are sums of four pixels.
inline uint8_t chromaU(int r, int g, int b)
{
    // The shift of 10 is 8 for the coefficient scale and 2 for the mean of four pixels; 512
    // rounds. The weights add up to zero, so grey gives 128.
    return static_cast<uint8_t>(((-38 * r - 74 * g + 112 * b + 512) >> 10) + 128);
}

inline uint8_t chromaV(int r, int g, int b)
{
    return static_cast<uint8_t>(((112 * r - 94 * g - 18 * b + 512) >> 10) + 128);
}

void lumaRow(const uint8_t* src, uint8_t* dst, int32_t width)
{
    for (int32_t x = 0; x < width; ++x)
        dst[x] = luma(src[4 * x], src[4 * x + 1], src[4 * x + 2]);
}

} // namespace

void rgbaToYuv420(const uint8_t* rgba, ptrdiff_t stride, int32_t width, int32_t height, uint8_t* y,
                  ptrdiff_t yStride, uint8_t* u, uint8_t* v, ptrdiff_t uvStride)
{
    for (int32_t row = 0; row + 1 < height; row += 2) {
        const uint8_t* a = rgba + stride * row;
        const uint8_t* b = a + stride;
        lumaRow(a, y + yStride * row, width);
        lumaRow(b, y + yStride * (row + 1), width);
        uint8_t* ur = u + uvStride * (row / 2);
        uint8_t* vr = v + uvStride * (row / 2);
        for (int32_t x = 0; x < width / 2; ++x) {
            const int i = 8 * x;
            const int r = a[i] + a[i + 4] + b[i] + b[i + 4];
            const int g = a[i + 1] + a[i + 5] + b[i + 1] + b[i + 5];
            const int bl = a[i + 2] + a[i + 6] + b[i + 2] + b[i + 6];
            ur[x] = chromaU(r, g, bl);
            vr[x] = chromaV(r, g, bl);
        }
    }
}

} // namespace tarnwick
