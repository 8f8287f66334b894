/*
 * Picks one of three routes to RGBA when it is built and then follows that route for each packet.
 * Raw video leaves codec_ null and goes either straight to the integer converters or through
 * swscale; any other codec is opened in libavcodec and its frames go through swscale. The swscale
 * context is kept between pictures and rebuilt only when format or size changes. Decoder, frame
 * and scaler are held without a lock, so calls on one object must not overlap.
 */
#include "live/capture/live_cam_frame_decoder.h"

#include <algorithm>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace tarnwicklive {

namespace {

// FFmpeg names packed formats by their byte order in memory, so the blue-first ones are the Rgb24
// and Rgb32 kinds here. Any means that no integer converter fits and swscale takes the format.
CameraFrameKind camDecoderRawKind(int format)
{
    switch (format) {
    case AV_PIX_FMT_BGR24: return CameraFrameKind::Rgb24;
    case AV_PIX_FMT_BGR0:
    case AV_PIX_FMT_BGRA: return CameraFrameKind::Rgb32;
    case AV_PIX_FMT_NV12: return CameraFrameKind::Nv12;
    case AV_PIX_FMT_YUYV422: return CameraFrameKind::Yuy2;
    case AV_PIX_FMT_UYVY422: return CameraFrameKind::Uyvy;
    case AV_PIX_FMT_YUV420P: return CameraFrameKind::I420;
    default: return CameraFrameKind::Any;
    }
}

// MJPEG decodes to the full-range "J" formats, which swscale only takes as their plain
// twins with the range said separately.
int camDecoderPlainFormat(int format, bool& fullRange)
{
    // Set for the J cases and taken back in the default branch: YUVJ422P gives YUV422P with true,
    // while NV12 comes back as itself with false.
    fullRange = true;
    switch (format) {
    case AV_PIX_FMT_YUVJ420P: return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P: return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P: return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P: return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ411P: return AV_PIX_FMT_YUV411P;
    default: fullRange = false; return format;
    }
}

} // namespace

LiveCamFrameDecoder::LiveCamFrameDecoder(const AVCodecParameters* parameters)
{
    width_ = parameters->width;
    height_ = parameters->height;
    if (parameters->codec_id == AV_CODEC_ID_RAWVIDEO) {
        rawFormat_ = parameters->format;
        // Returning here leaves usable_ false, so toRgba refuses each packet.
        if (rawFormat_ < 0 || width_ <= 0 || height_ <= 0)
            return;
        const CameraFrameKind kind = camDecoderRawKind(rawFormat_);
        // The converters read rows without padding apart from RGB24's 4-byte rows; use
        // them only where FFmpeg's packed layout is the same.
        const int packed = av_image_get_buffer_size(AVPixelFormat(rawFormat_), width_, height_, 1);
        // At width 640 an RGB24 row is 1920 bytes, a multiple of 4, so both layouts agree. At 642
        // it is 1926 bytes and 4-byte rows would need 1928, so rawKind_ stays Any and swscale does
        // the work.
        if (kind != CameraFrameKind::Any && packed == cameraFrameBytes(kind, width_, height_)
            && (kind != CameraFrameKind::Rgb24 || cameraFrameStride(kind, width_) == width_ * 3))
            rawKind_ = kind;
        // A negative size is FFmpeg's error code. A format without a converter is still usable,
        // through swscale.
        usable_ = packed > 0;
        return;
    }
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (!codec)
        return;
    codec_ = avcodec_alloc_context3(codec);
    frame_ = av_frame_alloc();
    if (!codec_ || !frame_ || avcodec_parameters_to_context(codec_, parameters) < 0)
        return;
    // Has to be set before avcodec_open2, which sets up the decoder's threads.
    codec_->thread_count = 2;
    usable_ = avcodec_open2(codec_, codec, nullptr) >= 0;
}

LiveCamFrameDecoder::~LiveCamFrameDecoder()
{
    // Each of these calls accepts null, so a constructor that returned early needs no special
    // case.
    sws_freeContext(sws_);
    av_frame_free(&frame_);
    avcodec_free_context(&codec_);
}

bool LiveCamFrameDecoder::scale(const uint8_t* const planes[4], const int strides[4], int format, int w, int h,
                                std::vector<uint8_t>& rgba)
{
    // Compares the format as it came in, not its plain twin: YUVJ420P and YUV420P share a twin but
    // need a different src_range.
    if (!sws_ || swsFormat_ != format || swsWidth_ != w || swsHeight_ != h) {
        bool fullRange = false;
        const int plain = camDecoderPlainFormat(format, fullRange);
        sws_freeContext(sws_);
        sws_ = sws_alloc_context();
        if (!sws_)
            return false;
        av_opt_set_int(sws_, "srcw", w, 0);
        av_opt_set_int(sws_, "srch", h, 0);
        av_opt_set_int(sws_, "src_format", plain, 0);
        av_opt_set_int(sws_, "src_range", fullRange ? 1 : 0, 0);
        av_opt_set_int(sws_, "dst_range", 1, 0);
        av_opt_set_int(sws_, "dstw", w, 0);
        av_opt_set_int(sws_, "dsth", h, 0);
        av_opt_set_int(sws_, "dst_format", AV_PIX_FMT_RGBA, 0);
        av_opt_set_int(sws_, "sws_flags", SWS_BILINEAR, 0);
        // hardware_concurrency may return 0, which the clamp turns into 1 thread; 6 cores give 3
        // and 16 give 4.
        av_opt_set_int(sws_, "threads", std::clamp(int(std::thread::hardware_concurrency()) / 2, 1, 4), 0);
        if (sws_init_context(sws_, nullptr, nullptr) < 0) {
            sws_freeContext(sws_);
            // A null context makes the next call build a new one instead of scaling with a broken
            // one.
            sws_ = nullptr;
            return false;
        }
        swsFormat_ = format;
        swsWidth_ = w;
        swsHeight_ = h;
    }
    rgba.resize(size_t(w) * h * 4);
    uint8_t* dst[4] = {rgba.data(), nullptr, nullptr, nullptr};
    const int dstStride[4] = {w * 4, 0, 0, 0};
    return sws_scale(sws_, planes, strides, 0, h, dst, dstStride) == h;
}

bool LiveCamFrameDecoder::toRgba(const AVPacket* packet, std::vector<uint8_t>& rgba, int& width, int& height)
{
    if (!usable_ || !packet)
        return false;
    if (!codec_) {
        if (rawKind_ != CameraFrameKind::Any) {
            if (!convertCameraFrame(rawKind_, packet->data, packet->size, width_, height_, rgba))
                return false;
        } else {
            const int need = av_image_get_buffer_size(AVPixelFormat(rawFormat_), width_, height_, 1);
            // av_image_fill_arrays only points the planes into the packet and never sees its
            // length, so a short packet must be turned away first.
            if (packet->size < need)
                return false;
            uint8_t* planes[4] = {};
            int strides[4] = {};
            if (av_image_fill_arrays(planes, strides, packet->data, AVPixelFormat(rawFormat_), width_, height_, 1) < 0
                || !scale(planes, strides, rawFormat_, width_, height_, rgba))
                return false;
        }
        width = width_;
        height = height_;
        return true;
    }
    if (avcodec_send_packet(codec_, packet) < 0)
        return false;
    bool got = false;
    // Takes out everything the decoder has ready, which leaves it able to accept the next packet.
    // When several frames come out, each overwrites rgba and the last one stays.
    while (avcodec_receive_frame(codec_, frame_) >= 0) {
        if (frame_->width > 0 && frame_->height > 0
            && scale(frame_->data, frame_->linesize, frame_->format, frame_->width, frame_->height, rgba)) {
            width_ = width = frame_->width;
            height_ = height = frame_->height;
            got = true;
        }
        av_frame_unref(frame_);
    }
    // False is not necessarily an error, as a decoder may need more packets before it gives a
    // picture.
    return got;
}

} // namespace tarnwicklive
