/*
 * Turns the flat map of a live studio update into one StudioPreviewUpdate. The composite keys go
 * through the parser for studio records and are then reduced to live settings; the tracking, logo,
 * sticker, timestamp and scroll keys are read directly.
 */
#include "plugins/frame_forge/studio_update_parser.h"

#include "plugins/common/channel_args.h"
#include "plugins/frame_forge/export_params_parser.h"

namespace tarnwick {

StudioPreviewUpdate parseStudioPreviewUpdate(const engine::EncodableMap& m)
{
    StudioPreviewUpdate u;
    u.pending = true;
    u.scrubSec = mapGetDouble(m, "scrubSec", 0.0);
    // The composite keys are those of a studio record; its placement and keying are what
    // a live update changes.
    StudioSpec studio;
    parseStudioSpec(m, studio);
    u.studio = StudioLiveSettings::fromSpec(studio, 0.0);
    // Without this flag u.tracking keeps its default state and the other tracking keys are not
    // looked at.
    if (mapGetBool(m, "trackingEnabled", false)) {
        TrackingSpec& t = u.tracking;
        t.enabled = true;
        t.type = mapGetString(m, "trackingType", "");
        t.shape = mapGetString(m, "trackingShape", "");
        // An update carries one position and no path: a single keyframe at 0, with a span up to
        // 1e9 seconds so that it covers the preview's time.
        t.mode = "fixed";
        t.startSec = 0.0;
        t.endSec = 1e9;
        t.blurStrength = mapGetDouble(m, "trackingBlurStrength", 10.0);
        t.borderWidth = mapGetDouble(m, "trackingBorderWidth", 3.0);
        // The cast keeps the bits of a negative number: -16776961 becomes 0xFF0000FF.
        t.borderColor = static_cast<uint32_t>(mapGetInt(m, "trackingBorderColor", 0));
        TrackingKeyframeSpec k;
        k.timeSec = 0.0;
        k.x = mapGetDouble(m, "trackingEx", 0.3);
        k.y = mapGetDouble(m, "trackingEy", 0.3);
        k.w = mapGetDouble(m, "trackingEw", 0.3);
        k.h = mapGetDouble(m, "trackingEh", 0.25);
        k.rotation = mapGetDouble(m, "trackingRotation", 0.0);
        t.keyframes = {k};
    }
    u.liveLogo = mapGetBool(m, "liveLogo", false);
    u.logoPosX = mapGetDouble(m, "logoPosX", 0.5);
    u.logoPosY = mapGetDouble(m, "logoPosY", 0.5);
    u.logoScale = mapGetDouble(m, "logoScale", 0.2);
    // The default is -1 because 0 would be a usable index.
    u.liveStickerIndex = mapGetInt(m, "liveStickerIndex", -1);
    u.stickerPosX = mapGetDouble(m, "stickerPosX", 0.5);
    u.stickerPosY = mapGetDouble(m, "stickerPosY", 0.5);
    u.stickerScale = mapGetDouble(m, "stickerScale", 0.2);
    u.liveTimestamp = mapGetBool(m, "liveTimestamp", false);
    u.timestampPosX = mapGetDouble(m, "timestampPosX", 0.15);
    u.timestampPosY = mapGetDouble(m, "timestampPosY", 0.9);
    u.liveScroll = mapGetBool(m, "liveScroll", false);
    u.scrollSpeed = mapGetDouble(m, "scrollSpeed", 100.0);
    u.scrollSizeScale = mapGetDouble(m, "scrollSizeScale", 1.0);
    return u;
}

} // namespace tarnwick
