#pragma once

#include <cstdint>
#include <deque>
#include <string>

namespace tarnwicklive {

// The sound-delay alignment of the two-second age pass: the largest window age of each
// pass is kept (the newest 15), and their upper median becomes the alignment when it
// moved by more than 15 ms.
class LiveAgeAlignment {
public:
    explicit LiveAgeAlignment(int32_t alignmentMs = 0) : alignment_(alignmentMs) {}
    // Records one pass's largest age and returns the alignment after it.
    int32_t pass(int32_t maxAgeMs);
    int32_t alignmentMs() const { return alignment_; }

private:
    std::deque<int32_t> ages_;
    int32_t alignment_;
};

// A camera window's age: the device delay plus the wait (label "device"), else the wait
// alone ("seen"), else 0 ("unknown"). Negative figures are unknown.
struct LiveCameraAge {
    int32_t ageMs = 0;
    const char* label = "unknown";
};
LiveCameraAge liveCameraAge(int32_t waitMs, int32_t deviceDelayMs);

// One camera's part of the "[LiveAge]" line; `stalled` tells whether it counts.
// A time since the last picture above 1000 ms (or negative, when none came) is stalled.
std::string liveCameraAgeText(int32_t cameraId, int32_t ageMs, const char* label, int64_t sinceLastMs,
                              bool& stalled);

} // namespace tarnwicklive
