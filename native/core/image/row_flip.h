#pragma once

#include <cstdint>

namespace tarnwick {

// Reverses the row order of an RGBA picture (width * 4 bytes a row, no gaps) in place:
// GL reads canvases bottom row first, while pictures elsewhere run top to bottom.
void flipRgbaRows(uint8_t* rgba, int32_t width, int32_t height);

} // namespace tarnwick
