#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace tarnwick {

// One pan-and-zoom key of a reel picture. timeSec is a place within the picture's time
// on screen as a fraction (0 when it comes on, 1 when its time ends); the centre is a
// fraction of the picture's size; scale 1 shows the largest window of the output's
// aspect that fits in the picture (values below 1 act as 1).
struct PanZoomKey {
    double timeSec = 0.0;
    double centerX = 0.5;
    double centerY = 0.5;
    double scale = 1.0;
};

// How a picture enters: 0 cut, 1 fade, 2 zoomIn, 3 slideLeft, 4 slideRight, 5 slideUp.
enum ReelTransitionCode : int32_t {
    kReelCut = 0,
    kReelFade = 1,
    kReelZoomIn = 2,
    kReelSlideLeft = 3,
    kReelSlideRight = 4,
    kReelSlideUp = 5,
};

// The code of a transition name, letter case included; any other text is a cut.
int32_t parseReelTransition(const std::string& name);

// A transition into the next picture being drawn at some time.
struct ReelTransition {
    bool active = false;
    int32_t code = kReelCut;
    double progress = 0.0;
};

// The normalised reel: pictures, their time spans, keys and transitions, and the rules
// that turn a time into what is shown. Everything but the key lists is written by
// build() before any reader thread starts; the key lists may be replaced while a render
// thread reads them, so both go through the key lock.
class ReelTimeline {
public:
    void build(std::vector<std::string> imagePaths, std::vector<double> durations,
               const std::vector<std::vector<PanZoomKey>>& keyLists,
               const std::vector<int32_t>& transitionCodes, double transitionDuration,
               int32_t outputWidth, int32_t outputHeight);

    int32_t imageIndexAt(double t) const;
    double localProgress(int32_t image, double t) const;
    PanZoomKey keyAt(int32_t image, double progress) const;
    ReelTransition transitionAt(int32_t image, double t) const;
    // Replaces one picture's keys (the default key alone for an empty list); false when
    // the index is outside the reel.
    bool setKeys(int32_t image, std::vector<PanZoomKey> keys);

    int32_t imageCount() const { return int32_t(imagePaths_.size()); }
    const std::string& imagePath(int32_t image) const { return imagePaths_[size_t(image)]; }
    double total() const { return total_; }
    int32_t outputWidth() const { return outputWidth_; }
    int32_t outputHeight() const { return outputHeight_; }

private:
    double endBefore(int32_t image) const { return image > 0 ? ends_[size_t(image - 1)] : 0.0; }

    std::vector<std::string> imagePaths_;
    std::vector<double> durations_;
    std::vector<double> ends_;
    mutable std::mutex keyLock_;
    std::vector<std::vector<PanZoomKey>> keyLists_;
    std::vector<int32_t> transitionCodes_;
    double transitionDuration_ = 0.0;
    double total_ = 0.0;
    int32_t outputWidth_ = 0;
    int32_t outputHeight_ = 0;
};

} // namespace tarnwick
