#include "core/video/studio_auto_decoder.h"

#include "core/video/d3d11_zero_copy_decoder.h"
#include "core/video/studio_prefetch_dec_wrapper.h"

#include <cstdio>

namespace tarnwick {

StudioAutoDecoder::~StudioAutoDecoder()
{
    if (innerDecoder)
        innerDecoder->close();
}

bool StudioAutoDecoder::open(const std::string& path)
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
        std::fprintf(stderr, "[RenderEngine] Studio: zero-copy GPU decode unavailable -> CPU prefetch fallback\n");
    }
    auto cpu = std::make_unique<StudioPrefetchDecWrapper>();
    cpu->setHwAccelOff(hwAccelOff);
    if (!cpu->open(path)) {
        cpu->close();
        return false;
    }
    innerDecoder = std::move(cpu);
    return true;
}

bool StudioAutoDecoder::decodeFrameRgba(uint8_t* destination)
{
    return innerDecoder && innerDecoder->decodeFrameRgba(destination);
}

bool StudioAutoDecoder::seek(double timeSec)
{
    return innerDecoder && innerDecoder->seek(timeSec);
}

void StudioAutoDecoder::close()
{
    if (innerDecoder)
        innerDecoder->close();
}

int32_t StudioAutoDecoder::width() const { return innerDecoder ? innerDecoder->width() : 0; }
int32_t StudioAutoDecoder::height() const { return innerDecoder ? innerDecoder->height() : 0; }
double StudioAutoDecoder::fps() const { return innerDecoder ? innerDecoder->fps() : 0.0; }
bool StudioAutoDecoder::isOpen() const { return innerDecoder && innerDecoder->isOpen(); }
double StudioAutoDecoder::durationSec() const { return innerDecoder ? innerDecoder->durationSec() : 0.0; }
int32_t StudioAutoDecoder::rotationDeg() const { return innerDecoder ? innerDecoder->rotationDeg() : 0; }
int64_t StudioAutoDecoder::lastFramePts() const { return innerDecoder ? innerDecoder->lastFramePts() : -1; }

bool StudioAutoDecoder::decodeFrameYuv(const uint8_t** y, const uint8_t** u, const uint8_t** v,
                                       int32_t* yStride, int32_t* uvStride, bool* nv12)
{
    return innerDecoder && innerDecoder->decodeFrameYuv(y, u, v, yStride, uvStride, nv12);
}

bool StudioAutoDecoder::supportsGL() const
{
    return innerDecoder && innerDecoder->supportsGL();
}

bool StudioAutoDecoder::frameGl(double timeSec, uint32_t* yTexture, uint32_t* uvTexture, uint32_t* vTexture)
{
    return innerDecoder && innerDecoder->frameGl(timeSec, yTexture, uvTexture, vTexture);
}

bool StudioAutoDecoder::supportsOES() const
{
    return innerDecoder && innerDecoder->supportsOES();
}

bool StudioAutoDecoder::frameOes(double timeSec, double loopLengthSec, bool forceSeek, uint32_t* texture)
{
    return innerDecoder && innerDecoder->frameOes(timeSec, loopLengthSec, forceSeek, texture);
}

YuvColor StudioAutoDecoder::yuvColor() const
{
    return innerDecoder ? innerDecoder->yuvColor() : YuvColor{};
}

} // namespace tarnwick
