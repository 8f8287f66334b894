/*
 * Computes the window of a picture that the frame shows and edits the keyframes that move it. A
 * gesture first gets its keyframe from reelKeyframeAtProgress, then zooms or pans it using the
 * fractions from reelCoverFit. Both edits pass the new centre through reelClampCenter, so the
 * window stays inside the picture.
 */
#include "app/models/reel_motion.h"

#include "app/models/image_reel_data.h"

#include <algorithm>
#include <cmath>

ReelCoverFit reelCoverFit(QSize picture, int outputWidth, int outputHeight)
{
    if (picture.width() <= 0 || picture.height() <= 0 || outputWidth <= 0 || outputHeight <= 0)
        return {};
    const double a = double(picture.width()) / picture.height();
    const double o = double(outputWidth) / outputHeight;
    // A 1920x1080 picture in a 1080x1920 frame has a = 1.778 and o = 0.5625, so about 0.316 of its
    // width shows, at full height.
    if (a > o)
        return {o / a, 1.0};
    return {1.0, a / o};
}

double reelClampCenter(double value, double shown)
{
    if (shown >= 1.0)
        return 0.5;
    return std::clamp(value, shown / 2, 1.0 - shown / 2);
}

ReelKeyframeAt reelKeyframeAtProgress(ReelImage& image, double p)
{
    // The preset is unfolded before the search, so its own keyframes can be found.
    if (image.preset != ReelAnimationPreset::custom) {
        image.keyframes = presetKeyframes(image.preset);
        image.preset = ReelAnimationPreset::custom;
    }
    auto& keys = image.keyframes;
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i].timeSec == p || std::abs(keys[i].timeSec - p) < kReelKeyframeTolerance)
            return {int(i), false};
    // The value is taken before the insertion, and the new key goes before the first later one,
    // which keeps the list sorted by time.
    ReelKeyframe made = interpolateKeyframes(keys, p);
    made.timeSec = p;
    const auto at = std::find_if(keys.begin(), keys.end(), [p](const ReelKeyframe& k) { return k.timeSec > p; });
    const auto placed = keys.insert(at, made);
    return {int(placed - keys.begin()), true};
}

int reelInsertKeyframeAfter(std::vector<ReelKeyframe>& keyframes, int active)
{
    const ReelKeyframe& from = keyframes[std::size_t(active)];
    const bool last = active + 1 >= int(keyframes.size());
    const double end = last ? 1.0 : keyframes[std::size_t(active) + 1].timeSec;
    // Copied before the insertion, which may reallocate and leave `from` dangling. `active` must
    // be a valid index; a last key at 0.6 gives a new one at 0.8.
    ReelKeyframe made = from;
    made.timeSec = std::clamp((from.timeSec + end) / 2, 0.0, 1.0);
    keyframes.insert(keyframes.begin() + active + 1, made);
    return active + 1;
}

bool reelZoomKeyframe(ReelKeyframe& k, double u, double v, ReelCoverFit fit, double factor)
{
    const double c = k.scale;
    const double d = std::clamp(c * factor, kReelMinScale, kReelMaxScale);
    if (std::abs(d - c) < 0.0001)
        return false;
    // The window is wf / scale wide. Zooming from 1 to 2 at the right edge (u = 1, wf = 1) moves
    // the centre from 0.5 to 0.75, so that edge stays put.
    k.centerX = reelClampCenter(k.centerX + (u - 0.5) * (fit.wf / c - fit.wf / d), fit.wf / d);
    k.centerY = reelClampCenter(k.centerY + (v - 0.5) * (fit.hf / c - fit.hf / d), fit.hf / d);
    k.scale = d;
    return true;
}

ReelPanAnchor reelPanAnchor(const ReelKeyframe& k, ReelCoverFit fit, double s0, double su, double sv)
{
    return {k.centerX + (fit.wf / s0) * (su - 0.5), k.centerY + (fit.hf / s0) * (sv - 0.5)};
}

void reelPanKeyframe(ReelKeyframe& k, ReelPanAnchor anchor, ReelCoverFit fit, double s0, double pinch, double u,
                     double v)
{
    // Computed from the gesture's start scale and anchor, not from the previous move, so rounding
    // and clamping do not add up.
    const double s = std::clamp(pinch * s0, kReelMinScale, kReelMaxScale);
    k.centerX = reelClampCenter(anchor.x - (u - 0.5) * fit.wf / s, fit.wf / s);
    k.centerY = reelClampCenter(anchor.y - (v - 0.5) * fit.hf / s, fit.hf / s);
    k.scale = s;
}
