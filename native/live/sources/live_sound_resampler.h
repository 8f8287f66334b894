#pragma once
// The window sources hand the desk 48 kHz stereo float. A decoder that does not name
// its layout counts as stereo, one without a rate as 48 kHz.

struct AVCodecContext;
struct SwrContext;

namespace tarnwicklive {

// A started resampler from the decoder's sound to 48 kHz interleaved stereo float, or
// null when it cannot be made.
SwrContext* openDeskResampler(const AVCodecContext* codec);

} // namespace tarnwicklive
