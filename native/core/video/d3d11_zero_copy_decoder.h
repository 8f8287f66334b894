#pragma once

#include "core/gl/d3d_gl_interop.h"
#include "core/video/i_video_decoder.h"

namespace tarnwick {

// The GPU zero-copy decoder: hardware decode straight into a texture that OpenGL draws
// without copies, read through frameOes(). This system cannot share decoder surfaces
// with OpenGL (no dma-buf import), so open() always fails with one log line and the
// owners fall back to their CPU decoders. It never offers CPU pictures.
class D3d11ZeroCopyDecoder : public IVideoDecoder {
public:
    D3d11ZeroCopyDecoder() = default;
    ~D3d11ZeroCopyDecoder() override;

    // Whether zero-copy decoding can work on this system at all.
    static bool available();

    bool open(const std::string& path) override;
    bool decodeFrameRgba(uint8_t*) override { return false; }
    bool seek(double timeSec) override;
    void close() override;
    int32_t width() const override { return width_; }
    int32_t height() const override { return height_; }
    double fps() const override { return fps_; }
    bool isOpen() const override { return isOpen_; }
    double durationSec() const override { return durationSec_; }
    // The turn is applied on the GPU.
    int32_t rotationDeg() const override { return 0; }
    int64_t lastFramePts() const override { return lastFramePtsUs_; }
    bool decodeFrameYuv(const uint8_t**, const uint8_t**, const uint8_t**, int32_t*, int32_t*, bool*) override
    {
        return false;
    }
    bool supportsOES() const override { return true; }
    bool frameOes(double timeSec, double loopLengthSec, bool forceSeek, uint32_t* texture) override;

private:
    D3dGlInterop interop;
    uint32_t glTexture_ = 0;
    bool hasFrame_ = false;
    int32_t width_ = 0;
    int32_t height_ = 0;
    double fps_ = 0.0;
    double durationSec_ = 0.0;
    int64_t lastFramePtsUs_ = -1;
    bool isOpen_ = false;
};

} // namespace tarnwick
