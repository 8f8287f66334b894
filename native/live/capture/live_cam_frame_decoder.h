#pragma once

#include <cstdint>
#include <vector>

#include "live/capture/camera_frame_kind.h"

struct AVCodecContext;
struct AVCodecParameters;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace tarnwicklive {

// Turns the packets of one camera stream into packed RGBA: raw formats whose layout the
// integer converters know go through them (exact, and a short frame is refused), MJPEG
// and other codecs are decoded by libavcodec, and whatever remains is scaled by swscale.
class LiveCamFrameDecoder {
public:
    explicit LiveCamFrameDecoder(const AVCodecParameters* parameters);
    ~LiveCamFrameDecoder();
    LiveCamFrameDecoder(const LiveCamFrameDecoder&) = delete;
    LiveCamFrameDecoder& operator=(const LiveCamFrameDecoder&) = delete;

    // False when the stream's format cannot be turned into pictures.
    bool usable() const { return usable_; }
    // Size the stream declares (0 when unknown until the first decoded picture).
    int width() const { return width_; }
    int height() const { return height_; }
    // True with a new picture in rgba (resized as needed) and its size.
    bool toRgba(const AVPacket* packet, std::vector<uint8_t>& rgba, int& width, int& height);

private:
    bool scale(const uint8_t* const planes[4], const int strides[4], int format, int w, int h,
               std::vector<uint8_t>& rgba);

    bool usable_ = false;
    CameraFrameKind rawKind_ = CameraFrameKind::Any;
    int rawFormat_ = -1;
    int width_ = 0;
    int height_ = 0;
    AVCodecContext* codec_ = nullptr;
    AVFrame* frame_ = nullptr;
    SwsContext* sws_ = nullptr;
    int swsFormat_ = -1;
    int swsWidth_ = 0;
    int swsHeight_ = 0;
};

} // namespace tarnwicklive
