/*
 * Turns interleaved float audio into AAC packets with FFmpeg's resampler and AAC encoder. Each
 * encode() call resamples its block, appends the result to pending_ and cuts whole codec frames
 * off the front, so blocks need not match the codec's frame size. A running count of samples gives
 * the time stamps. The order is open(), encode() as often as needed, then flush() for packets the
 * codec still holds; close() ends the run and resets the count.
 */
#include "live/output/live_audio_encoder.h"

#include "core/util/ffmpeg_log.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace tarnwicklive {

LiveAudioEncoder::~LiveAudioEncoder()
{
    close();
}

bool LiveAudioEncoder::open(int inRate, int inChannels, int kbps)
{
    close();
    tarnwick::installFfmpegLog();
    inRate_ = inRate;
    inChannels_ = inChannels;
    if (inRate < 1 || inChannels < 1)
        return false;
    const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!aac)
        return false;
    codec_ = avcodec_alloc_context3(aac);
    if (!codec_)
        return false;
    codec_->sample_fmt = AV_SAMPLE_FMT_FLTP;
    codec_->sample_rate = kOutRate;
    av_channel_layout_default(&codec_->ch_layout, 2);
    codec_->bit_rate = static_cast<int64_t>(kbps) * 1000;
    codec_->time_base = AVRational{1, kOutRate};
    codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(codec_, aac, nullptr) < 0) {
        close();
        return false;
    }
    // A frame size of 0 means the codec takes frames of varying length; 1024 samples, the usual
    // AAC frame, is used then.
    frameSize_ = codec_->frame_size >= 1 ? codec_->frame_size : 1024;

    AVChannelLayout outLayout;
    AVChannelLayout inLayout;
    av_channel_layout_default(&outLayout, 2);
    av_channel_layout_default(&inLayout, inChannels);
    const int made = swr_alloc_set_opts2(&resampler_, &outLayout, AV_SAMPLE_FMT_FLT, kOutRate, &inLayout,
                                         AV_SAMPLE_FMT_FLT, inRate, 0, nullptr);
    av_channel_layout_uninit(&outLayout);
    av_channel_layout_uninit(&inLayout);
    if (made < 0 || !resampler_ || swr_init(resampler_) < 0) {
        close();
        return false;
    }

    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!frame_ || !packet_) {
        close();
        return false;
    }
    frame_->format = AV_SAMPLE_FMT_FLTP;
    frame_->sample_rate = kOutRate;
    frame_->nb_samples = frameSize_;
    av_channel_layout_default(&frame_->ch_layout, 2);
    if (av_frame_get_buffer(frame_, 0) < 0) {
        close();
        return false;
    }
    return true;
}

bool LiveAudioEncoder::encode(const float* samples, int count, const LivePacketSink& sink)
{
    if (!codec_ || !resampler_)
        return false;
    // The delay is what the resampler still holds, in input samples, so the buffer fits that plus
    // the new block, rounded up: 0 + 1024 at 48000 Hz gives 940.8, so 941 stereo pairs.
    const int64_t delay = swr_get_delay(resampler_, inRate_);
    const int64_t expected = av_rescale_rnd(delay + count, kOutRate, inRate_, AV_ROUND_UP);
    if (expected < 1)
        return true;
    converted_.assign(static_cast<size_t>(expected) * 2, 0.0f);
    uint8_t* out[] = {reinterpret_cast<uint8_t*>(converted_.data())};
    const uint8_t* in[] = {reinterpret_cast<const uint8_t*>(samples)};
    const int produced = swr_convert(resampler_, out, static_cast<int>(expected), samples ? in : nullptr, count);
    if (produced < 0)
        return false;
    pending_.insert(pending_.end(), converted_.begin(), converted_.begin() + static_cast<size_t>(produced) * 2);

    const size_t frameFloats = static_cast<size_t>(frameSize_) * 2;
    size_t consumed = 0;
    bool ok = true;
    while (pending_.size() - consumed >= frameFloats) {
        // The codec may still hold a reference to the last frame's buffer; writing straight into
        // it could change audio not yet encoded.
        if (av_frame_make_writable(frame_) < 0) {
            ok = false;
            break;
        }
        auto* left = reinterpret_cast<float*>(frame_->data[0]);
        auto* right = reinterpret_cast<float*>(frame_->data[1]);
        const float* pair = pending_.data() + consumed;
        for (int i = 0; i < frameSize_; ++i) {
            left[i] = pair[2 * i];
            right[i] = pair[2 * i + 1];
        }
        frame_->pts = nextPts_;
        // Counted before the send, so a frame the codec refuses is dropped with its time span and
        // not tried again by the next call.
        nextPts_ += frameSize_;
        encodedSamples_.store(nextPts_);
        consumed += frameFloats;
        if (avcodec_send_frame(codec_, frame_) < 0) {
            ok = false;
            break;
        }
        for (;;) {
            if (avcodec_receive_packet(codec_, packet_) < 0)
                break;
            if (sink)
                sink(packet_);
            av_packet_unref(packet_);
        }
    }
    // With 1024-sample frames, 2500 waiting floats give one frame of 2048, and 452 stay for the
    // next call.
    if (consumed > 0)
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(consumed));
    return ok;
}

void LiveAudioEncoder::flush(const LivePacketSink& sink)
{
    if (!codec_)
        return;
    // A null frame starts draining: the codec gives out its last packets and takes no more frames
    // until the next open().
    if (avcodec_send_frame(codec_, nullptr) < 0)
        return;
    while (avcodec_receive_packet(codec_, packet_) >= 0) {
        if (sink)
            sink(packet_);
        av_packet_unref(packet_);
    }
}

// The FFmpeg free calls accept null and reset the pointers, so this works on a half-opened encoder
// and twice in a row. A pointer got from codecContext() is invalid afterwards.
void LiveAudioEncoder::close()
{
    swr_free(&resampler_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&codec_);
    pending_.clear();
    converted_.clear();
    nextPts_ = 0;
    encodedSamples_.store(0);
}

} // namespace tarnwicklive
