#pragma once

#include <cstdint>
#include <vector>

#include "core/video/yuv_color.h"

struct SwsContext;

namespace tarnwick {

// Converts 8-bit 4:2:0 pictures (I420 or NV12) to RGBA on the CPU, optionally with the
// rows in OpenGL's bottom-first order, ready to be copied into a canvas texture. Used
// for pictures that cover the canvas one to one, where converting on the CPU is far
// cheaper than drawing them through a shader on a software rasteriser.
class YuvToRgba {
public:
    YuvToRgba() = default;
    ~YuvToRgba();
    YuvToRgba(const YuvToRgba&) = delete;
    YuvToRgba& operator=(const YuvToRgba&) = delete;

    // Fills `rgba` (width * height * 4 bytes). False when the conversion cannot be set up.
    bool convert(const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t yStride,
                 int32_t uvStride, bool nv12, int32_t width, int32_t height, const YuvColor& color,
                 bool bottomFirst, std::vector<uint8_t>& rgba);

private:
    SwsContext* context = nullptr;
    int32_t width = 0, height = 0;
    bool nv12 = false;
    YuvColor color;
};

} // namespace tarnwick
