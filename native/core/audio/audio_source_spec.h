#pragma once

#include <cstdint>
#include <string>

namespace tarnwick {

// One track of a sound mix: music, voice-over or another sound file.
struct AudioSourceSpec {
    std::string path;
    double volume = 1.0;          // gain factor, 1 = unchanged
    double startOffsetSec = 0.0;  // where the track starts on the output time line
    double trimStartSec = 0.0;    // where playback starts inside the file
    double trimEndSec = 0.0;      // where playback ends inside the file, 0 = end of file
    bool loop = false;            // restart at trimStartSec at the end
    bool muted = false;           // never played
    int32_t type = 0;             // 0 ordinary (silenced by a voice-over), 2 voice-over,
                                  // other values never silenced (1 looping music)
};

} // namespace tarnwick
