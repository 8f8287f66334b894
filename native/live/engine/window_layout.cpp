/*
 * Turns a window's fractional settings into canvas geometry. The box comes first, from the
 * fractions and margins; the corners are then derived from that box by pinning and turning, and
 * the reflection is derived from those corners. The functions keep no state between calls, and y
 * grows downwards throughout.
 */
#include "live/engine/window_layout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "live/common/live_numbers.h"

namespace tarnwicklive {

LiveBox layoutWindowBox(double x, double y, double w, double h, const LiveMargins& margins,
                        int32_t canvasWidth, int32_t canvasHeight)
{
    // Margins of 0.1 and 0.1 leave 0.8 of the canvas; 0.6 and 0.6 would leave -0.2 and are held at
    // 0.05.
    const double kx = std::max(std::min(1.0 - margins.left - margins.right, 1.0), 0.05);
    const double ky = std::max(std::min(1.0 - margins.top - margins.bottom, 1.0), 0.05);
    const double cw = canvasWidth;
    const double ch = canvasHeight;
    LiveBox box;
    box.x = saturatingInt((kx * x + margins.left) * cw + 0.5);
    box.y = saturatingInt((ky * y + margins.top) * ch + 0.5);
    box.width = std::max(saturatingInt(kx * w * cw + 0.5), 1);
    box.height = std::max(saturatingInt(ky * h * ch + 0.5), 1);
    return box;
}

int32_t sourceKindFromName(std::string_view name)
{
    static constexpr std::array<std::pair<std::string_view, int32_t>, 9> kSourceKindNames {{
        {"camera", kLiveSourceCamera},
        {"video", kLiveSourceClips},
        {"image", kLiveSourcePicture},
        {"guest", kLiveSourceGuest},
        {"browser", kLiveSourcePage},
        {"network", kLiveSourceNetwork},
        {"decklink", kLiveSourceDeckLink},
        {"screen", kLiveSourceScreen},
        {"studio", kLiveSourceStudio},
    }};
    for (const auto& [text, kind] : kSourceKindNames)
        if (text == name)
            return kind;
    return kLiveSourceNone;
}

LiveRgb unpackRgb(uint32_t argb)
{
    // 0xFF8000 gives red 1.0, green 128 / 255 = 0.502 and blue 0.
    return {static_cast<float>((argb >> 16) & 255u) / 255.0f, static_cast<float>((argb >> 8) & 255u) / 255.0f,
            static_cast<float>(argb & 255u) / 255.0f};
}

std::array<LivePinPoint, 4> liveWindowCorners(const LiveWindowSpec& w, const LiveBox& b)
{
    const double x = b.x, y = b.y, bw = b.width, bh = b.height;
    std::array<LivePinPoint, 4> c{{{x, y}, {x + bw, y}, {x + bw, y + bh}, {x, y + bh}}};
    // Pin offsets are fractions of the box, stored as x, y pairs in corner order, and apply before
    // the turn.
    if (w.pinActive)
        for (int i = 0; i < 4; ++i) {
            c[i].x += bw * w.pin[i * 2];
            c[i].y += bh * w.pin[i * 2 + 1];
        }
    const double theta = w.boxRot * M_PI / 180.0;
    const double cx = x + bw / 2.0, cy = y + bh / 2.0;
    for (auto& p : c) {
        const double dx = p.x - cx, dy = p.y - cy;
        // With y downwards a positive angle turns clockwise: at 90 degrees a corner 10 right of
        // the centre lands 10 below it.
        p = {std::cos(theta) * dx - std::sin(theta) * dy + cx, std::sin(theta) * dx + std::cos(theta) * dy + cy};
    }
    return c;
}

std::array<LivePinPoint, 4> liveReflectionQuad(const LiveWindowSpec& w, const LiveBox& b, int32_t W, int32_t H)
{
    const std::array<LivePinPoint, 4> c = liveWindowCorners(w, b);
    // The lowest corner on screen has the largest y. With ymax 300, a corner at 100 is mirrored to
    // 500, while one at 300 stays.
    double ymax = c[0].y;
    for (const LivePinPoint& p : c)
        ymax = std::max(ymax, p.y);
    auto mirror = [&](LivePinPoint p, double ox, double oy) {
        return LivePinPoint{p.x + W * w.reflDx + b.width * ox, 2.0 * ymax - p.y + H * w.reflDy + b.height * oy};
    };
    const auto& rp = w.reflPin;
    // Mirroring swaps top and bottom, so the mirrored top-left corner is the quad's bottom-left
    // and takes the last pin pair.
    return {mirror(c[0], rp[6], rp[7]), mirror(c[1], rp[4], rp[5]), mirror(c[2], rp[2], rp[3]),
            mirror(c[3], rp[0], rp[1])};
}

bool liveWindowTurned(const LiveWindowSpec& w)
{
    return std::fabs(w.boxRot) >= 0.01 || w.pinActive;
}

} // namespace tarnwicklive
