#pragma once

#include <cstdint>

namespace tarnwicklive {

// One opening of a clip at a start position. Numbers are never reused during the life of
// a source, so anything queued for an older one is recognised as stale by its number alone.
struct LiveClipGeneration {
    int32_t generation = 0;
    int32_t clipIndex = 0;
    double startSeconds = 0.0;
    // Known end; grows with what was decoded, fixed when the decode side finishes it.
    double endSeconds = 0.0;
    bool hasSound = false;
    // The sound demuxer reached the end of the file: a shortfall now is the clip's end.
    bool decodeFinished = false;
    // Replaces the playing generation at once instead of following it.
    bool jump = false;
    // Pictures come with it (a video opened or sought, not a still nor a follow-on): its
    // clock waits for the first one, so that the playback starts with a decoded picture
    // instead of a decoder behind its clock from the first slot.
    bool preRoll = false;
};

} // namespace tarnwicklive
