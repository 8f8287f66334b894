#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "live/sources/live_yuv_planes.h"

struct SwsContext;

namespace tarnwicklive {

// The source pixels a window shows of a picture, and the size it is drawn at.
struct LiveShownPart {
    int32_t x = 0, y = 0, width = 0, height = 0; // in the picture; even x and y
    int32_t outWidth = 0, outHeight = 0;
    bool operator==(const LiveShownPart&) const = default;
};

// The part of a width x height picture that texture units (u, v, du, dv; negative extents
// mirror) select, grown outward to whole pixels and even corners (the 4:2:0 chroma pairs),
// drawn over `drawnWidth` x `drawnHeight` canvas pixels: the size it is converted at is
// that, but never more than the part itself (a picture drawn larger is scaled up as it is
// drawn), and at least one pixel.
LiveShownPart liveShownPart(int32_t width, int32_t height, double u, double v, double du, double dv,
                            double drawnWidth, double drawnHeight);

// Converts a part of 4:2:0 planes to RGBA and scales it in one pass, at the size it is
// shown: a quarter-canvas window of a full-size clip costs a quarter of the full
// conversion, and no full-size RGBA copy is made. The colour matrix and range are the
// planes' own. Keeps a scaler for each of the last few shapes (the program's and the
// preview's windows ask one decoder for two sizes, frame after frame). One thread at a time.
class LivePlaneScaler {
public:
    LivePlaneScaler() = default;
    ~LivePlaneScaler();
    LivePlaneScaler(const LivePlaneScaler&) = delete;
    LivePlaneScaler& operator=(const LivePlaneScaler&) = delete;

    // `rgba` receives part.outWidth x part.outHeight pixels, rows top-down, alpha full.
    // False, writing nothing, for incomplete planes or a part outside the picture.
    bool convert(const LiveYuvPlanes& planes, const LiveShownPart& part, uint8_t* rgba);

    // Scalers kept at most: more shapes than this at once make the oldest one go.
    static constexpr size_t kKept = 4;

private:
    struct Shape {
        int32_t width = 0, height = 0, outWidth = 0, outHeight = 0, matrix = 0;
        bool nv12 = false, fullRange = false;
        bool operator==(const Shape&) const = default;
    };
    struct Kept {
        Shape shape;
        SwsContext* context = nullptr;
        uint64_t lastUse = 0;
    };
    SwsContext* contextFor(const Shape& shape);

    std::vector<Kept> kept_;
    uint64_t uses_ = 0;
};

} // namespace tarnwicklive
