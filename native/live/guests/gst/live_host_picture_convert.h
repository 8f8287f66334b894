#pragma once

#include <cstdint>
#include <vector>

namespace tarnwicklive {

// The host picture for the guests: RGBA (alpha ignored) halved into I420 with BT.601
// limited-range integer maths, Y plane (W × H) then U then V (W/2 × H/2 each), where W and
// H are half the source sides with the lowest bit cleared, at least 2. The halving reads
// source pixels up to row and column 4·i+2, so a source side under 3 is refused (false).
// out is only resized.
bool halfSizeI420(const uint8_t* rgba, int32_t width, int32_t height, std::vector<uint8_t>& out,
                  int32_t& outWidth, int32_t& outHeight);

} // namespace tarnwicklive
