#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "live/capture/live_camera_backend.h"

namespace tarnwicklive {

// Sort key of one offer for the wanted size and rate: exact size first, then the nearest
// pixel count; within one size a raw kind whose listed rate reaches the wanted rate, then
// MJPEG, then raw kinds that are too slow (USB cameras give raw 1080p at about 5 fps).
int64_t cameraFormatScore(const CameraFormatOffer& offer, int width, int height, int fps);
// Offers in ascending score by exchange sort; offers of a kind that cannot be captured are
// left out.
std::vector<CameraFormatOffer> sortCameraFormats(const std::vector<CameraFormatOffer>& offers, int width, int height,
                                                 int fps);

enum class CameraAttemptResult { Delivered, NoPicture, Failed, Stopped, Busy };

struct CameraFormatRun {
    // kind, width, height, time-out in ms → how the attempt went.
    std::function<CameraAttemptResult(CameraFrameKind, int, int, int)> attempt;
    std::function<bool()> shouldStop;
    std::function<int64_t()> clockMs;
};

struct CameraFormatOutcome {
    CameraAttemptResult result = CameraAttemptResult::NoPicture;
    CameraFrameKind kind = CameraFrameKind::Any;
    int width = 0;
    int height = 0;
};

// Tries formats within 4.5 s until one delivers a picture: the best offer when it has the
// wanted size, the driver's own format at the wanted size, up to three offers from the top,
// then whatever the camera gives (first, when no size is asked); each attempt only while
// enough of the budget remains.
// Result Delivered with the format, Busy or Stopped when an attempt said so, else NoPicture.
CameraFormatOutcome runCameraFormatChoice(const std::vector<CameraFormatOffer>& offers, int width, int height,
                                          int fps, const CameraFormatRun& run);

} // namespace tarnwicklive
