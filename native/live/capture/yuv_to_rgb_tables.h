#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace tarnwicklive {

// Fixed-point (16 fractional bits, 8-bit output levels) lookup tables from YUV codes to RGB
// terms for one bit depth, matrix and range; rebuilt only when one of them changes.
class YuvToRgbTables {
public:
    // matrix: 1 BT.601, 3 BT.2020, any other value BT.709.
    void prepare(int bits, int matrix, bool full);

    int bits() const { return bits_; }
    int matrix() const { return matrix_; }
    bool full() const { return full_; }

    std::vector<int32_t> y;
    std::vector<int32_t> crR;
    std::vector<int32_t> cbG;
    std::vector<int32_t> crG;
    std::vector<int32_t> cbB;

private:
    int bits_ = 0;
    int matrix_ = 0;
    bool full_ = false;
};

} // namespace tarnwicklive
