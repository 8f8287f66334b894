#pragma once

#include <cstdint>

namespace tarnwick {

// A decoded still picture: RGBA, 4 bytes a pixel, rows of width * 4 bytes back to back.
// The caller owns pixels and releases them with releaseLoadedImage (or by ownerKind:
// 0 stb_image and 1 plain heap block -> free, 2 FFmpeg allocation -> av_free).
struct LoadedImage {
    uint8_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t ownerKind = 0;

    static constexpr int32_t kOwnerStb = 0;
    static constexpr int32_t kOwnerHeap = 1;
    static constexpr int32_t kOwnerFFmpeg = 2;
};

// Frees the pixels according to ownerKind and clears the record.
void releaseLoadedImage(LoadedImage& image);

} // namespace tarnwick
