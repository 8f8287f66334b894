/*
 * Finds the see-through holes of a frame picture by flood fill. Alpha is first reduced to a mask
 * with its top row first, then each unvisited hole pixel seeds a region whose pixel count and
 * bounding box are gathered. Regions that are too small, too thin or too ragged are dropped, and
 * the rest become fractions of the picture, so they apply to any canvas size.
 */
#include "live/engine/frame_slots.h"

#include <algorithm>
#include <cstddef>

namespace tarnwicklive {

std::vector<LiveFrameSlot> findTransparentSlots(const uint8_t* rgba, int32_t width, int32_t height,
                                                bool flipRows)
{
    std::vector<LiveFrameSlot> slots;
    if (!rgba || width <= 0 || height <= 0)
        return slots;
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    const std::size_t n = w * h;

    std::vector<uint8_t> mask(n, 0);
    for (std::size_t r = 0; r < h; ++r) {
        const std::size_t src = flipRows ? h - 1 - r : r;
        const uint8_t* row = rgba + src * w * 4;
        for (std::size_t c = 0; c < w; ++c)
            mask[r * w + c] = row[c * 4 + 3] < 128 ? 1 : 0;
    }

    std::vector<uint8_t> visited(n, 0);
    // An explicit stack instead of recursion, since one region may hold nearly every pixel of the
    // picture.
    std::vector<std::size_t> stack;
    stack.reserve(1024);
    const double total = static_cast<double>(n);
    for (std::size_t start = 0; start < n; ++start) {
        if (!mask[start] || visited[start])
            continue;
        visited[start] = 1;
        stack.push_back(start);
        std::size_t count = 0;
        std::size_t minR = start / w, maxR = minR, minC = start % w, maxC = minC;
        while (!stack.empty()) {
            const std::size_t p = stack.back();
            stack.pop_back();
            ++count;
            const std::size_t r = p / w;
            const std::size_t c = p % w;
            minR = std::min(minR, r);
            maxR = std::max(maxR, r);
            minC = std::min(minC, c);
            maxC = std::max(maxC, c);
            auto visit = [&](std::size_t q) {
                if (mask[q] && !visited[q]) {
                    // Marking on push rather than on pop keeps a pixel reached from several
                    // neighbours from being stacked and counted twice.
                    visited[q] = 1;
                    stack.push_back(q);
                }
            };
            // The column checks stop the fill from running over a row's end into the neighbouring
            // row, as the mask is one flat array.
            if (c > 0)
                visit(p - 1);
            if (c + 1 < w)
                visit(p + 1);
            if (r > 0)
                visit(p - w);
            if (r + 1 < h)
                visit(p + w);
        }
        const double boxW = static_cast<double>(maxC - minC + 1);
        const double boxH = static_cast<double>(maxR - minR + 1);
        // Share is measured in pixels, not by the box: a thin ring around the picture has a
        // full-size box but fails the 35 % fill test.
        const double share = static_cast<double>(count) / total;
        if (share < 0.015 || share > 0.98 || boxW / static_cast<double>(w) < 0.06
            || boxH / static_cast<double>(h) < 0.06 || static_cast<double>(count) / (boxW * boxH) < 0.35)
            continue;
        slots.push_back({static_cast<double>(minC) / static_cast<double>(w),
                         static_cast<double>(minR) / static_cast<double>(h), boxW / static_cast<double>(w),
                         boxH / static_cast<double>(h)});
    }

    // Reading order: rows of twentieths of the height, then left to right.
    std::stable_sort(slots.begin(), slots.end(), [](const LiveFrameSlot& a, const LiveFrameSlot& b) {
        // Slots at y 0.11 and 0.14 both fall in band 2 and are ordered by x, so slightly uneven
        // tops do not upset the order. Fixed bands also keep the comparison consistent, which a
        // "nearly equal" test would not.
        const int bandA = static_cast<int>(a.y * 20.0);
        const int bandB = static_cast<int>(b.y * 20.0);
        if (bandA != bandB)
            return bandA < bandB;
        return a.x < b.x;
    });
    // Cutting after the sort keeps the first 16 in reading order, not the first found.
    if (slots.size() > static_cast<std::size_t>(kMaxFrameSlots))
        slots.resize(kMaxFrameSlots);
    return slots;
}

void frameSlotMeasureSize(int32_t canvasWidth, int32_t canvasHeight, int32_t& width, int32_t& height)
{
    const bool wide = canvasWidth >= canvasHeight;
    const double longSide = wide ? canvasWidth : canvasHeight;
    const double shortSide = wide ? canvasHeight : canvasWidth;
    // A 1920×1080 canvas gives 192×108. A canvas without a positive long side gets 16 here instead
    // of a division by zero.
    const int32_t small = longSide > 0 ? std::max(16, static_cast<int32_t>(shortSide * 192.0 / longSide + 0.5)) : 16;
    width = wide ? 192 : small;
    height = wide ? small : 192;
}

} // namespace tarnwicklive
