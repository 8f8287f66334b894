#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarnwicktp {

struct WindowFrameState;

// One button of the control bar: its action and rectangle in device pixels (right and
// bottom exclusive).
struct BarButton {
    std::string action;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool contains(int32_t x, int32_t y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// The bar's buttons for a client area of width x height at display scale s: the nine of
// the main row, then the nine of the extended row when it is open. barTop gets the
// bar's upper edge.
std::vector<BarButton> layoutButtons(int32_t width, int32_t height, float scale, bool extendedOpen,
                                     bool isOperator, int32_t& barTop);

// The least client size, in logical pixels, at which the bar's nine buttons stand apart
// at their compact width, the open extended row fits, the reading time has its line over
// the bar and some script still shows.
void minimumWindowSize(int32_t& width, int32_t& height);

// Draws one whole window frame (picture, red mark, cue line, overlay text, control bar)
// into premultiplied BGRA of state.width x state.height, rows top first.
void paintTeleprompterFrame(const WindowFrameState& state, std::vector<uint8_t>& bgra);

} // namespace tarnwicktp
