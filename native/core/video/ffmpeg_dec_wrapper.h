/*
 * Passes each call straight to the VideoDecoder it owns, with no thread, queue or cached values in
 * between, so every answer is the decoder's state at that moment.
 */
#pragma once

#include "core/video/i_video_decoder.h"
#include "core/video/video_decoder.h"

namespace tarnwick {

// IVideoDecoder over one VideoDecoder, decoding on the caller's thread.
class FFmpegDecWrapper : public IVideoDecoder {
public:
    FFmpegDecWrapper() = default;
    ~FFmpegDecWrapper() override { decoder.close(); }

    // Only stored here; a change made while a clip is open waits for the next open().
    void setHwAccelOff(bool off) { hwAccelOff = off; }

    bool open(const std::string& path) override
    {
        // Handed over before decoder.open(), on each open, so that this open already follows it.
        decoder.setHwAccelOff(hwAccelOff);
        return decoder.open(path);
    }
    bool decodeFrameRgba(uint8_t* destination) override { return decoder.decodeFrameRgba(destination); }
    bool seek(double timeSec) override { return decoder.seek(timeSec); }
    void close() override { decoder.close(); }
    int32_t width() const override { return decoder.width(); }
    int32_t height() const override { return decoder.height(); }
    double fps() const override { return decoder.fps(); }
    bool isOpen() const override { return decoder.isOpen(); }
    double durationSec() const override { return decoder.durationSec(); }
    int32_t rotationDeg() const override { return decoder.rotationDeg(); }
    double sampleAspect() const override { return decoder.sampleAspect(); }
    int64_t lastFramePts() const override { return decoder.lastFramePtsUs(); }
    // The pointers are the decoder's own planes; takeFrameYuv() is not overridden, so the base
    // class copies them into the caller's vectors.
    bool decodeFrameYuv(const uint8_t** y, const uint8_t** u, const uint8_t** v, int32_t* yStride,
                        int32_t* uvStride, bool* nv12) override
    {
        return decoder.decodeFrameYuv(y, u, v, yStride, uvStride, nv12);
    }
    YuvColor yuvColor() const override { return decoder.yuvColor(); }

private:
    VideoDecoder decoder;
    bool hwAccelOff = false;
};

} // namespace tarnwick
