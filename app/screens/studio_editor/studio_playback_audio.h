#pragma once
// The foreground's sound for a playback of the cut timeline: one source per run of
// contiguous source audio, placed back to back on the play timeline.

#include "app/models/studio_data.h"

class StudioPlaybackAudio {
public:
    static Json sources(const StudioData& data, double startSec);
};
