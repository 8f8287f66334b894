/*
 * Computes where the engine's own layers sit on the canvas and how their scrolling and fading move
 * on by one frame. Positions arrive as fractions of the canvas and leave as pixels, with extreme
 * values saturated or clamped. Scroll offset and fade level belong to the caller, who passes in
 * the old value and stores the returned one; scrollTextX expects the offset that scrollAdvance
 * keeps in range.
 */
#include "live/engine/layer_timelines.h"

#include <algorithm>
#include <cmath>

#include "live/common/live_numbers.h"

namespace tarnwicklive {

std::array<float, 4> frameRectFractions(double x, double y, double w, double h)
{
    // The negated comparisons also catch NaN.
    if (!(w > 0.0) || !(h > 0.0))
        return {0.0f, 0.0f, 1.0f, 1.0f};
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h)};
}

LiveBox frameRectPixels(int32_t W, int32_t H, const std::array<float, 4>& r)
{
    auto near = [](double v) { return saturatingInt(std::isfinite(v) ? std::nearbyint(v) : v); };
    LiveBox box;
    box.x = near(double(W) * r[0]);
    box.y = near(double(H) * r[1]);
    box.width = std::max(near(double(W) * r[2]), 1);
    box.height = std::max(near(double(H) * r[3]), 1);
    return box;
}

// The height is derived from the width already cut to whole pixels. Unlike stickerBox, sizes are
// not raised to 1, so a scale of 0 gives an empty box.
LiveBox aspectPlacedBox(int32_t W, int32_t H, double cx, double cy, double scale, int32_t pw, int32_t ph)
{
    LiveBox box;
    box.width = saturatingInt(double(W) * scale);
    box.height = saturatingInt(double(ph) * box.width / std::max(pw, 1));
    box.x = saturatingInt(double(W) * cx) - box.width / 2;
    box.y = saturatingInt(double(H) * cy) - box.height / 2;
    return box;
}

LiveScrollBand scrollBand(int32_t W, int32_t H, int32_t barHeight, int32_t fromBottom, int32_t gapLeft,
                          int32_t gapRight)
{
    LiveScrollBand band;
    // Worked in 64 bits so that extreme settings cannot overflow: H 720, 40 from the bottom and a
    // 60 px bar give y = 620.
    band.y = static_cast<int32_t>(std::clamp<int64_t>(int64_t(H) - fromBottom - barHeight, INT32_MIN, INT32_MAX));
    const int64_t width = int64_t(W) - std::max(gapLeft, 0) - std::max(gapRight, 0);
    if (width < 8) {
        band.x = 0;
        band.width = W;
    } else {
        band.x = std::max(gapLeft, 0);
        band.width = static_cast<int32_t>(width);
    }
    return band;
}

double scrollAdvance(double offset, double dt, double speed, int32_t stripWidth, int32_t bandWidth)
{
    double next = offset + dt * speed;
    if (!std::isfinite(next))
        return 0.0;
    // One period carries the strip from just outside one edge to just outside the other. With
    // strip 300 and band 1000, an offset of 1310 wraps to 10.
    const double period = double(stripWidth) + double(bandWidth);
    if (period > 0.0) {
        next = std::fmod(next, period);
        // fmod keeps the sign of its first argument, so a negative speed needs this shift back
        // into range.
        if (next < 0.0)
            next += period;
    }
    return next;
}

int32_t scrollTextX(double offset, bool leftToRight, int32_t stripWidth, const LiveScrollBand& band)
{
    // Offset 0 puts the strip just outside the edge it enters from: x = -stripWidth going right, x
    // = band.width going left.
    const double x = leftToRight ? offset - stripWidth : band.width - offset;
    return saturatingInt(x) + band.x;
}

float fadeToBlackStep(float level, bool on, double dt, int32_t durationMs)
{
    const float target = on ? 1.0f : 0.0f;
    // A zero, negative or non-finite dt leaves the level as it is. 0.04 s at a duration of 1000 ms
    // moves it by 0.04.
    const double step = std::isfinite(dt) && dt > 0.0 ? dt * 1000.0 / std::max(1, durationMs) : 0.0;
    if (level < target)
        return static_cast<float>(std::min<double>(target, level + step));
    if (level > target)
        return static_cast<float>(std::max<double>(target, level - step));
    return level;
}

std::array<int32_t, 2> stampCorner(int32_t W, int32_t H, double posX, double posY, int32_t width, int32_t height)
{
    const int32_t x = saturatingInt(double(W) * posX) - width / 2;
    const int32_t y = saturatingInt(double(H) * posY) - height / 2;
    // The inner max keeps the clamp range valid for a stamp larger than the canvas, which is then
    // pinned to 0.
    return {std::clamp(x, 0, std::max(W - width, 0)), std::clamp(y, 0, std::max(H - height, 0))};
}

int64_t adPreviewUntilMs(int64_t nowMs, int32_t durationMs)
{
    return nowMs + std::max(durationMs, 500);
}

std::string frameStatusText(int64_t positionMs, int64_t durationMs, bool paused)
{
    return std::to_string(positionMs) + "," + std::to_string(durationMs) + "," + (paused ? "1" : "0");
}

} // namespace tarnwicklive
