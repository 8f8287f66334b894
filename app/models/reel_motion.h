#pragma once
// The arithmetic of shaping a picture's motion by hand: which part of a picture the
// frame shows, keeping that window inside the picture, and the keyframe that a drag or
// a wheel step at some moment of the picture changes.

#include <QSize>

#include <vector>

struct ReelImage;
struct ReelKeyframe;

// The fractions of a picture's width (wf) and height (hf) that the output frame shows at
// scale 1: the cover fit. An unknown or empty picture size counts as the frame's shape.
struct ReelCoverFit {
    double wf = 1.0;
    double hf = 1.0;
};
ReelCoverFit reelCoverFit(QSize picture, int outputWidth, int outputHeight);

// A window centre kept so that a window of `shown` (a fraction of the picture) stays
// inside the picture; a window as large as the picture sits in the middle.
double reelClampCenter(double value, double shown);

inline constexpr double kReelMinScale = 1.0;
inline constexpr double kReelMaxScale = 4.0;
// A keyframe closer than this to a moment (in fractions of the picture's time) is the
// keyframe of that moment.
inline constexpr double kReelKeyframeTolerance = 0.015;

struct ReelKeyframeAt {
    int index = 0;
    bool inserted = false;
};
// The keyframe at progress p (0..1) of a picture, found or made. A picture that plays a
// preset first becomes a keyframe picture with the preset's keyframes, so what was seen
// stays the same; a made keyframe takes the motion's value at p.
ReelKeyframeAt reelKeyframeAtProgress(ReelImage& image, double p);

// Inserts a copy of keyframe `active` halfway to the next one (or to the end) and returns
// the new keyframe's index.
int reelInsertKeyframeAfter(std::vector<ReelKeyframe>& keyframes, int active);

// One wheel step: scales keyframe k by `factor` (kept within 1..4) about the frame point
// (u, v) given as fractions of the frame; the picture point under it stays there unless
// the window meets the picture's edge. False when the scale would not change.
bool reelZoomKeyframe(ReelKeyframe& k, double u, double v, ReelCoverFit fit, double factor);

// A pan or pinch: the picture point under the first focal point (su, sv) of a gesture
// that began at scale s0, then the keyframe that keeps that point under the focal point
// (u, v) at gesture scale factor `pinch`.
struct ReelPanAnchor {
    double x = 0.5;
    double y = 0.5;
};
ReelPanAnchor reelPanAnchor(const ReelKeyframe& k, ReelCoverFit fit, double s0, double su, double sv);
void reelPanKeyframe(ReelKeyframe& k, ReelPanAnchor anchor, ReelCoverFit fit, double s0, double pinch, double u,
                     double v);
