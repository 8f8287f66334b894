#pragma once

#include <cstdint>
#include <vector>

#include "live/sources/live_plane_scaler.h"

namespace tarnwicklive {

// One decoded clip picture, tagged with the generation it was decoded for. Either RGBA
// (rows top first) or packed 8-bit 4:2:0 planes for the GPU colour pass.
// A decoded picture converted to RGBA at a size a window asked for.
struct LiveShownRgba {
    LiveShownPart part;
    std::vector<uint8_t> rgba; // part.outWidth x part.outHeight, alpha full
};

struct LiveClipFrame {
    int32_t generation = 0;
    double pts = 0.0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t rotation = 0;
    std::vector<uint8_t> rgba;
    bool yuv = false;
    bool nv12 = false;
    int32_t matrix = 709;
    bool fullRange = false;
    std::vector<uint8_t> y;
    // Planar: ceil(w/2) x ceil(h/2); NV12: the interleaved plane, ceil(h/2) rows of 2*ceil(w/2).
    std::vector<uint8_t> u;
    std::vector<uint8_t> v;
    // The parts the readers asked for, converted by the decoder thread before the frame is
    // handed out; unchanged afterwards.
    std::vector<LiveShownRgba> shown;
};

} // namespace tarnwicklive
