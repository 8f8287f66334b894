/*
 * Smooths the measured picture age into a steady alignment value and words camera ages for a log
 * line. The alignment follows the median of recent passes, so a single outlier barely moves it and
 * small drifts are ignored.
 */
#include "live/engine/live_age_alignment.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace tarnwicklive {

int32_t LiveAgeAlignment::pass(int32_t maxAgeMs)
{
    ages_.push_back(maxAgeMs);
    while (ages_.size() > 15)
        ages_.pop_front();
    std::vector<int32_t> sorted(ages_.begin(), ages_.end());
    std::sort(sorted.begin(), sorted.end());
    const int32_t median = sorted[sorted.size() / 2];
    // A change of exactly 15 is still ignored. From alignment 0, a first age of 40 sets 40; a
    // following 50 makes the upper median 50, only 10 away, so 40 stays.
    if (std::abs(int64_t(median) - alignment_) > 15)
        alignment_ = median;
    return alignment_;
}

LiveCameraAge liveCameraAge(int32_t waitMs, int32_t deviceDelayMs)
{
    // A device delay of 0 counts as known; a negative wait then adds nothing.
    if (deviceDelayMs >= 0)
        return {deviceDelayMs + (waitMs > 0 ? waitMs : 0), "device"};
    if (waitMs >= 0)
        return {waitMs, "seen"};
    return {0, "unknown"};
}

std::string liveCameraAgeText(int32_t cameraId, int32_t ageMs, const char* label, int64_t sinceLastMs,
                              bool& stalled)
{
    char text[96];
    // The unsigned cast turns a negative time into a huge one, so one comparison covers both
    // cases.
    stalled = static_cast<uint64_t>(sinceLastMs) > 1000;
    if (stalled)
        std::snprintf(text, sizeof text, " cam%d=stalled(%dms)", cameraId, static_cast<int>(sinceLastMs));
    else
        std::snprintf(text, sizeof text, " cam%d=%dms(%s)", cameraId, ageMs, label);
    return text;
}

} // namespace tarnwicklive
