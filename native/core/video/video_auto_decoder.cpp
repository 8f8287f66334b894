#include "core/video/video_auto_decoder.h"

#include "core/video/d3d11_zero_copy_decoder.h"
#include "core/video/ffmpeg_dec_wrapper.h"

namespace tarnwick {

VideoAutoDecoder::~VideoAutoDecoder()
{
    if (innerDecoder)
        innerDecoder->close();
}

bool VideoAutoDecoder::open(const std::string& path)
{
    if (innerDecoder) {
        innerDecoder->close();
        innerDecoder.reset();
    }
    if (allowZeroCopy) {
        auto gpu = std::make_unique<D3d11ZeroCopyDecoder>();
        if (gpu->open(path)) {
            innerDecoder = std::move(gpu);
            return true;
        }
        gpu->close();
    }
    auto cpu = std::make_unique<FFmpegDecWrapper>();
    cpu->setHwAccelOff(hwAccelOff);
    if (!cpu->open(path))
        return false;
    innerDecoder = std::move(cpu);
    return true;
}

bool VideoAutoDecoder::decodeFrameRgba(uint8_t* destination)
{
    return innerDecoder && innerDecoder->decodeFrameRgba(destination);
}

bool VideoAutoDecoder::seek(double timeSec)
{
    return innerDecoder && innerDecoder->seek(timeSec);
}

void VideoAutoDecoder::close()
{
    if (innerDecoder)
        innerDecoder->close();
}

int32_t VideoAutoDecoder::width() const { return innerDecoder ? innerDecoder->width() : 0; }
int32_t VideoAutoDecoder::height() const { return innerDecoder ? innerDecoder->height() : 0; }
double VideoAutoDecoder::fps() const { return innerDecoder ? innerDecoder->fps() : 0.0; }
bool VideoAutoDecoder::isOpen() const { return innerDecoder && innerDecoder->isOpen(); }
double VideoAutoDecoder::durationSec() const { return innerDecoder ? innerDecoder->durationSec() : 0.0; }
int32_t VideoAutoDecoder::rotationDeg() const { return innerDecoder ? innerDecoder->rotationDeg() : 0; }
int64_t VideoAutoDecoder::lastFramePts() const { return innerDecoder ? innerDecoder->lastFramePts() : -1; }

bool VideoAutoDecoder::decodeFrameYuv(const uint8_t** y, const uint8_t** u, const uint8_t** v,
                                      int32_t* yStride, int32_t* uvStride, bool* nv12)
{
    return innerDecoder && innerDecoder->decodeFrameYuv(y, u, v, yStride, uvStride, nv12);
}

bool VideoAutoDecoder::supportsOES() const
{
    return innerDecoder && innerDecoder->supportsOES();
}

bool VideoAutoDecoder::frameOes(double timeSec, double loopLengthSec, bool forceSeek, uint32_t* texture)
{
    return innerDecoder && innerDecoder->frameOes(timeSec, loopLengthSec, forceSeek, texture);
}

YuvColor VideoAutoDecoder::yuvColor() const
{
    return innerDecoder ? innerDecoder->yuvColor() : YuvColor{};
}

} // namespace tarnwick
