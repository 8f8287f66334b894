#pragma once
// A kept range [startSec, endSec] of a clip (VideoSplitData) or of a step's music or
// voice-over file (AudioSplitData, the same record).

#include "app/models/json_read.h"

struct VideoSplitData {
    double startSec = 0;
    double endSec = 0;

    // endSec - startSec, at least 0.1.
    double durationSec() const;
    // Any number; absent or null keys read as 0.
    static VideoSplitData fromJson(const Json& map);
    Json toJson() const;
    bool operator==(const VideoSplitData&) const = default;
};

using AudioSplitData = VideoSplitData;
