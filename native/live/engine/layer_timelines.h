#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "live/engine/window_layout.h"

// The per-frame rules of the engine's own layers (frame, overlay, logo, scroll bars, stamp,
// advertisement preview, fade to black) as pure functions of their inputs, so that the
// compose thread only applies them and tests feed them times and sizes directly.
namespace tarnwicklive {

// The frame rectangle as stored: a width or height not above 0 (NaN included) gives the
// whole canvas (0, 0, 1, 1).
std::array<float, 4> frameRectFractions(double x, double y, double w, double h);
// The frame rectangle in canvas pixels, each product to the nearest integer, at least 1 px.
LiveBox frameRectPixels(int32_t canvasWidth, int32_t canvasHeight, const std::array<float, 4>& rect);

// A picture placed by its centre with its width a fraction of the canvas width and its
// height from the picture's aspect (overlay, logo).
LiveBox aspectPlacedBox(int32_t canvasWidth, int32_t canvasHeight, double cx, double cy, double scale,
                        int32_t pictureWidth, int32_t pictureHeight);

// One scroll bar's band in canvas pixels: its top, and its x and width after the gaps (the
// whole width when the gaps leave less than 8 px).
struct LiveScrollBand {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
};
LiveScrollBand scrollBand(int32_t canvasWidth, int32_t canvasHeight, int32_t barHeight, int32_t fromBottom,
                          int32_t gapLeft, int32_t gapRight);
// The offset after one frame: moved by speed x dt and kept in 0..strip + band width.
double scrollAdvance(double offset, double dtSeconds, double speed, int32_t stripWidth, int32_t bandWidth);
// Left edge of the strip for an offset.
int32_t scrollTextX(double offset, bool leftToRight, int32_t stripWidth, const LiveScrollBand& band);

// The fade-to-black level after one frame: toward 1 (on) or 0 by at most dt x 1000 /
// duration, never past it.
float fadeToBlackStep(float level, bool on, double dtSeconds, int32_t durationMs);

// Top-left corner of the stamp centred on its position fractions, kept inside the canvas.
std::array<int32_t, 2> stampCorner(int32_t canvasWidth, int32_t canvasHeight, double posX, double posY,
                                   int32_t width, int32_t height);

// Steady-clock ms until which PreviewAd shows its item (500 ms at least).
int64_t adPreviewUntilMs(int64_t nowMs, int32_t durationMs);

// "position,duration,paused" of the frame clip, e.g. "1500,10000,1".
std::string frameStatusText(int64_t positionMs, int64_t durationMs, bool paused);

} // namespace tarnwicklive
