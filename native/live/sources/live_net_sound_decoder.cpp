/*
 * Turns the compressed packets of one audio stream into interleaved stereo floats: open builds
 * codec, frame and resampler, decode pushes packets through them, and close releases them, also
 * when open fails halfway.
 */
#include "live/sources/live_net_sound_decoder.h"
#include "live/sources/live_sound_resampler.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswresample/swresample.h>
}

namespace tarnwicklive {

LiveNetSoundDecoder::~LiveNetSoundDecoder()
{
    close();
}

bool LiveNetSoundDecoder::open(const AVCodecParameters* parameters)
{
    close();
    const AVCodec* decoder = parameters ? avcodec_find_decoder(parameters->codec_id) : nullptr;
    // The chain stops at the first step that fails. The resampler comes last, so isOpen, which
    // tests only that pointer, means codec and frame exist too.
    const bool ok = decoder && (codec_ = avcodec_alloc_context3(decoder)) != nullptr &&
                    avcodec_parameters_to_context(codec_, parameters) >= 0 && avcodec_open2(codec_, decoder, nullptr) >= 0 &&
                    (frame_ = av_frame_alloc()) != nullptr && (resampler_ = openDeskResampler(codec_)) != nullptr;
    if (!ok)
        close();
    return ok;
}

void LiveNetSoundDecoder::close()
{
    swr_free(&resampler_);
    av_frame_free(&frame_);
    avcodec_free_context(&codec_);
}

void LiveNetSoundDecoder::decode(const AVPacket* packet, const Deliver& deliver)
{
    if (!isOpen() || avcodec_send_packet(codec_, packet) < 0)
        return;
    while (avcodec_receive_frame(codec_, frame_) >= 0) {
        // An upper bound in samples per channel, counting what the resampler still holds;
        // swr_convert may return fewer, so made sets the delivered length. A capacity of 1100
        // reserves 2200 floats.
        const int capacity = swr_get_out_samples(resampler_, frame_->nb_samples);
        if (capacity > 0) {
            converted_.resize(static_cast<size_t>(capacity) * 2);
            auto* target = reinterpret_cast<uint8_t*>(converted_.data());
            const int made = swr_convert(resampler_, &target, capacity,
                                         const_cast<const uint8_t**>(frame_->extended_data), frame_->nb_samples);
            if (made > 0)
                deliver(converted_.data(), static_cast<size_t>(made) * 2);
        }
        av_frame_unref(frame_);
    }
}

} // namespace tarnwicklive
