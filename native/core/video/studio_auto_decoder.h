#pragma once

#include "core/video/i_video_decoder.h"

#include <memory>

namespace tarnwick {

// The clip decoder of studio composites (background and foreground): the GPU
// zero-copy decoder when allowed and it opens, else a StudioPrefetchDecWrapper. Every
// call goes to whichever opened; with none, calls answer their "nothing" values.
class StudioAutoDecoder : public IVideoDecoder {
public:
    StudioAutoDecoder() = default;
    ~StudioAutoDecoder() override;

    // From the job: "studioZeroCopy", and "hwAccel" == 2 for hwAccelOff. Before open().
    void setAllowZeroCopy(bool allow) { allowZeroCopy = allow; }
    void setHwAccelOff(bool off) { hwAccelOff = off; }
    IVideoDecoder* inner() const { return innerDecoder.get(); }

    bool open(const std::string& path) override;
    bool decodeFrameRgba(uint8_t* destination) override;
    bool seek(double timeSec) override;
    void close() override;
    int32_t width() const override;
    int32_t height() const override;
    double fps() const override;
    bool isOpen() const override;
    double durationSec() const override;
    int32_t rotationDeg() const override;
    int64_t lastFramePts() const override;
    bool decodeFrameYuv(const uint8_t** y, const uint8_t** u, const uint8_t** v, int32_t* yStride,
                        int32_t* uvStride, bool* nv12) override;
    bool supportsGL() const override;
    bool frameGl(double timeSec, uint32_t* yTexture, uint32_t* uvTexture, uint32_t* vTexture) override;
    bool supportsOES() const override;
    bool frameOes(double timeSec, double loopLengthSec, bool forceSeek, uint32_t* texture) override;
    YuvColor yuvColor() const override;

private:
    std::unique_ptr<IVideoDecoder> innerDecoder;
    bool allowZeroCopy = false;
    bool hwAccelOff = false;
};

} // namespace tarnwick
