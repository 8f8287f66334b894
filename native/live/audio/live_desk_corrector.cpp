/*
 * Builds an swresample context for the desk's stereo stream and hands the caller either an
 * initialised one or null.
 */
#include "live/audio/live_desk_corrector.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace tarnwicklive {

SwrContext* openDeskCorrector()
{
    SwrContext* swr = nullptr;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_FLT, 48000, &stereo, AV_SAMPLE_FMT_FLT, 48000, 0, nullptr) < 0 ||
        swr == nullptr)
        return nullptr;
    // Force resampling: compensation needs the resampler even at equal rates.
    if (av_opt_set_int(swr, "flags", 1, 0) < 0 || swr_init(swr) < 0) {
        // The flag has to be set before swr_init, which acts on it; whichever of the two fails,
        // the context is released here.
        swr_free(&swr);
        return nullptr;
    }
    return swr;
}

} // namespace tarnwicklive
