#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace tarnwicklive {

struct LiveShownRgba;

// The picture a clip source hands out; the pointers lead into the source's shown frame and
// stay valid until the next currentPicture or stop on that source.
struct LiveClipPicture {
    const uint8_t* rgba = nullptr; // null on the GPU colour path
    std::shared_ptr<const void> keep; // holds the RGBA pixels alive past the next call
    int32_t width = 0;
    int32_t height = 0;
    int32_t rotation = 0;
    // A stored pixel's width over its height (16:15 for 4:3 PAL SD at 720x576).
    double sampleAspect = 1.0;
    bool yuv = false;
    bool nv12 = false;
    const uint8_t* y = nullptr;
    const uint8_t* u = nullptr;
    const uint8_t* v = nullptr; // null for NV12
    int32_t strideY = 0; // 0: packed rows
    int32_t strideUV = 0;
    int32_t matrix = 709;
    bool fullRange = false;
    // The parts already converted at the sizes readers asked for (alive with `keep`).
    const std::vector<LiveShownRgba>* shown = nullptr;
};

} // namespace tarnwicklive
