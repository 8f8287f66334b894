#pragma once

#include <string>

namespace tarnwicklive {

// An answer made to carry the call's sound as 48 kHz stereo Opus at up to 128 kbit/s with
// in-band error correction and no discontinuous transmission: the first Opus fmtp line
// gets stereo=1;sprop-stereo=1;maxaveragebitrate=128000;useinbandfec=1;usedtx=0;
// maxplaybackrate=48000 (values replaced, missing names appended; other parameters and
// line ends kept), or such a line is added after the Opus rtpmap line. An SDP without an
// Opus 48 kHz rtpmap line comes back unchanged.
std::string mungeSdp(const std::string& sdp);

} // namespace tarnwicklive
