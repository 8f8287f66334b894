/*
 * Chooses one worker decoder per open() and passes the calls on to it. With zero-copy allowed, the
 * GPU decoder is tried first; if it refuses, the subclass is told through zeroCopyUnavailable()
 * and then asked for a CPU decoder. The worker is the only state shared by the methods, and each
 * forwarder checks it for null, so calls before open() or after a failed one are answered here.
 */
#include "core/video/fallback_video_decoder.h"

#include "core/video/d3d11_zero_copy_decoder.h"

namespace tarnwick {

FallbackVideoDecoder::~FallbackVideoDecoder()
{
    if (innerDecoder)
        innerDecoder->close();
}

bool FallbackVideoDecoder::open(const std::string& path)
{
    // The old worker goes before a new one is tried, so a failed reopen leaves no worker instead
    // of the previous clip.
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
        // Told before the CPU attempt, so the subclass hears of it even when the CPU decoder then
        // fails too.
        zeroCopyUnavailable();
    }
    innerDecoder = openCpuDecoder(path, hwAccelOff);
    return innerDecoder != nullptr;
}

bool FallbackVideoDecoder::decodeFrameRgba(uint8_t* destination)
{
    return innerDecoder && innerDecoder->decodeFrameRgba(destination);
}

bool FallbackVideoDecoder::seek(double timeSec)
{
    return innerDecoder && innerDecoder->seek(timeSec);
}

void FallbackVideoDecoder::close()
{
    // The worker is closed but kept: inner() stays non-null and later calls still reach the closed
    // decoder until the next open() replaces it.
    if (innerDecoder)
        innerDecoder->close();
}

int32_t FallbackVideoDecoder::width() const { return innerDecoder ? innerDecoder->width() : 0; }
int32_t FallbackVideoDecoder::height() const { return innerDecoder ? innerDecoder->height() : 0; }
double FallbackVideoDecoder::fps() const { return innerDecoder ? innerDecoder->fps() : 0.0; }
bool FallbackVideoDecoder::isOpen() const { return innerDecoder && innerDecoder->isOpen(); }
double FallbackVideoDecoder::durationSec() const { return innerDecoder ? innerDecoder->durationSec() : 0.0; }
int32_t FallbackVideoDecoder::rotationDeg() const { return innerDecoder ? innerDecoder->rotationDeg() : 0; }
// Without a worker the pixels count as square, as in the interface's default.
double FallbackVideoDecoder::sampleAspect() const { return innerDecoder ? innerDecoder->sampleAspect() : 1.0; }
int64_t FallbackVideoDecoder::lastFramePts() const { return innerDecoder ? innerDecoder->lastFramePts() : -1; }

bool FallbackVideoDecoder::decodeFrameYuv(const uint8_t** y, const uint8_t** u, const uint8_t** v,
                                          int32_t* yStride, int32_t* uvStride, bool* nv12)
{
    return innerDecoder && innerDecoder->decodeFrameYuv(y, u, v, yStride, uvStride, nv12);
}

bool FallbackVideoDecoder::takeFrameYuv(std::vector<uint8_t>& y, std::vector<uint8_t>& u, std::vector<uint8_t>& v,
                                        int32_t& yStride, int32_t& uvStride, bool& nv12)
{
    // Forwarded instead of left to the base class, whose version copies the planes; a worker with
    // its own pictures can swap vectors.
    return innerDecoder && innerDecoder->takeFrameYuv(y, u, v, yStride, uvStride, nv12);
}

bool FallbackVideoDecoder::supportsGL() const
{
    return innerDecoder && innerDecoder->supportsGL();
}

bool FallbackVideoDecoder::frameGl(double timeSec, uint32_t* yTexture, uint32_t* uvTexture, uint32_t* vTexture)
{
    return innerDecoder && innerDecoder->frameGl(timeSec, yTexture, uvTexture, vTexture);
}

bool FallbackVideoDecoder::supportsOES() const
{
    return innerDecoder && innerDecoder->supportsOES();
}

bool FallbackVideoDecoder::frameOes(double timeSec, double loopLengthSec, bool forceSeek, uint32_t* texture)
{
    return innerDecoder && innerDecoder->frameOes(timeSec, loopLengthSec, forceSeek, texture);
}

YuvColor FallbackVideoDecoder::yuvColor() const
{
    return innerDecoder ? innerDecoder->yuvColor() : YuvColor{};
}

} // namespace tarnwick
