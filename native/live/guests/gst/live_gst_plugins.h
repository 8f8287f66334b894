#pragma once

#include <string>
#include <vector>

namespace tarnwicklive {

// Whether the media engine can carry a call: GStreamer starts and its WebRTC, ICE, DTLS
// and SCTP elements are installed; the two encoders decide the host tracks only.
struct LiveGstPlugins {
    bool library = false;
    bool hostVideo = false; // vp8enc
    bool hostAudio = false; // opusenc
    std::vector<std::string> missing;
};

LiveGstPlugins checkLiveGstPlugins();

// Whether an element factory of this name is installed (GStreamer started on first use).
bool liveGstElementPresent(const char* name);

} // namespace tarnwicklive
