#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/job/export_step_params.h"

namespace tarnwick {

// The timing and placement rules of the render engine's layers, free of GL so they can
// be checked on their own. Canvas pixels, origin top left; times in seconds.

struct LayerRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t w = 0;
    int32_t h = 0;
};

// Fits a picture of the aspect (width / height) inside the box, centred on the free axis.
LayerRect fitRect(LayerRect box, float aspect);

// Frame index of a looping picture sequence of n pictures over loopSec at time t.
int32_t loopFrameIndex(double t, int32_t n, double loopSec);

// The aspect a picture of width x height stored pixels is seen at, each pixel
// `sampleAspect` wide (a 720x576 PAL picture of 16:15 pixels is 4:3).
inline float seenAspect(int32_t width, int32_t height, double sampleAspect)
{
    const double pixel = sampleAspect > 0.0 ? sampleAspect : 1.0;
    return static_cast<float>(double(width) * pixel / double(height > 0 ? height : 1));
}

// Whether a clockwise turn exchanges width and height (90 or 270 degrees).
inline bool quarterTurn(int32_t degrees)
{
    return degrees == 90 || degrees == 270;
}

// Rounds down to an even number (towards zero).
inline int32_t evenDown(int32_t v)
{
    return (v / 2) * 2;
}

// The L-band of a moment. Per band: gap and cycle (gap + stay).
struct LbandCycle {
    double gap = 0.0;
    double cycle = 0.0;
};
struct LbandFrame {
    int32_t index = -1; // band shown, -1 none
    int32_t bw = 0;
    int32_t bh = 0;
    bool stretched = false;
    bool bannerTop = false;
    float e = 1.0f;     // animation factor 0..1
};
// pictureW / pictureH: size of band `index`'s picture (by index into cycles).
LbandFrame lbandAt(const std::vector<LbandCycle>& cycles, double total, double t,
                   const ExportStepParams& job, int32_t canvasW,
                   const std::vector<int32_t>& pictureW, const std::vector<int32_t>& pictureH);
// Per-band gaps and cycles from the job for n loaded pictures; total through *total.
std::vector<LbandCycle> lbandCycles(const ExportStepParams& job, int32_t n, double* total);

// The page of a text input at a time.
struct TextPageChoice {
    bool visible = false;
    int32_t page = 0;
    int32_t previous = -1;   // page the transition comes from, -1 none
    bool transition = false;
    float progress = 1.0f;   // k of the transition
};
TextPageChoice textPageAt(const TextInputSpec& text, int32_t pageCount, double t,
                          int32_t gfxFrames, double gfxLoopSec);

// Ticker: left edge of the picture at time t (bar of canvas width W).
double tickerX(double t, double timeOffset, double speed, int32_t pictureW, int32_t canvasW,
               bool leftToRight);

// A sticker's (or template sticker's) pose at a time.
struct StickerPose {
    bool shown = false;
    LayerRect rect;
    float alpha = 1.0f;
};
StickerPose stickerPoseAt(const StickerInputSpec& s, LayerRect placed, double t,
                          double durationSec, int32_t W, int32_t H);
StickerPose templateStickerPoseAt(const StickerInputSpec& s, LayerRect placed, double t,
                                  double durationSec);

// Placement of a sticker's picture (also template stickers).
LayerRect placeSticker(const StickerInputSpec& s, int32_t pictureW, int32_t pictureH, int32_t W,
                       int32_t H);

// Where a watermark goes in its box at output time t.
LayerRect watermarkRect(const WatermarkSpec& wm, LayerRect box, int32_t pictureW,
                        int32_t pictureH, double t);

// A tracking sample: region in fractions of the box.
struct TrackingSample {
    bool found = false;
    double x = 0, y = 0, w = 0, h = 0, rotation = 0;
};
TrackingSample trackingSampleAt(const TrackingSpec& spec, double u);

// Studio foreground segment mapping.
struct SegmentTime {
    int32_t index = 0;
    double sourceSec = 0.0;
};
SegmentTime studioSegmentTime(const std::vector<TimeWindowSpec>& segments, double fgDurationSec,
                              double liveTime);

// Whether a clip rate is one of the standard rates (24, 25, 30, 50, 60 within 0.05).
bool isStandardRate(double fps);
// Whether a clip of rate `fps` is blended into an output of `outFps`.
bool needsBlend(double fps, int32_t outFps);

} // namespace tarnwick
