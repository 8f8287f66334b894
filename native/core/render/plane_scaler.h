#pragma once

#include <cstdint>

namespace tarnwick {

// Scales 8-bit 4:2:0 planes (I420, or NV12) into a rectangle of I420 planes with bicubic
// filtering, as the ffmpeg command's scale filter does: a clip shown in a box of the
// canvas goes straight into the picture's planes, with no RGB pass over the whole canvas.
// Keeps one converter for the last sizes it was asked for.
class PlaneScaler {
public:
    struct Source {
        const uint8_t *y = nullptr, *u = nullptr, *v = nullptr; // v unused for NV12
        int32_t yStride = 0, uvStride = 0;
        bool nv12 = false;
        int32_t width = 0, height = 0;
    };
    struct Target {
        uint8_t *y = nullptr, *u = nullptr, *v = nullptr; // the rectangle's top-left samples
        int32_t yStride = 0, uvStride = 0;
        int32_t width = 0, height = 0; // even
    };

    PlaneScaler() = default;
    ~PlaneScaler();
    PlaneScaler(PlaneScaler&& other) noexcept;
    PlaneScaler& operator=(PlaneScaler&& other) noexcept;
    PlaneScaler(const PlaneScaler&) = delete;
    PlaneScaler& operator=(const PlaneScaler&) = delete;

    bool scale(const Source& from, const Target& into);

private:
    void release();

    void* context = nullptr; // SwsContext, kept out of this header
    int32_t srcW = 0, srcH = 0, dstW = 0, dstH = 0;
    bool srcNv12 = false;
};

} // namespace tarnwick
