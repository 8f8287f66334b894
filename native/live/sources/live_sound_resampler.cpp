/*
 * Builds the FFmpeg resampler that brings a decoder's sound to the desk's format; the caller owns
 * the result and frees it with swr_free.
 */
#include "live/sources/live_sound_resampler.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswresample/swresample.h>
}

namespace tarnwicklive {

SwrContext* openDeskResampler(const AVCodecContext* codec)
{
    if (!codec)
        return nullptr;
    AVChannelLayout in{};
    if (codec->ch_layout.nb_channels >= 1)
        av_channel_layout_copy(&in, &codec->ch_layout);
    else
        av_channel_layout_default(&in, 2);
    AVChannelLayout out{};
    av_channel_layout_default(&out, 2);
    const int rate = codec->sample_rate > 0 ? codec->sample_rate : 48000;
    SwrContext* resampler = nullptr;
    const int made =
        swr_alloc_set_opts2(&resampler, &out, AV_SAMPLE_FMT_FLT, 48000, &in, codec->sample_fmt, rate, 0, nullptr);
    // The resampler holds its own copies of both layouts, so these are released on success and
    // failure alike.
    av_channel_layout_uninit(&in);
    av_channel_layout_uninit(&out);
    if (made < 0 || !resampler || swr_init(resampler) < 0) {
        // Also covers a failed allocation, since swr_free accepts a pointer to null.
        swr_free(&resampler);
        return nullptr;
    }
    return resampler;
}

} // namespace tarnwicklive
