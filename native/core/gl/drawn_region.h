#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/image/canvas_rect.h"

namespace tarnwick {

// Where a canvas was drawn on since it was last cleared: a short list of rectangles that
// do not overlap, each on even pixel bounds (so every 2x2 chroma block lies wholly in
// one of them or in none) and inside the canvas. Whatever lies outside them is still
// what the clear left. Too many pieces are merged into their bounding box.
class DrawnRegion {
public:
    static constexpr size_t kMaxRects = 16;

    void reset(int32_t canvasWidth, int32_t canvasHeight);
    void clear() { list.clear(); }
    void addWholeCanvas();
    // Adds the box around the quad with these corners (canvas pixels, fractions allowed).
    void addQuad(const float xs[4], const float ys[4]);
    void add(CanvasRect r);

    const std::vector<CanvasRect>& rects() const { return list; }
    bool coversWholeCanvas() const;

private:
    CanvasRect fitted(CanvasRect r) const;

    int32_t width = 0, height = 0;
    std::vector<CanvasRect> list;
};

} // namespace tarnwick
