#pragma once

#include <cstdint>

namespace tarnwicklive {

// The input of one colour pass: 8-bit 4:2:0 planes of a clip picture.
struct LiveYuvPlanes {
    const uint8_t* y = nullptr;
    const uint8_t* u = nullptr; // interleaved U/V pairs for NV12
    const uint8_t* v = nullptr; // not read for NV12
    int32_t width = 0;
    int32_t height = 0;
    bool nv12 = false;
    int32_t matrix = 709; // 601, 709 or 2020; anything else reads as 709
    bool fullRange = false;
    // Bytes from one row to the next; 0 means packed rows (width, or the chroma width).
    int32_t strideY = 0;
    int32_t strideUV = 0;
};

} // namespace tarnwicklive
