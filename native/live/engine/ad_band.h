#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "live/engine/live_records.h"

namespace tarnwicklive {

// The advertisement block of the applied scene; replaced as a whole by a scene that
// carries one.
struct LiveAdSettings {
    bool present = false;
    int32_t bandH = 0;
    bool animate = false;
    bool shrinkLogo = false;
    bool shrinkStamp = true;
    bool bannerTop = false;
    bool bannerOverlay = false;
    std::vector<LiveAdItem> items;

    // The band height and side widths, given in output pixels, at the canvas's `scale`.
    static LiveAdSettings fromScene(const LiveSceneSpec& scene, const LiveDesignScale& scale = {});
};

// What the band shows in one frame.
struct LiveAdBandPick {
    bool shows = false;
    int32_t index = -1;
    double opacity = 1.0;
    int32_t leftW = 0;
    bool stretch = true;
    uint32_t texture = 0;
    int32_t bandH = 0;
};

// The loaded picture of an advertisement path (texture 0 while not loaded or failed).
struct LiveAdPicture {
    uint32_t texture = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// The timing inputs of one pick: the preview request and the live clock.
struct LiveAdClock {
    int32_t previewIndex = -1;
    int64_t previewEndMs = 0;
    int64_t nowMs = 0;
    bool live = false;
    double secondsSinceLiveStart = 0.0;
};

// Decides whether an advertisement shows now, which one, how opaque and how tall the
// band is. `picture` looks a path up in the loaded advertisement pictures.
LiveAdBandPick pickAdBand(const LiveAdSettings& ads, int32_t canvasWidth, const LiveAdClock& clock,
                          const std::function<LiveAdPicture(const std::string&)>& picture);

} // namespace tarnwicklive
