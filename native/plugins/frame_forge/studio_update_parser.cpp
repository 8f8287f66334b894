#include "plugins/frame_forge/studio_update_parser.h"

#include "plugins/common/channel_args.h"
#include "plugins/frame_forge/export_params_parser.h"

namespace tarnwick {

StudioPreviewUpdate parseStudioPreviewUpdate(const engine::EncodableMap& m)
{
    StudioPreviewUpdate u;
    u.pending = true;
    u.scrubSec = mapGetDouble(m, "scrubSec", 0.0);
    u.studio.bgPosX = mapGetDouble(m, "bgPosX", 0.5);
    u.studio.bgPosY = mapGetDouble(m, "bgPosY", 0.5);
    u.studio.bgScale = mapGetDouble(m, "bgScale", 1.0);
    u.studio.bgRotationDeg = mapGetDouble(m, "bgRotationDeg", 0.0);
    u.studio.fgPosX = mapGetDouble(m, "fgPosX", 0.5);
    u.studio.fgPosY = mapGetDouble(m, "fgPosY", 0.5);
    u.studio.fgScale = mapGetDouble(m, "fgScale", 0.5);
    u.studio.fgRotationDeg = mapGetDouble(m, "fgRotationDeg", 0.0);
    u.studio.overlayPosX = mapGetDouble(m, "overlayPosX", 0.5);
    u.studio.overlayPosY = mapGetDouble(m, "overlayPosY", 0.5);
    u.studio.overlayScale = mapGetDouble(m, "overlayScale", 0.3);
    u.studio.overlayRotationDeg = mapGetDouble(m, "overlayRotationDeg", 0.0);
    for (const engine::EncodableMap* seg : mapGetMapList(m, "fgSegments"))
        u.studio.segments.push_back({mapGetDouble(*seg, "s", 0.0), mapGetDouble(*seg, "e", 0.0)});
    u.studio.chromaEnabled = mapGetBool(m, "chromaEnabled", true);
    splitColour(mapGetInt(m, "chromaColor", static_cast<int32_t>(0xFF00FF00u)), u.studio.keyR, u.studio.keyG,
                u.studio.keyB);
    u.studio.threshold = static_cast<float>(mapGetDouble(m, "chromaThreshold", 0.3));
    u.studio.softness = static_cast<float>(mapGetDouble(m, "chromaSoftness", 0.05));
    u.studio.spill = static_cast<float>(mapGetDouble(m, "chromaSpill", 0.5));
    u.studio.clipBlack = static_cast<float>(mapGetDouble(m, "chromaClipBlack", 0.0));
    u.studio.clipWhite = static_cast<float>(mapGetDouble(m, "chromaClipWhite", 1.0));
    u.studio.mattePreview = mapGetBool(m, "chromaMattePreview", false);
    if (mapGetBool(m, "trackingEnabled", false)) {
        TrackingSpec& t = u.tracking;
        t.enabled = true;
        t.type = mapGetString(m, "trackingType", "");
        t.shape = mapGetString(m, "trackingShape", "");
        t.mode = "fixed";
        t.startSec = 0.0;
        t.endSec = 1e9;
        t.blurStrength = mapGetDouble(m, "trackingBlurStrength", 10.0);
        t.borderWidth = mapGetDouble(m, "trackingBorderWidth", 3.0);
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
