#pragma once

#include <cstdint>

namespace tarnwicklive {

// A window's sound as the desk pulls it when the desk knows the source only through the
// engine's source interfaces (a clip, a page or a network stream behind a factory).
// pullAudio runs on the desk thread with the desk's windows lock held: it fills 2 × frames
// floats of 48 kHz stereo (silence where there is none) and never calls into the desk.
class LiveMixSound {
public:
    virtual ~LiveMixSound() = default;
    virtual void pullAudio(float* samples, int32_t frames) = 0;
    // The source behind the sound: two wrappers of one source are the same sound, so that
    // attaching it again keeps the entry (and says nothing).
    virtual const void* origin() const { return this; }
};

} // namespace tarnwicklive
