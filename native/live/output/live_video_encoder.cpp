#include "live/output/live_video_encoder.h"

#include "core/util/ffmpeg_log.h"
#include "platform/thread_name.h"

#include <algorithm>
#include <utility>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/cpu.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <libyuv/convert.h>

namespace tarnwicklive {

namespace {

struct VideoCandidate {
    const char* name;
    std::pair<const char*, const char*> options[3];
};

// In order of trial: hardware first, software last.
const VideoCandidate kVideoCandidates[] = {
    {"h264_nvenc", {{"preset", "p3"}, {"tune", "ll"}, {"delay", "0"}}},
    {"h264_qsv", {{"preset", "veryfast"}, {"async_depth", "1"}, {nullptr, nullptr}}},
    {"h264_amf", {{nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}}},
    {"libx264", {{"preset", "veryfast"}, {"tune", "zerolatency"}, {nullptr, nullptr}}},
};

int scalerThreads()
{
    // Single-threaded swscale takes 5-8 ms for RGBA to YUV at 1080p; a few threads bring
    // it under 3 ms, more buy little and compete with the encoder. The cores this process
    // may run on count (a process held to two cores had four threads queue on them).
    return std::clamp(av_cpu_count(), 1, 4);
}

// The software encoder's settings for the CPUs this process may run on. On two or fewer
// the encoder shares them with the clip decoders and the compositor of a live scene, and
// every millisecond a frame counts: "ultrafast" with its two losses that show taken back
// (CABAC, about a tenth fewer bits for the picture, and the deblocking filter) costs 8.3 ms
// of CPU a 720p30 frame of the four-clip program, where "superfast" took 12.2 ms and
// "veryfast" 18.7 ms, at no lower PSNR (44.4 dB against 42.7 and 42.9 at 2.5 Mb/s: the
// adaptive quantisation it leaves out trades PSNR for texture).
struct X264Settings {
    const char* preset;
    const char* params;
};

X264Settings x264Settings()
{
    if (av_cpu_count() <= 2)
        return {"ultrafast", "cabac=1:deblock=0,0"};
    return {"veryfast", nullptr};
}

} // namespace

LiveVideoEncoder::~LiveVideoEncoder()
{
    close();
}

bool LiveVideoEncoder::open(int width, int height, int fps, int kbps)
{
    close();
    tarnwick::installFfmpegLog();
    width_ = width;
    height_ = height;
    fps_ = fps > 0 ? fps : 30;
    kbps_ = kbps;
    if (width < 2 || height < 2)
        return false;
    for (const auto& candidate : kVideoCandidates) {
        const AVCodec* found = avcodec_find_encoder_by_name(candidate.name);
        if (!found)
            continue;
        AVCodecContext* ctx = avcodec_alloc_context3(found);
        if (!ctx)
            continue;
        ctx->width = width;
        ctx->height = height;
        ctx->time_base = AVRational{1, 1000000};
        ctx->framerate = AVRational{fps_, 1};
        ctx->pix_fmt = std::string(candidate.name) == "h264_qsv" ? AV_PIX_FMT_NV12 : AV_PIX_FMT_YUV420P;
        ctx->bit_rate = static_cast<int64_t>(kbps) * 1000;
        ctx->gop_size = 2 * fps_;
        ctx->max_b_frames = 0;
        ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        // The pictures are converted with the BT.601 studio-range matrix (below): said in
        // the stream, so that a player guessing BT.709 for an HD picture (reds drawn
        // orange) decodes them as they were made. The colours themselves are sRGB's.
        ctx->colorspace = AVCOL_SPC_SMPTE170M;
        ctx->color_range = AVCOL_RANGE_MPEG;
        ctx->color_primaries = AVCOL_PRI_BT709;
        ctx->color_trc = AVCOL_TRC_IEC61966_2_1;
        for (const auto& [key, value] : candidate.options)
            if (key)
                av_opt_set(ctx->priv_data, key, value, 0);
        if (std::string(candidate.name) == "libx264") {
            const X264Settings x264 = x264Settings();
            av_opt_set(ctx->priv_data, "preset", x264.preset, 0);
            if (x264.params)
                av_opt_set(ctx->priv_data, "x264-params", x264.params, 0);
        }
        // The encoder's threads start here and keep the name they start with.
        const std::string was = platform::nameThisThread("live-x264");
        const bool opened = avcodec_open2(ctx, found, nullptr) >= 0;
        platform::nameThisThread(was.c_str());
        if (!opened) {
            avcodec_free_context(&ctx);
            continue;
        }
        codec_ = ctx;
        encoderName_ = candidate.name;
        break;
    }
    if (!codec_)
        return false;

    scaler_ = sws_alloc_context();
    bool ok = scaler_ != nullptr;
    if (ok) {
        av_opt_set_int(scaler_, "srcw", width, 0);
        av_opt_set_int(scaler_, "srch", height, 0);
        av_opt_set_int(scaler_, "src_format", AV_PIX_FMT_RGBA, 0);
        av_opt_set_int(scaler_, "dstw", width, 0);
        av_opt_set_int(scaler_, "dsth", height, 0);
        av_opt_set_int(scaler_, "dst_format", codec_->pix_fmt, 0);
        av_opt_set_int(scaler_, "sws_flags", SWS_BILINEAR, 0);
        av_opt_set_int(scaler_, "threads", scalerThreads(), 0);
        ok = sws_init_context(scaler_, nullptr, nullptr) >= 0;
    }
    frame_ = ok ? av_frame_alloc() : nullptr;
    source_ = frame_ ? av_frame_alloc() : nullptr;
    packet_ = source_ ? av_packet_alloc() : nullptr;
    if (packet_) {
        frame_->format = codec_->pix_fmt;
        frame_->width = width;
        frame_->height = height;
        source_->format = AV_PIX_FMT_RGBA;
        source_->width = width;
        source_->height = height;
        ok = av_frame_get_buffer(frame_, 32) >= 0;
    } else {
        ok = false;
    }
    if (!ok) {
        close();
        return false;
    }
    return true;
}

bool LiveVideoEncoder::encode(const uint8_t* rgba, int64_t ptsUs, const LivePacketSink& sink)
{
    if (!codec_ || !frame_ || !scaler_ || !rgba)
        return false;
    if (av_frame_make_writable(frame_) < 0)
        return false;
    // swscale copies a source frame without a buffer reference before scaling it; a
    // reference that frees nothing lends it the caller's picture instead.
    if (codec_->pix_fmt == AV_PIX_FMT_YUV420P) {
        // libyuv's SIMD row converter: the same BT.601 studio-range matrix swscale
        // applies here, at about a tenth of its CPU (4.7 ms a 720p frame in swscale).
        if (libyuv::ABGRToI420(rgba, width_ * 4, frame_->data[0], frame_->linesize[0], frame_->data[1],
                               frame_->linesize[1], frame_->data[2], frame_->linesize[2], width_, height_) != 0)
            return false;
        return sendPrepared(ptsUs, sink);
    }
    const size_t bytes = static_cast<size_t>(width_) * 4 * static_cast<size_t>(height_);
    source_->buf[0] = av_buffer_create(const_cast<uint8_t*>(rgba), bytes, [](void*, uint8_t*) {}, nullptr,
                                       AV_BUFFER_FLAG_READONLY);
    if (!source_->buf[0])
        return false;
    source_->data[0] = const_cast<uint8_t*>(rgba);
    source_->linesize[0] = width_ * 4;
    const int scaled = sws_scale_frame(scaler_, frame_, source_);
    av_buffer_unref(&source_->buf[0]);
    source_->data[0] = nullptr;
    if (scaled < 0)
        return false;
    return sendPrepared(ptsUs, sink);
}

bool LiveVideoEncoder::sendPrepared(int64_t ptsUs, const LivePacketSink& sink)
{
    frame_->pts = ptsUs;
    framePrepared_ = true;
    if (avcodec_send_frame(codec_, frame_) < 0)
        return false;
    drain(sink);
    return true;
}

bool LiveVideoEncoder::encodeFrame(int64_t ptsUs, const LivePacketSink& sink)
{
    if (!codec_ || !frame_ || !framePrepared_)
        return false;
    frame_->pts = ptsUs;
    if (avcodec_send_frame(codec_, frame_) < 0)
        return false;
    drain(sink);
    return true;
}

void LiveVideoEncoder::flush(const LivePacketSink& sink)
{
    if (!codec_)
        return;
    if (avcodec_send_frame(codec_, nullptr) < 0)
        return;
    drain(sink);
}

int LiveVideoEncoder::drain(const LivePacketSink& sink)
{
    int ret = 0;
    // FFmpeg 5.1's encoders leave the duration at 0; without it the last picture of an
    // MP4 track has no length and the track ends one frame short.
    const int64_t frameUs = 1000000 / fps_;
    for (;;) {
        ret = avcodec_receive_packet(codec_, packet_);
        if (ret < 0)
            break;
        if (packet_->duration <= 0)
            packet_->duration = frameUs;
        if (sink)
            sink(packet_);
        av_packet_unref(packet_);
    }
    return ret;
}

void LiveVideoEncoder::close()
{
    framePrepared_ = false;
    if (scaler_) {
        sws_freeContext(scaler_);
        scaler_ = nullptr;
    }
    av_frame_free(&frame_);
    av_frame_free(&source_);
    av_packet_free(&packet_);
    avcodec_free_context(&codec_);
}

} // namespace tarnwicklive
