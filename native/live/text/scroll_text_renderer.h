#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "live/engine/design_scale.h"
#include "live/engine/live_records.h"

namespace tarnwicklive {

// Widest strip made for a ticker; a longer text is cut here (one log line).
inline constexpr int32_t kScrollStripMaxWidth = 16384;

// A scroll bar's text as one strip bitmap (RGBA rows top-down, alpha not premultiplied):
// one line (line feeds read as blanks, carriage returns dropped), optionally slanted, with
// the style's picture before or after it, made `scale` times its size (the cut applies to
// the unscaled width). False for an empty text or a bitmap failure.
bool renderScrollText(const std::string& text, const LiveScrollStyle& style, std::vector<uint8_t>& pixels,
                      int32_t& outWidth, int32_t& outHeight, const LiveDesignScale& scale = {});

} // namespace tarnwicklive
