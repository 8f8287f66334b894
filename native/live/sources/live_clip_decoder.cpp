/*
 * Demuxes a clip, decodes its sound track with FFmpeg and converts it to interleaved stereo float,
 * and derives from the video stream's parameters how its pictures' colour is to be treated. After
 * open, the caller feeds the codec with readPacket and drains it with receive until that returns
 * false. A seek discards what codec and resampler still hold, so the next frames belong to the new
 * position. The methods share one set of FFmpeg pointers, and a failed step in open leaves them
 * all released and null.
 */
#include "live/sources/live_clip_decoder.h"
#include "live/sources/live_sound_resampler.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
}

#include <cstdio>

namespace tarnwicklive {

LiveClipDecoder::~LiveClipDecoder()
{
    close();
}

void LiveClipDecoder::close()
{
    // Each of these calls accepts null and nulls the pointer it frees, so close works on a
    // half-opened clip and may run twice.
    swr_free(&resampler_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&codec_);
    avformat_close_input(&format_);
    soundOk_ = false;
    streamIndex_ = -1;
    soundEndSeconds_ = 0.0;
}

// The track's end from the container's own header (an MP4's edit list gives the sound's
// exact length); a length guessed from the bit rate is no end to cut sound at.
static double trackEndSeconds(const AVFormatContext* format, const AVStream* stream)
{
    if (format->duration_estimation_method != AVFMT_DURATION_FROM_STREAM || stream->duration == AV_NOPTS_VALUE ||
        stream->duration <= 0)
        return 0.0;
    const int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
    // Ticks times the time base: start 0 and duration 480000 at 1/48000 give 10.0 seconds.
    return static_cast<double>(start + stream->duration) * av_q2d(stream->time_base);
}

static int32_t clipMatrixOf(const AVCodecParameters* par)
{
    switch (par->color_space) {
    case AVCOL_SPC_BT709:
        return 709;
    case AVCOL_SPC_FCC:
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
    case AVCOL_SPC_SMPTE240M:
        return 601;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        return 2020;
    default:
        // Untagged pictures are judged by size, and both sides must be small: 640x480 gives 601,
        // while 1280x720 and a portrait 608x1080 give 709.
        return (par->height < 720 && par->width < 1280) ? 601 : 709;
    }
}

LiveClipDecoder::ColourPath LiveClipDecoder::open(const std::string& path)
{
    close();
    ColourPath colour;
    // A clip is a file: a scene must never make it fetch a URL or read through concat: or
    // subfile:.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int opened = avformat_open_input(&format_, path.c_str(), nullptr, &options);
    // The open call leaves a dictionary of unused options behind, which is ours to free whether it
    // succeeded or not.
    av_dict_free(&options);
    if (opened < 0) {
        format_ = nullptr;
        return colour;
    }
    if (avformat_find_stream_info(format_, nullptr) < 0) {
        close();
        return colour;
    }
    // The video stream is only inspected, no decoder is opened for it. This comes before the sound
    // so that a silent clip still returns its colour path.
    const int video = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video >= 0) {
        const AVCodecParameters* par = format_->streams[video]->codecpar;
        const auto format = static_cast<AVPixelFormat>(par->format);
        // Only 8-bit 4:2:0 layouts go on as planes; a 10-bit or 4:2:2 picture takes the CPU path.
        colour.gpu = format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_NV12;
        colour.matrix = clipMatrixOf(par);
        // The J format means full range by itself, even when the range field is unset.
        colour.fullRange = par->color_range == AVCOL_RANGE_JPEG || format == AV_PIX_FMT_YUVJ420P;
        const char* name = av_get_pix_fmt_name(format);
        std::fprintf(stderr, "[LiveSrc] picture %dx%d %s -> %s colour (BT.%d, %s range)\n", par->width,
                     par->height, name ? name : "unknown", colour.gpu ? "GPU" : "CPU", colour.matrix,
                     colour.fullRange ? "full" : "studio");
    }
    const AVCodec* decoder = nullptr;
    const int sound = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (sound < 0 || !decoder) {
        // The demuxer goes too, so readPacket answers End and seek does nothing for a clip without
        // usable sound.
        close();
        return colour;
    }
    codec_ = avcodec_alloc_context3(decoder);
    if (!codec_ || avcodec_parameters_to_context(codec_, format_->streams[sound]->codecpar) < 0 ||
        avcodec_open2(codec_, decoder, nullptr) < 0) {
        close();
        return colour;
    }
    streamIndex_ = sound;
    soundEndSeconds_ = trackEndSeconds(format_, format_->streams[sound]);
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!frame_ || !packet_ || !resetAudio()) {
        close();
        return colour;
    }
    soundOk_ = true;
    return colour;
}

bool LiveClipDecoder::resetAudio()
{
    // A fresh resampler holds no delayed samples, so no sound from before a seek leaks into what
    // follows.
    swr_free(&resampler_);
    resampler_ = openDeskResampler(codec_);
    return resampler_ != nullptr;
}

void LiveClipDecoder::seek(double seconds)
{
    if (!format_)
        return;
    // With stream -1 the time is in microseconds: 2.5 seconds becomes 2500000. The position
    // reached may be earlier than asked, so the frame stamps tell where the sound really starts.
    av_seek_frame(format_, -1, static_cast<int64_t>(seconds * 1000000.0), AVSEEK_FLAG_BACKWARD);
    // Besides dropping old frames, the flush ends the draining state, so decoding can resume after
    // the end of the file was reached.
    if (codec_)
        avcodec_flush_buffers(codec_);
    resetAudio();
}

LiveClipDecoder::Read LiveClipDecoder::readPacket()
{
    if (!format_ || !codec_)
        return Read::End;
    if (av_read_frame(format_, packet_) < 0) {
        // A null packet starts draining: receive still delivers the frames the codec held back, so
        // End does not mean that the last sound is out.
        avcodec_send_packet(codec_, nullptr);
        return Read::End;
    }
    Read result = Read::Other;
    if (packet_->stream_index == streamIndex_) {
        // The codec keeps its own reference to the data, so the packet can be released below.
        // Drain with receive before reading on, since a full codec takes no more input.
        avcodec_send_packet(codec_, packet_);
        result = Read::Sound;
    }
    av_packet_unref(packet_);
    return result;
}

bool LiveClipDecoder::receive(std::vector<float>& out, Converted& info)
{
    info = Converted{};
    out.clear();
    if (!codec_ || !frame_)
        return false;
    // Negative covers both a codec that needs another packet and one that is fully drained.
    if (avcodec_receive_frame(codec_, frame_) < 0)
        return false;
    if (frame_->pts != AV_NOPTS_VALUE) {
        info.hasStamp = true;
        info.stampSeconds = static_cast<double>(frame_->pts) * av_q2d(format_->streams[streamIndex_]->time_base);
    }
    if (resampler_) {
        // An upper bound that includes samples the resampler still holds. 1024 frames at 44.1 kHz
        // make about 1115 at 48 kHz, so the buffer is sized for the bound and then cut to two
        // floats per frame made.
        const int capacity = swr_get_out_samples(resampler_, frame_->nb_samples);
        if (capacity > 0) {
            out.resize(static_cast<size_t>(capacity) * 2);
            auto* target = reinterpret_cast<uint8_t*>(out.data());
            const int made = swr_convert(resampler_, &target, capacity,
                                         const_cast<const uint8_t**>(frame_->extended_data), frame_->nb_samples);
            info.frames = made > 0 ? made : 0;
            out.resize(static_cast<size_t>(info.frames) * 2);
        }
    }
    av_frame_unref(frame_);
    // True even when no samples came out, so a draining loop does not stop early; callers check
    // info.frames.
    return true;
}

} // namespace tarnwicklive
