#pragma once

#include <string>
#include <vector>

namespace tarnwicklive {

// Whether the media engine can carry a call: GStreamer starts and its WebRTC, ICE, DTLS
// and SCTP elements are installed; the two encoders decide the host tracks only.
struct LiveGstPlugins {
    bool started = false;   // GStreamer itself
    bool webrtc = false;    // webrtcbin, the peer connections' maker
    bool answers = false;   // a webrtcbin made here offers the answer signals we drive
    bool library = false;   // all of the above and the ICE, DTLS and SCTP elements
    bool soundIn = false;   // appsrc, audioconvert, audioresample: the host's sound in
    bool pictureIn = false; // appsrc, videoconvert: the host's picture in
    bool hostVideo = false; // vp8enc
    bool hostAudio = false; // opusenc
    std::vector<std::string> missing;
};

LiveGstPlugins checkLiveGstPlugins();

// Whether an element factory of this name is installed (GStreamer started on first use).
bool liveGstElementPresent(const char* name);

} // namespace tarnwicklive
