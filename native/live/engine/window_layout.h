#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "live/engine/corner_pin.h"
#include "live/engine/live_records.h"

namespace tarnwicklive {

// A window's box in canvas pixels from the top-left corner; width and height are at
// least 1, x and y may lie outside the canvas.
struct LiveBox {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 1;
    int32_t height = 1;

    bool operator==(const LiveBox&) const = default;
};

// The one rule that turns a window's fractions (x, y, w, h of the area the margins leave
// free) into canvas pixels. An axis whose margins leave less than 5 % keeps 5 %; negative
// margins never widen the area beyond the canvas. Non-finite values saturate (NaN gives 0).
LiveBox layoutWindowBox(double x, double y, double w, double h, const LiveMargins& margins,
                        int32_t canvasWidth, int32_t canvasHeight);

// The box corners (TL, TR, BR, BL) with the pin offsets when the pin is on, turned by
// boxRot about the box centre.
std::array<LivePinPoint, 4> liveWindowCorners(const LiveWindowSpec& window, const LiveBox& box);

// The reflection's quad in drawing order (mirrored TL, TR, BR, BL): the window's corners
// mirrored under its lowest one, moved by the reflection's offsets (fractions of the canvas)
// and pinned by its own pin (fractions of the box).
std::array<LivePinPoint, 4> liveReflectionQuad(const LiveWindowSpec& window, const LiveBox& box,
                                               int32_t canvasWidth, int32_t canvasHeight);

// The window is drawn turned or corner-pinned (through a layer of its own).
bool liveWindowTurned(const LiveWindowSpec& window);

// The source kind of a window's `type` name, compared exactly ("Camera" is not a camera);
// any other name is kLiveSourceNone.
int32_t sourceKindFromName(std::string_view name);

struct LiveRgb {
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
};

// Channel fractions of a packed 0xAARRGGBB colour; alpha is ignored.
LiveRgb unpackRgb(uint32_t argb);

} // namespace tarnwicklive
