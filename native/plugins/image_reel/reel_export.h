#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "plugins/image_reel/reel_timeline.h"

namespace tarnwick {

class GlRenderer;
struct ReelPicture;

// One export job: the reel, the frame size and rate, and where the MP4 goes.
struct ReelConfig {
    std::vector<std::string> imagePaths;
    std::vector<double> durations;
    std::vector<std::vector<PanZoomKey>> keyLists;
    std::vector<int32_t> transitionCodes;
    double transitionDuration = 0.5;
    int32_t width = 1920;
    int32_t height = 1080;
    int32_t fps = 30;
    int32_t bitrate = 8000000;
    std::string outputPath;
};

// Number of frames of a reel of `total` seconds at fps (to the nearest whole number).
int64_t reelFrameCount(double total, int32_t fps);

// Renders the reel frame by frame into an H.264 MP4 file on the calling thread, with
// an OpenGL context of its own. The file is written under a temporary name beside the
// output and renamed when complete, so a failure or a cancel leaves nothing at the
// output path. Progress gets (frames done) / (frame count) after each frame; the cancel
// flag is read before each frame. True when the whole file was written.
bool ReelExport(const ReelConfig& job, const std::function<void(double)>& progress,
                const std::atomic<bool>& cancel);

// Decodes picture `image` of the timeline and uploads it into picture.texture (0 makes
// a new texture); false, with picture unchanged, when it does not decode.
bool loadReelTexture(GlRenderer& renderer, const ReelTimeline& timeline, int32_t image,
                     ReelPicture& picture);

} // namespace tarnwick
