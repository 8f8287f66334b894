#pragma once

#include <cstdint>
#include <vector>

#include "core/gl/drawn_region.h"
#include "core/image/canvas_rect.h"

namespace tarnwick {

// A premultiplied canvas for layers that are plain pictures shown texel for pixel (or a
// single colour stretched over a rectangle), composed on the CPU so an export made of
// such layers needs no OpenGL at all. It keeps the list of draws since the last clear and
// blends them only where read, with the same "over" arithmetic as the GL canvas:
// colour = src * a + dst * (1 - a), coverage = a + dst coverage * (1 - a). A rectangle
// read with the same draws in it as at its last read (a still lower third, a logo) is
// copied from that read instead of blended again.
class CpuLayerCanvas {
public:
    void reset(int32_t width, int32_t height);

    // Keeps a copy of an RGBA picture (rows top first, straight alpha) under the given name,
    // or a new one for name 0; returns the name (never 0), or 0 for an empty picture.
    uint32_t setPicture(uint32_t name, const uint8_t* rgba, int32_t width, int32_t height);
    // Whether draw can show that picture in a w x h rectangle.
    bool canDraw(uint32_t picture, int32_t w, int32_t h) const;
    // Blends the picture into (x, y, w, h) at the given opacity; parts outside the canvas
    // are cut off. False (nothing drawn) when canDraw says no.
    bool draw(uint32_t picture, int32_t x, int32_t y, int32_t w, int32_t h, float alpha);
    // An opaque picture of the whole canvas (rows top first) under everything drawn after
    // it. The caller keeps it alive and unchanged until the next clear.
    void drawWholeCanvas(const uint8_t* rgba);
    // Fills the whole canvas with one colour (0xAARRGGBB), under everything drawn after it.
    void fill(uint32_t argb);
    // Back to transparent.
    void clear();

    // Where something was drawn since the last clear (even bounds, as DrawnRegion keeps them).
    const std::vector<CanvasRect>& drawnRects() const { return drawn.rects(); }
    // The premultiplied RGBA of one canvas rectangle, rows bottom first (as OpenGL reads a
    // canvas back).
    void readRect(uint8_t* into, const CanvasRect& rect) const;
    // How many reads since reset were served from the last read of their rectangle.
    int64_t cachedReads() const { return reuses; }

    int32_t width() const { return canvasW; }
    int32_t height() const { return canvasH; }

private:
    struct Picture {
        std::vector<uint8_t> rgba;
        int32_t w = 0, h = 0;
        uint32_t version = 0; // counts replacements under the same name
    };
    struct Draw {
        uint32_t picture = 0;
        uint32_t version = 0;
        int32_t x = 0, y = 0, w = 0, h = 0;
        uint32_t alpha = 255;
        bool operator==(const Draw&) const = default;
    };
    // The last read of one rectangle over a transparent canvas: the draws in it, the pixels.
    struct CachedRead {
        CanvasRect rect;
        std::vector<Draw> draws;
        std::vector<uint8_t> pixels;
        bool used = false;
    };
    void blendRow(const Draw& d, int32_t y, int32_t x0, int32_t x1, uint8_t* row) const;
    void blendRect(uint8_t* into, const CanvasRect& rect) const;

    int32_t canvasW = 0, canvasH = 0;
    std::vector<Picture> pictures;
    std::vector<Draw> draws;
    DrawnRegion drawn;
    const uint8_t* base = nullptr; // whole-canvas picture under the draws
    bool filled = false;
    uint8_t fillColour[4] = {0, 0, 0, 0};
    mutable std::vector<CachedRead> cache;
    mutable std::vector<Draw> inRect;
    mutable int64_t reuses = 0;
};

} // namespace tarnwick
