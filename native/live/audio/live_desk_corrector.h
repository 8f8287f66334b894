#pragma once

struct SwrContext;

namespace tarnwicklive {

// A 48 kHz stereo float to 48 kHz stereo float resampler that always resamples, so that
// swr_set_compensation can stretch or shrink what passes through; null when it cannot be
// made. Free with swr_free.
SwrContext* openDeskCorrector();

} // namespace tarnwicklive
