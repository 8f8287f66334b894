#pragma once

namespace tarnwick {

// Matrix of a Y'CbCr picture.
enum class YuvMatrix { Bt601, Bt709, Bt2020 };

// How the Y, U and V planes of a picture turn into RGB: the matrix, and whether the
// levels use the full 0-255 range or the limited (studio) 16-235 / 16-240 range.
// Decoders report it per picture; the renderer converts with it, so black stays black
// and colours keep their hue whatever the clip was encoded with.
struct YuvColor {
    YuvMatrix matrix = YuvMatrix::Bt709;
    bool fullRange = false;

    bool operator==(const YuvColor& other) const
    {
        return matrix == other.matrix && fullRange == other.fullRange;
    }
    bool operator!=(const YuvColor& other) const { return !(*this == other); }
};

} // namespace tarnwick
