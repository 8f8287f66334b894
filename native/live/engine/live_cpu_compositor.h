#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "live/engine/corner_pin.h"

typedef union pixman_image pixman_image_t;
struct pixman_f_transform;

namespace tarnwicklive {

// A picture as the CPU compositor draws it: premultiplied RGBA bytes, rows top-down.
struct LiveCpuPicture {
    std::vector<uint32_t> pixels; // the picture's own copy, empty while it is lent
    // An opaque picture lent by its owner (premultiplied as it stands), alive while `lentKeep` is.
    const uint32_t* lent = nullptr;
    std::shared_ptr<const void> lentKeep;
    int32_t width = 0;
    int32_t height = 0;
    bool opaque = false; // every pixel has full alpha
    // The texture holding the same picture has not been given these pixels yet.
    bool textureStale = false;
    // Copies straight-alpha RGBA, premultiplying the pixels that are not opaque.
    void assign(const uint8_t* rgba, int32_t width, int32_t height);
    // Takes an opaque picture as it is, without a copy, holding `keep`; one with transparent
    // pixels (or not word-aligned) is copied as assign copies it. `knownOpaque` spares the
    // scan of a picture made opaque (converted from planes).
    void lend(const uint8_t* rgba, int32_t width, int32_t height, std::shared_ptr<const void> keep,
              bool knownOpaque = false);
    // Room for straight-alpha RGBA of the size, written in place (a readback), then
    // finished by writtenInPlace(), which premultiplies it unless every pixel is opaque
    // (`knownOpaque` spares the scan of a picture written opaque).
    uint8_t* writeInPlace(int32_t width, int32_t height);
    void writtenInPlace(bool knownOpaque = false);
    const uint32_t* data() const { return lent ? lent : pixels.data(); }
    // Straight-alpha RGBA again (exact for opaque pixels), for a texture upload.
    void straightInto(std::vector<uint8_t>& rgba) const;
};

struct LiveCpuRect {
    int32_t x = 0, y = 0, width = 0, height = 0;
};

// Where a picture lands: the box (x, y, w, h) turned by angleDeg about its centre, showing
// the picture's part (u, v, du, dv) in texture units (a negative extent mirrors it).
struct LiveCpuPlacement {
    double x = 0, y = 0, w = 0, h = 0;
    double u = 0, v = 0, du = 1, dv = 1;
    double angleDeg = 0;
};

// The colour key of a keyed draw, in 0..1 units as the GPU shader takes them.
struct LiveCpuKey {
    float red = 0, green = 1, blue = 0;
    float threshold = 0.4f, softness = 0.1f, spill = 0.1f;
    float clipBlack = 0.0f, clipWhite = 1.0f;
};

// Composes the canvas on the CPU: bilinear scaled, turned and corner-pinned pictures,
// alpha and keys, blurred fills, sampled and blended as the GPU path samples and blends
// them, so both give the same picture. One canvas, RGBA rows top-down.
class LiveCpuCompositor {
public:
    LiveCpuCompositor() = default;
    ~LiveCpuCompositor();
    LiveCpuCompositor(const LiveCpuCompositor&) = delete;
    LiveCpuCompositor& operator=(const LiveCpuCompositor&) = delete;

    // Starts a picture of the size filled with `argb` (left as it was without `fill`: the
    // caller covers all of it). False when it cannot be made. The colour goes only where
    // no opaque picture was copied before anything blends: windows that cover the canvas
    // leave nothing to fill.
    bool begin(int32_t width, int32_t height, uint32_t argb, bool fill = true);
    const uint8_t* pixels() const
    {
        settle();
        return canvas_ ? reinterpret_cast<const uint8_t*>(canvas_->data()) : nullptr;
    }
    // Keeps the finished picture's pixels as they are for as long as it is held: the next
    // begin draws into another canvas while this one is held, so readers on other threads
    // (the encoder, the monitor) take the picture without a copy of their own.
    std::shared_ptr<const void> keepPixels() const
    {
        settle();
        return canvas_;
    }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }

    // The picture at `alpha` over what lies there, inside `clip` when given.
    void drawPicture(const LiveCpuPicture& picture, const LiveCpuPlacement& place, float alpha = 1.0f,
                     const LiveCpuRect* clip = nullptr);
    // The same with the colour key taken out (the key applies to the sampled colour).
    void drawKeyed(const LiveCpuPicture& picture, const LiveCpuPlacement& place, float alpha,
                   const LiveCpuKey& key, const LiveCpuRect* clip = nullptr);
    // A blurred copy of the picture covering `box` (the canvas of size W x H reduced to a
    // small picture, then blurred twice), drawn only in `bands` at `alpha`.
    void drawBlurFill(const LiveCpuPicture& picture, const LiveCpuRect& box, int32_t canvasWidth,
                      int32_t canvasHeight, const std::vector<LiveCpuRect>& bands, float alpha, bool opaque);

    // Lays premultiplied RGBA rows, bottom row first (as the GPU reads them back), over
    // the canvas rectangle `at`.
    void layPatch(const uint8_t* rows, const LiveCpuRect& at);

    // Draws go into a transparent layer of the box until endLayer lays it over the canvas
    // with the box's corners moved to `corners` (TL, TR, BR, BL). Not nested.
    bool beginLayer(const LiveCpuRect& box);
    void endLayer(const std::array<LivePinPoint, 4>& corners);
    // Ends the layer as a reflection: its part `from` (canvas units, TL, TR, BR, BL) onto
    // `quad` at `strength`, fading from full at from's BR–BL edge to nothing at fadeEnd
    // of the way to its TL–TR edge (by a power of 1.6), only inside `clip`.
    void endReflection(const std::array<LivePinPoint, 4>& quad, const std::array<LivePinPoint, 4>& from,
                       float strength, float fadeEnd, const LiveCpuRect& clip);

private:
    struct Target {
        pixman_image_t* image = nullptr;
        int32_t originX = 0, originY = 0; // canvas position of the target's first pixel
        int32_t width = 0, height = 0;
    };
    void composite(pixman_image_t* source, pixman_image_t* mask, const LiveCpuPlacement& place,
                   int32_t sourceWidth, int32_t sourceHeight, const LiveCpuRect* clip, bool over);
    // The target pixels the placement covers, clipped; empty when none.
    LiveCpuRect coveredRect(const LiveCpuPlacement& place, const LiveCpuRect* clip) const;
    void releaseImages();
    // Lays the begun colour where no copy has covered it yet; every draw that blends, and
    // every read, comes after it.
    void settle() const;
    void compositeLayer(const pixman_f_transform& toLayer, const LiveCpuRect& r, pixman_image_t* coverage);
    // The layer over the canvas through a perspective `toLayer` (canvas to layer pixels).
    void drawPerspective(const pixman_f_transform& toLayer, const LiveCpuRect& r, pixman_image_t* coverage);

    // A canvas and its image; the pixels live while a reader keeps them (keepPixels).
    struct Canvas {
        std::shared_ptr<std::vector<uint32_t>> pixels;
        pixman_image_t* image = nullptr;
    };
    // The canvas of the next picture: the current one unless a reader still keeps it.
    bool takeFreeCanvas();
    void dropSpareCanvases();

    // Written by settle() from the const read too (the vector, not the pointer).
    std::shared_ptr<std::vector<uint32_t>> canvas_;
    std::vector<Canvas> spareCanvases_;
    mutable bool fillPending_ = false;
    uint32_t fillPixel_ = 0;
    // What opaque copies covered while the fill was pending.
    mutable std::vector<LiveCpuRect> copied_;
    int32_t width_ = 0, height_ = 0;
    pixman_image_t* canvasImage_ = nullptr;
    Target target_;
    std::vector<uint32_t> layer_;
    LiveCpuRect layerBox_;
    pixman_image_t* layerImage_ = nullptr;
    std::vector<uint32_t> scratch_, small_, smallBlur_;
    std::vector<uint64_t> lanes_;
};

} // namespace tarnwicklive
