#include "live/guests/live_webrtc_transport.h"

#include "live/guests/gst/lib_webrtc_transport.h"

namespace tarnwicklive {

std::unique_ptr<ILiveWebrtcTransport> createLiveWebrtcTransport()
{
    return std::make_unique<LibWebrtcTransport>();
}

} // namespace tarnwicklive
