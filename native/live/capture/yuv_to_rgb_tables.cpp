/*
 * Precomputes, for each possible sample code, its contribution to red, green and blue, so that a
 * pixel needs only lookups and additions. The tables are members rewritten in place, so prepare()
 * must not run while another thread reads them.
 */
#include "live/capture/yuv_to_rgb_tables.h"

#include <cmath>

namespace tarnwicklive {

void YuvToRgbTables::prepare(int bits, int matrix, bool full)
{
    if (bits == bits_ && matrix == matrix_ && full == full_)
        return;
    bits_ = bits;
    matrix_ = matrix;
    full_ = full;

    double kr = 0.2126, kb = 0.0722;
    if (matrix == 1) {
        kr = 0.299;
        kb = 0.114;
    } else if (matrix == 3) {
        kr = 0.2627;
        kb = 0.0593;
    }
    const double kg = 1.0 - kr - kb;
    const int codes = 1 << bits;
    // Limited-range levels are defined for 8 bits and grow with depth: at 10 bits unit is 4, so
    // luma 64 maps to 0 and 940 to 255.
    const double unit = static_cast<double>(1 << (bits - 8));
    const double yScale = full ? 255.0 / (codes - 1) : 255.0 / (219.0 * unit);
    const double cScale = full ? 255.0 / (codes - 1) : 255.0 / (224.0 * unit);
    const double yOffset = full ? 0.0 : 16.0 * unit;
    const double c0 = 128.0 * unit;
    const auto fixed = [](double v) { return static_cast<int32_t>(std::lround(v * 65536.0)); };

    y.resize(codes);
    crR.resize(codes);
    cbG.resize(codes);
    crG.resize(codes);
    cbB.resize(codes);
    for (int i = 0; i < codes; ++i) {
        const double d = (i - c0) * cScale;
        y[i] = fixed((i - yOffset) * yScale);
        crR[i] = fixed(2.0 * (1.0 - kr) * d);
        cbB[i] = fixed(2.0 * (1.0 - kb) * d);
        cbG[i] = fixed(-2.0 * kb * (1.0 - kb) / kg * d);
        crG[i] = fixed(-2.0 * kr * (1.0 - kr) / kg * d);
    }
}

} // namespace tarnwicklive
