#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tarnwicklive {

// Copies a Cairo ARGB32 image (premultiplied, native-endian words) out as R, G, B, A bytes
// with alpha not premultiplied, rows top to bottom, each exactly width × 4 bytes whatever
// the surface's stride. False, with the outputs untouched, for a surface in error.
bool readBitmapRgba(cairo_surface_t* surface, std::vector<uint8_t>& pixels, int32_t& width, int32_t& height);

// A still picture file as a premultiplied ARGB32 surface, or null when it does not load.
cairo_surface_t* loadTextPicture(const std::string& path);

} // namespace tarnwicklive
