#pragma once

#include <cstdint>

// The running scene cover as pure functions of the elapsed time: the colour wipe's phases
// and band, the fade's level and when a clip cover ends.
namespace tarnwicklive {

struct LiveWipeFrame {
    enum Phase { In, Full, Out };
    bool ended = false;
    Phase phase = In;
    int32_t x = 0;        // the band strip's left edge and width, canvas pixels
    int32_t width = 0;
    float strength = 1.0f;
    int32_t scroll = 0;   // the band pattern's offset (one canvas width every 1800 ms)
    bool streaks = false; // the four streaks are drawn with this progress
    float streakProgress = 0.0f;
    bool softEdge = false;
};
// A colour wipe of `durationMs` (not above 0: 1500) at `elapsedMs` on a canvas `width` wide.
LiveWipeFrame wipeFrame(int64_t elapsedMs, int32_t durationMs, int32_t canvasWidth);
// The left edge of streak i (0..3) and its width, the canvas width.
int32_t wipeStreakX(const LiveWipeFrame& frame, int32_t index, int32_t canvasWidth);

// How much of the frozen old picture a fade cover still shows: 1 - smoothstep(e / d).
float fadeCoverAlpha(int64_t elapsedMs, int32_t durationMs);

// A clip cover ends with its clip, 3 s without a first picture, or after 60 s at the latest.
bool clipCoverEnds(bool hasClip, bool clipEnded, bool pictureShown, int64_t elapsedMs);

} // namespace tarnwicklive
