#pragma once

#include "live/sources/live_yuv_planes.h"

#include <cstdint>

namespace tarnwicklive {

// The numbers of the colour pass for a picture's matrix and range: Y' = (y - yOffset) *
// yScale, chroma = (c - 128/255) * chromaScale (all in 0..1 units), then R = Y' + crToR Cr,
// G = Y' - cbToG Cb - crToG Cr, B = Y' + cbToB Cb.
struct LiveYuvCoefficients {
    float yOffset = 0.0f, yScale = 1.0f, chromaScale = 1.0f;
    float crToR = 0.0f, cbToG = 0.0f, crToG = 0.0f, cbToB = 0.0f;
};
LiveYuvCoefficients liveYuvCoefficients(int32_t matrix, bool fullRange);

// The colour pass on the CPU, as the GPU draws it: each pixel's chroma sampled bilinearly
// at its centre from the half-size planes (edges clamped), converted with the same numbers.
// `rgba` receives width * height pixels, rows top-down, alpha full. False, writing nothing,
// for incomplete planes or an odd width or height (those stay on the GPU's pass).
bool liveYuvToRgba(const LiveYuvPlanes& planes, uint8_t* rgba);

} // namespace tarnwicklive
