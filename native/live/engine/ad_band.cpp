/*
 * Turns a scene's advertisement list into settings in canvas pixels and decides for each frame
 * what the band shows. A running preview wins over the live rotation, and with neither the band
 * stays hidden. Only after an item is chosen is its picture looked up, which can still hide the
 * band or lower its height. No state is kept between frames: the result follows from the settings,
 * the clock and the lookup.
 */
#include "live/engine/ad_band.h"

#include <algorithm>
#include <cmath>

namespace tarnwicklive {

namespace {

double adBandSmoothStep(double k)
{
    k = std::clamp(k, 0.0, 1.0);
    return (3.0 - 2.0 * k) * k * k;
}

} // namespace

LiveAdSettings LiveAdSettings::fromScene(const LiveSceneSpec& scene, const LiveDesignScale& scale)
{
    LiveAdSettings s;
    s.present = scene.adsGiven;
    s.bandH = scale.sideDown(scene.bandH);
    s.animate = scene.animate;
    s.shrinkLogo = scene.shrinkLogo;
    s.shrinkStamp = scene.shrinkStamp;
    s.bannerTop = scene.bannerTop;
    s.bannerOverlay = scene.bannerOverlay;
    // Items without a path are dropped, so the indexes in pickAdBand count only the kept ones.
    for (const LiveAdItem& item : scene.adItems)
        if (!item.path.empty()) {
            s.items.push_back(item);
            s.items.back().leftW = scale.across(item.leftW);
        }
    return s;
}

LiveAdBandPick pickAdBand(const LiveAdSettings& ads, int32_t canvasWidth, const LiveAdClock& clock,
                          const std::function<LiveAdPicture(const std::string&)>& picture)
{
    LiveAdBandPick r;
    const int32_t count = static_cast<int32_t>(ads.items.size());
    if (count == 0 || ads.bandH < 1)
        return r;

    if (clock.previewIndex >= 0 && clock.previewIndex < count && clock.nowMs < clock.previewEndMs) {
        r.index = clock.previewIndex;
        if (ads.animate) {
            const double remaining = static_cast<double>(clock.previewEndMs - clock.nowMs) / 1000.0;
            // The clock carries only the preview's end, so the time already shown is the stay
            // minus what remains. The floor of 0.7 s leaves room for two fades of 0.35 s.
            const double shown = std::max(ads.items[r.index].staySec, 0.7) - remaining;
            r.opacity = adBandSmoothStep(std::min(remaining, shown) / 0.35);
        }
    } else if (clock.live) {
        double cycle = 0.0;
        for (const LiveAdItem& item : ads.items)
            cycle += std::max(item.gapSec, 0.0) + std::max(item.staySec, 0.1);
        if (!(cycle > 0.0))
            return r;
        // The rotation repeats, each item being its gap followed by its stay. With gap 10 and stay
        // 5 for two items the cycle is 30, so 42 s after the start t is 12 and item 0 has been
        // visible for 2 s.
        const double t = std::fmod(std::max(clock.secondsSinceLiveStart, 0.0), cycle);
        double v = 0.0;
        for (int32_t i = 0; i < count; ++i) {
            const double start = std::max(ads.items[i].gapSec, 0.0);
            const double end = start + std::max(ads.items[i].staySec, 0.1);
            if (v + end > t) {
                const double d = t - v;
                if (d >= start) {
                    r.index = i;
                    if (ads.animate) {
                        const double stay = end - start;
                        // A short stay splits evenly into fade in and fade out: 0.4 s gives 0.2 s
                        // each.
                        const double fade = std::min(stay * 0.5, 0.35);
                        if (fade > 0.001) {
                            const double e = std::clamp((d - start) / fade, 0.0, 1.0);
                            const double f = std::clamp((stay - (d - start)) / fade, 0.0, 1.0);
                            r.opacity = adBandSmoothStep(std::min(e, f));
                        }
                    }
                }
                break;
            }
            v += end;
        }
    }
    if (r.index < 0)
        return r;

    const LiveAdItem& item = ads.items[r.index];
    const LiveAdPicture pic = picture ? picture(item.path) : LiveAdPicture{};
    if (!pic.texture) {
        r.index = -1;
        r.opacity = 1.0;
        return r;
    }
    r.texture = pic.texture;
    r.leftW = std::max(item.leftW, 0);
    r.stretch = item.stretch;
    r.bandH = ads.bandH;
    // A picture spanning the whole band without stretching limits the height to its own
    // proportions: 1920×200 on a 1920 canvas turns a band of 240 into 200. It never makes the band
    // taller.
    if (r.leftW == 0 && !r.stretch && pic.width > 0) {
        const int64_t h = std::llround(static_cast<double>(canvasWidth) * pic.height / pic.width);
        r.bandH = static_cast<int32_t>(std::min<int64_t>(r.bandH, std::max<int64_t>(h, 1)));
    }
    r.shows = true;
    return r;
}

} // namespace tarnwicklive
