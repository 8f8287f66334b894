#include "live/guests/live_webrtc_transport.h"

namespace tarnwicklive {

// No media engine is linked into this build yet: guests get the controller's "no call
// transport" lines and empty answers.
std::unique_ptr<ILiveWebrtcTransport> createLiveWebrtcTransport()
{
    return nullptr;
}

} // namespace tarnwicklive
