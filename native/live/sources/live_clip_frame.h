#pragma once

#include <cstdint>
#include <memory>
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
    // A stored pixel's width over its height as the picture is meant to be seen.
    double sampleAspect = 1.0;
    std::vector<uint8_t> rgba;
    bool yuv = false;
    bool nv12 = false;
    int32_t matrix = 709;
    bool fullRange = false;
    // The decoder's planes held by reference, as decoded (rows of their strides); the
    // packed copies below are made only when they cannot be held.
    std::shared_ptr<const void> held;
    const uint8_t* heldY = nullptr;
    const uint8_t* heldU = nullptr;
    const uint8_t* heldV = nullptr; // null for NV12
    int32_t heldStrideY = 0;
    int32_t heldStrideUV = 0;
    std::vector<uint8_t> y;
    // Planar: ceil(w/2) x ceil(h/2); NV12: the interleaved plane, ceil(h/2) rows of 2*ceil(w/2).
    std::vector<uint8_t> u;
    std::vector<uint8_t> v;
    // The parts the readers asked for, converted by the decoder thread before the frame is
    // handed out; unchanged afterwards.
    std::vector<LiveShownRgba> shown;

    // The 4:2:0 planes, held or packed.
    LiveYuvPlanes planes() const
    {
        LiveYuvPlanes p;
        p.y = held ? heldY : y.data();
        p.u = held ? heldU : u.data();
        p.v = nv12 ? nullptr : held ? heldV : v.data();
        p.strideY = held ? heldStrideY : 0;
        p.strideUV = held ? heldStrideUV : 0;
        p.width = width;
        p.height = height;
        p.nv12 = nv12;
        p.matrix = matrix;
        p.fullRange = fullRange;
        return p;
    }
};

} // namespace tarnwicklive
