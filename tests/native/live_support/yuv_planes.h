#pragma once

#include <cstdint>
#include <vector>

namespace livetest {

// An RGBA picture as limited-range BT.709 4:2:0 planes, Y then U then V (even sizes), the
// way decoded clips reach the live engine.
std::vector<uint8_t> yuv420PlanesOf(const std::vector<uint8_t>& rgba, int w, int h);

} // namespace livetest
