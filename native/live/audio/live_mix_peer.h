#pragma once

#include <cstdint>
#include <string>

namespace tarnwicklive {

// A call peer as the audio desk hears it: a video-call guest, or a phone IP camera whose
// id begins with "ip". The guest share implements it.
class LiveMixPeer {
public:
    virtual ~LiveMixPeer() = default;
    virtual std::string id() const = 0;
    // Fills 2 × frames floats of 48 kHz stereo (silence where the peer has none) under the
    // peer's own lock; never calls into the desk.
    virtual void pullSound(float* samples, int32_t frames) = 0;
};

} // namespace tarnwicklive
