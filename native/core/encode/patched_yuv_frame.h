#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/image/canvas_rect.h"

namespace tarnwick {

// 8-bit 4:2:0 planes to write into. NV12 gives u and v one interleaved plane: v = u + 1
// and uvStep 2.
struct YuvPlanes {
    uint8_t* y = nullptr;
    uint8_t* u = nullptr;
    uint8_t* v = nullptr;
    ptrdiff_t yStride = 0, uvStride = 0;
    int32_t uvStep = 1;
};

// Lays a premultiplied RGBA patch (rows bottom first, as OpenGL reads them back) over the
// rectangle `at` of BT.601 limited-range 4:2:0 planes: the result is what converting the
// picture drawn over the planes' own colours would give, chroma the mean of each 2x2
// block. Those colours are the RGB the planes show, clamped: planes can hold colours
// outside RGB, and a layer must not blend with the part no display shows. Where the patch is opaque it gives exactly rgbaToYuv420's values; where it is
// fully transparent the planes are left as they are. `at` lies on even bounds.
void layPatchOver(const uint8_t* patch, const CanvasRect& at, const YuvPlanes& planes);

// A picture handed to the encoder as its video's 4:2:0 planes plus the patches drawn over
// them. One block: the planes packed as CanvasYuvReader packs them (height rows of Y,
// then height/2 rows of U half | V half, each width bytes), a header (what the planes
// hold, the patch count, the rectangles), then the patches' RGBA bytes one after the
// other.
class PatchedYuvFrame {
public:
    // What the packed planes hold: nothing (a black picture), or a limited-range picture
    // in BT.601 or in BT.709 (turned into BT.601 on the way).
    enum class Planes : uint32_t { None, Bt601, Bt709 };

    static size_t bytes(int32_t width, int32_t height, const std::vector<CanvasRect>& patches);
    // Writes the header; returns where the first patch's pixels go.
    static uint8_t* writeHeader(uint8_t* frame, int32_t width, int32_t height, Planes planes,
                                const std::vector<CanvasRect>& patches);
    // Builds the picture into `planes`: the packed planes (or black where there are none)
    // with every patch laid over them. False when the header does not fit the picture.
    // `planes` may be packedPlanes of the frame itself: then it is built in place.
    static bool compose(const uint8_t* frame, int32_t width, int32_t height, const YuvPlanes& planes);
    // The frame's own packed planes as planes to write (U and V rows width bytes apart).
    static YuvPlanes packedPlanes(uint8_t* frame, int32_t width, int32_t height);
};

} // namespace tarnwick
