#pragma once

#include <cstddef>
#include <cstdint>

namespace tarnwick {

// RGBA to 8-bit 4:2:0 planes: BT.601 matrix, limited range, each chroma sample the mean
// of its 2x2 block (so chroma that was repeated over 2x2 blocks comes back unchanged).
// A negative rgbaStride walks the rows bottom first, which turns a picture read back
// from OpenGL the right way up at no cost. Width and height are even.
void rgbaToYuv420(const uint8_t* rgba, ptrdiff_t rgbaStride, int32_t width, int32_t height,
                  uint8_t* y, ptrdiff_t yStride, uint8_t* u, uint8_t* v, ptrdiff_t uvStride);

} // namespace tarnwick
