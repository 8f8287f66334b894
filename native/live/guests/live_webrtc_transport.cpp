#include "live/guests/live_webrtc_transport.h"

#include "live/guests/gst/lib_webrtc_transport.h"

#include <cstdlib>
#include <string_view>

namespace tarnwicklive {

std::unique_ptr<ILiveWebrtcTransport> createLiveWebrtcTransport()
{
    // A studio tried on one machine with guests on the same machine (the demo) keeps its
    // calls there: host candidates on 127.0.0.1 only and no outside STUN server.
    if (const char* only = std::getenv("TARNWICK_CALL_LOOPBACK_ONLY"); only && std::string_view(only) == "1") {
        LibWebrtcTransport::Options options;
        options.defaultStun.clear();
        options.loopbackOnly = true;
        return std::make_unique<LibWebrtcTransport>(options);
    }
    return std::make_unique<LibWebrtcTransport>();
}

} // namespace tarnwicklive
