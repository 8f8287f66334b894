#pragma once

#include "core/video/i_video_decoder.h"

#include <memory>

namespace tarnwick {

// A clip decoder that picks its worker at open(): the GPU zero-copy decoder when allowed
// and it opens, else the CPU decoder the subclass makes. Every call goes to whichever
// opened; with none, calls answer their "nothing" values.
class FallbackVideoDecoder : public IVideoDecoder {
public:
    ~FallbackVideoDecoder() override;

    // Set both before open().
    void setAllowZeroCopy(bool allow) { allowZeroCopy = allow; }
    void setHwAccelOff(bool off) { hwAccelOff = off; }
    // The decoder that opened; null before a successful open().
    IVideoDecoder* inner() const { return innerDecoder.get(); }

    bool open(const std::string& path) final;
    bool decodeFrameRgba(uint8_t* destination) override;
    bool seek(double timeSec) override;
    void close() override;
    int32_t width() const override;
    int32_t height() const override;
    double fps() const override;
    bool isOpen() const override;
    double durationSec() const override;
    int32_t rotationDeg() const override;
    double sampleAspect() const override;
    int64_t lastFramePts() const override;
    bool decodeFrameYuv(const uint8_t** y, const uint8_t** u, const uint8_t** v, int32_t* yStride,
                        int32_t* uvStride, bool* nv12) override;
    bool takeFrameYuv(std::vector<uint8_t>& y, std::vector<uint8_t>& u, std::vector<uint8_t>& v, int32_t& yStride,
                      int32_t& uvStride, bool& nv12) override;
    bool supportsGL() const override;
    bool frameGl(double timeSec, uint32_t* yTexture, uint32_t* uvTexture, uint32_t* vTexture) override;
    bool supportsOES() const override;
    bool frameOes(double timeSec, double loopLengthSec, bool forceSeek, uint32_t* texture) override;
    YuvColor yuvColor() const override;

protected:
    // The CPU decoder, opened on the path; null when it cannot open it.
    virtual std::unique_ptr<IVideoDecoder> openCpuDecoder(const std::string& path, bool hwAccelOff) = 0;
    // Called when zero-copy was allowed but the GPU decoder did not open.
    virtual void zeroCopyUnavailable() {}

private:
    std::unique_ptr<IVideoDecoder> innerDecoder;
    bool allowZeroCopy = false;
    bool hwAccelOff = false;
};

} // namespace tarnwick
