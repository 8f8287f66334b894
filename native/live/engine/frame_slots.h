#pragma once

#include <cstdint>
#include <vector>

namespace tarnwicklive {

// A see-through slot of the frame overlay as fractions of the measured picture: x and
// width of its width, y (from the top) and height of its height.
struct LiveFrameSlot {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
};

constexpr int kMaxFrameSlots = 16;

// Finds the holes of a frame picture (RGBA, rows of exactly width × 4 bytes) where the
// application can place windows: regions of pixels with alpha below 128 joined by edges
// only (corner contact does not join), each at least 1.5 % of the picture, 6 % of its
// width and of its height and filling at least 35 % of its bounding box; nothing when
// more than 98 % is see-through. Slots come in reading order (rows of twentieths of the
// height, then left to right), at most 16. flipRows: the first row of pixels is the
// bottom of the picture, as an OpenGL read-back gives it.
std::vector<LiveFrameSlot> findTransparentSlots(const uint8_t* rgba, int32_t width, int32_t height,
                                                bool flipRows);

// Size of the picture the frame overlay is measured in: the long side 192 pixels, the
// short side in proportion (at least 16).
void frameSlotMeasureSize(int32_t canvasWidth, int32_t canvasHeight, int32_t& width, int32_t& height);

} // namespace tarnwicklive
