/*
 * Works out what a reel shows at a given time. build() turns the durations into cumulative end
 * times, and the queries derive the rest from those: which picture is on, how far through its span
 * it is, where its pan and zoom stands, and whether the transition to the next picture has begun.
 * Progress from localProgress is the x that keyAt expects, since key times are fractions of a
 * picture's span and not seconds.
 */
#include "plugins/image_reel/reel_timeline.h"

#include <algorithm>

namespace tarnwick {
namespace {

// A picture is on screen at least this long, so no span is empty.
constexpr double kMinDuration = 0.01;
// Transitions shorter than this are not drawn.
constexpr double kMinTransition = 0.001;

} // namespace

int32_t parseReelTransition(const std::string& name)
{
    if (name == "fade")
        return kReelFade;
    if (name == "zoomIn")
        return kReelZoomIn;
    if (name == "slideLeft")
        return kReelSlideLeft;
    if (name == "slideRight")
        return kReelSlideRight;
    if (name == "slideUp")
        return kReelSlideUp;
    return kReelCut;
}

void ReelTimeline::build(std::vector<std::string> imagePaths, std::vector<double> durations,
                         const std::vector<std::vector<PanZoomKey>>& keyLists,
                         const std::vector<int32_t>& transitionCodes, double transitionDuration,
                         int32_t outputWidth, int32_t outputHeight)
{
    imagePaths_ = std::move(imagePaths);
    durations_ = std::move(durations);
    const size_t n = imagePaths_.size();
    {
        std::lock_guard lock(keyLock_);
        // Every picture starts with one default key; lists that are missing or empty leave it in
        // place, so keyAt has a key to return.
        keyLists_.assign(n, {PanZoomKey{}});
        for (size_t i = 0; i < n && i < keyLists.size(); ++i)
            if (!keyLists[i].empty())
                keyLists_[i] = keyLists[i];
    }
    transitionCodes_.assign(n, kReelCut);
    // Starts at 1 because a code describes how a picture enters, and nothing comes before the
    // first one.
    for (size_t i = 1; i < n && i < transitionCodes.size(); ++i)
        transitionCodes_[i] = transitionCodes[i];
    transitionDuration_ = transitionDuration > 0.0 ? transitionDuration : 0.0;
    ends_.clear();
    double end = 0.0;
    for (double d : durations_) {
        // Durations 2, 0 and 3 give the ends 2, 2.01 and 5.01.
        end += std::max(d, kMinDuration);
        ends_.push_back(end);
    }
    total_ = ends_.empty() ? 0.0 : ends_.back();
    outputWidth_ = outputWidth;
    outputHeight_ = outputHeight;
}

// Spans include their start and exclude their end: with ends 2 and 5, t = 2 is already picture 1.
// Times from the total onwards stay on the last picture.
int32_t ReelTimeline::imageIndexAt(double t) const
{
    if (ends_.empty() || t <= 0.0)
        return 0;
    for (size_t i = 0; i < ends_.size(); ++i)
        if (t < ends_[i])
            return int32_t(i);
    return int32_t(ends_.size() - 1);
}

double ReelTimeline::localProgress(int32_t image, double t) const
{
    if (image < 0 || size_t(image) >= durations_.size())
        return 0.0;
    const double x = (t - endBefore(image)) / std::max(durations_[size_t(image)], kMinDuration);
    return std::clamp(x, 0.0, 1.0);
}

PanZoomKey ReelTimeline::keyAt(int32_t image, double x) const
{
    std::lock_guard lock(keyLock_);
    if (image < 0 || size_t(image) >= keyLists_.size() || keyLists_[size_t(image)].empty())
        return PanZoomKey{};
    const std::vector<PanZoomKey>& keys = keyLists_[size_t(image)];
    if (keys.size() == 1 || x <= keys.front().timeSec)
        return keys.front();
    if (x >= keys.back().timeSec)
        return keys.back();
    // Expects keys in ascending timeSec. With scale 1 at 0.2 and scale 2 at 0.6, x = 0.3 gives u =
    // 0.25 and scale 1.25.
    for (size_t i = 0; i + 1 < keys.size(); ++i) {
        const PanZoomKey& a = keys[i];
        const PanZoomKey& b = keys[i + 1];
        if (a.timeSec <= x && x <= b.timeSec) {
            // The lower bound avoids dividing by zero when two keys have the same time.
            const double u = (x - a.timeSec) / std::max(b.timeSec - a.timeSec, 0.000001);
            return {x, a.centerX + (b.centerX - a.centerX) * u,
                    a.centerY + (b.centerY - a.centerY) * u, a.scale + (b.scale - a.scale) * u};
        }
    }
    return keys.back();
}

ReelTransition ReelTimeline::transitionAt(int32_t image, double t) const
{
    const size_t next = size_t(image) + 1;
    if (image < 0 || transitionDuration_ <= kMinTransition || next >= imagePaths_.size()
        || next >= transitionCodes_.size() || transitionCodes_[next] == kReelCut
        || size_t(image) >= ends_.size())
        return {};
    // A transition takes up the end of the outgoing picture, limited to half of either picture's
    // time. With durations 1.0 and 0.6 and a transition of 0.5, z is 0.3: it starts at 0.7 and is
    // half done at 0.85.
    const double half = 0.5 * (ends_[size_t(image)] - endBefore(image));
    double z = next < durations_.size() ? std::min(0.5 * durations_[next], half) : half;
    z = std::min(z, transitionDuration_);
    if (z <= kMinTransition)
        return {};
    const double start = ends_[size_t(image)] - z;
    if (t < start)
        return {};
    return {true, transitionCodes_[next], std::clamp((t - start) / z, 0.0, 1.0)};
}

bool ReelTimeline::setKeys(int32_t image, std::vector<PanZoomKey> keys)
{
    std::lock_guard lock(keyLock_);
    if (image < 0 || size_t(image) >= keyLists_.size())
        return false;
    keyLists_[size_t(image)] = keys.empty() ? std::vector<PanZoomKey>{PanZoomKey{}} : std::move(keys);
    return true;
}

} // namespace tarnwick
