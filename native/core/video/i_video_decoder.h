#pragma once

#include "core/video/yuv_color.h"
#include "core/video/yuv_plane_copy.h"

#include <cstdint>
#include <string>

namespace tarnwick {

// The decoder interface the render engine and the studio compositor hold clips through,
// so a clip can be served by the CPU decoder, the prefetching decoder or a GPU
// zero-copy decoder without the consumer knowing which.
//
// Times are seconds unless the name says otherwise; lastFramePts() is microseconds,
// -1 when none. Operations an implementation does not support answer false, 0, 0.0
// or -1.
class IVideoDecoder {
public:
    virtual ~IVideoDecoder() = default;

    // Opens a media file; false when this implementation cannot decode it.
    virtual bool open(const std::string& path) = 0;
    // Next picture in presentation order as RGBA, width() * height() * 4 bytes, rows
    // top first without gaps. False at the end of the clip (until a seek) or on failure.
    virtual bool decodeFrameRgba(uint8_t* destination) = 0;
    // Repositions to the time; the next picture is the one at or just after it.
    virtual bool seek(double timeSec) = 0;
    virtual void close() = 0;
    virtual int32_t width() const = 0;
    virtual int32_t height() const = 0;
    virtual double fps() const = 0;
    virtual bool isOpen() const = 0;
    // 0 when the file gives none.
    virtual double durationSec() const = 0;
    // Clockwise turn the picture needs for display (0, 90, 180, 270); 0 when none or
    // when the decoder already applied it.
    virtual int32_t rotationDeg() const = 0;
    // A stored pixel's width over its height as the picture is meant to be seen (16:15
    // for 4:3 PAL SD at 720x576); 1 when the file says nothing.
    virtual double sampleAspect() const { return 1.0; }
    virtual int64_t lastFramePts() const = 0;
    // Next picture as Y, U and V planes (or Y and interleaved UV when *nv12). The planes
    // are always 8-bit 4:2:0 of width() x height(); the pointers stay valid until the
    // next decode, seek or close on the same decoder. yuvColor() tells how to turn
    // them into RGB.
    virtual bool decodeFrameYuv(const uint8_t** y, const uint8_t** u, const uint8_t** v,
                                int32_t* yStride, int32_t* uvStride, bool* nv12) = 0;
    // The next picture as decodeFrameYuv gives it, its planes put into the caller's
    // vectors (as copyYuvPlanes lays them out). A decoder that keeps pictures of its own
    // swaps them in and keeps the caller's old vectors for later pictures.
    virtual bool takeFrameYuv(std::vector<uint8_t>& y, std::vector<uint8_t>& u, std::vector<uint8_t>& v,
                              int32_t& yStride, int32_t& uvStride, bool& nv12)
    {
        const uint8_t *py = nullptr, *pu = nullptr, *pv = nullptr;
        if (!decodeFrameYuv(&py, &pu, &pv, &yStride, &uvStride, &nv12) || !py || !pu)
            return false;
        copyYuvPlanes(py, pu, pv, yStride, uvStride, height(), nv12, y, u, v);
        return true;
    }
    virtual bool supportsGL() const { return false; }
    // Picture for a time as GL plane textures. No decoder offers it.
    virtual bool frameGl(double /*timeSec*/, uint32_t* /*yTexture*/, uint32_t* /*uvTexture*/,
                         uint32_t* /*vTexture*/)
    {
        return false;
    }
    virtual bool supportsOES() const { return false; }
    // Picture for a time as one ready RGBA GL texture (GPU decoders only).
    virtual bool frameOes(double /*timeSec*/, double /*loopLengthSec*/, bool /*forceSeek*/,
                          uint32_t* /*texture*/)
    {
        return false;
    }
    // Matrix and range of the planes of the last decodeFrameYuv picture.
    virtual YuvColor yuvColor() const { return YuvColor{}; }
};

} // namespace tarnwick
