#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

#include "live/engine/design_scale.h"

namespace tarnwicklive {

// Copies a Cairo ARGB32 image (premultiplied, native-endian words) out as R, G, B, A bytes
// with alpha not premultiplied, rows top to bottom, each exactly width × 4 bytes whatever
// the surface's stride. False, with the outputs untouched, for a surface in error.
bool readBitmapRgba(cairo_surface_t* surface, std::vector<uint8_t>& pixels, int32_t& width, int32_t& height);

// A transparent ARGB32 surface for a picture of width × height design pixels drawn at
// `scale` (each side at least 1), and a context on it whose user space is the design's:
// everything drawn through it lands scaled. False, nothing made, when Cairo refuses.
bool makeDesignSurface(int32_t width, int32_t height, const LiveDesignScale& scale, cairo_surface_t*& surface,
                       cairo_t*& context);

// A still picture file as a premultiplied ARGB32 surface, or null when it does not load.
cairo_surface_t* loadTextPicture(const std::string& path);

} // namespace tarnwicklive
