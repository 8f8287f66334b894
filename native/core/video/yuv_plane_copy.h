#pragma once
// Copies of a decoded picture's planes, kept because the decoder overwrites its buffers
// with the next frame.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarnwick {

// Luma is `height` rows of `yStride` bytes; U (interleaved UV for NV12) and V are half as
// many rows, rounded up, of `uvStride` bytes. NV12 has no V plane, so `vOut` is emptied then,
// as when the decoder gave none. `assign` reuses the vectors' memory picture after picture.
inline void copyYuvPlanes(const uint8_t* y, const uint8_t* uv, const uint8_t* v, int32_t yStride, int32_t uvStride,
                          int32_t height, bool nv12, std::vector<uint8_t>& yOut, std::vector<uint8_t>& uvOut,
                          std::vector<uint8_t>& vOut)
{
    const size_t chromaRows = static_cast<size_t>((height + 1) / 2);
    yOut.assign(y, y + static_cast<size_t>(yStride) * height);
    uvOut.assign(uv, uv + static_cast<size_t>(uvStride) * chromaRows);
    if (!nv12 && v)
        vOut.assign(v, v + static_cast<size_t>(uvStride) * chromaRows);
    else
        vOut.clear();
}

} // namespace tarnwick
