#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

#include "live/engine/live_records.h"

namespace tarnwicklive {

// One text item as a transparent RGBA bitmap of exactly its box (width and height each
// 1..8192, made `scale` times that size): box fill when fillGroup, plate, then the glyph outlines with shadow, stroke
// and fill. Rows top-down, alpha not premultiplied. False, outputs untouched, when the
// bitmap cannot be made.
bool renderTextItem(const std::string& text, const LiveTextStyle& style, std::vector<uint8_t>& pixels,
                    int32_t& outWidth, int32_t& outHeight, const LiveDesignScale& scale = {});

// The style's box fill (colour, gradient, picture) over (0, 0, width, height).
void paintBoxFill(cairo_t* cr, const LiveTextStyle& style, double width, double height);

// Paints a path of glyph outlines (device space) with the style's shadow, stroke and fill.
void paintTextPath(cairo_t* cr, const cairo_path_t* path, const LiveTextStyle& style);

} // namespace tarnwicklive
