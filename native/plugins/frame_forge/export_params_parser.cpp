/*
 * Turns the job map of a method call into the typed records that the frame forge jobs work from.
 * parseExportParams is the main reader: it copies the flat keys itself and hands nested maps and
 * list entries to one small parser per kind, down to files, windows and keyframes. Studio maps and
 * file entries share the watermark and tracking readers, because both carry those keys flat among
 * their own. The parsers keep no state between calls. Numbers are copied without a range check, so
 * sizes, times and rates arrive at the jobs as the caller gave them.
 */
#include "plugins/frame_forge/export_params_parser.h"

#include <cstdio>

#include "plugins/common/channel_args.h"

namespace tarnwick {

using engine::EncodableMap;

namespace {

// Reads through the double getter and narrows to float, so a value such as 0.3 ends up as the
// nearest float and should not be compared with the double 0.3.
float getFloat(const EncodableMap& map, std::string_view key, float def)
{
    return static_cast<float>(mapGetDouble(map, key, def));
}

// Colours travel as signed 32-bit integers, so the default goes in as int32_t and the answer is
// cast back with its bits unchanged. The default 0xFF000000 is passed as -16777216 and comes back
// as 0xFF000000, with the alpha byte intact.
uint32_t getColour(const EncodableMap& map, std::string_view key, uint32_t def)
{
    return static_cast<uint32_t>(mapGetInt(map, key, static_cast<int32_t>(def)));
}

// Each entry holds its start under "s" and its end under "e", and list order is kept. An entry
// lacking a key still gives a window with 0 in that place, so {"s": 2} becomes 2 to 0; neither
// sorting nor a check that the end follows the start happens here.
std::vector<TimeWindowSpec> readWindows(const EncodableMap& map, std::string_view key)
{
    std::vector<TimeWindowSpec> windows;
    for (const EncodableMap* entry : mapGetMapList(map, key))
        windows.push_back({mapGetDouble(*entry, "s", 0.0), mapGetDouble(*entry, "e", 0.0)});
    return windows;
}

// Reads one entry of a video input's "files". The entry is a flat map, so the same m is passed on
// to the watermark and tracking readers, which pick out their own prefixed keys.
VideoFileSpec parseVideoFile(const EncodableMap& m)
{
    VideoFileSpec f;
    f.path = mapGetString(m, "path", "");
    f.durationSec = mapGetDouble(m, "durationSec", 4.0);
    f.isImage = mapGetBool(m, "isImage", false);
    f.cropX = mapGetInt(m, "cropX", 0);
    f.cropY = mapGetInt(m, "cropY", 0);
    f.cropW = mapGetInt(m, "cropW", 0);
    f.cropH = mapGetInt(m, "cropH", 0);
    f.cropIsRawSpace = mapGetBool(m, "cropIsRawSpace", false);
    f.splitStartSec = mapGetDouble(m, "splitStartSec", 0.0);
    f.scaleMode = mapGetString(m, "scaleMode", "stretch");
    f.rotation = mapGetInt(m, "rotation", 0);
    f.sourceFps = mapGetDouble(m, "sourceFps", 0.0);

    parseWatermarkGroup(m, f.watermark);
    // Reports whether the key is present, not whether tracking is on: a map with "trackingEnabled"
    // set to false prints found=1, yet parseTrackingGroup leaves tracking disabled. The second log
    // line appears just for enabled tracking.
    std::fprintf(stderr, "TRACK_DEBUG [parse] trackingEnabled found=%d\n",
                 findMapValue(m, "trackingEnabled") ? 1 : 0);
    parseTrackingGroup(m, f.tracking);
    if (f.tracking.enabled) {
        const TrackingSpec& t = f.tracking;
        std::fprintf(stderr,
                     "TRACK_DEBUG [parse] type=%s shape=%s mode=%s start=%.2f end=%.2f "
                     "blur=%.1f keyframes=%zu\n",
                     t.type.c_str(), t.shape.c_str(), t.mode.c_str(), t.startSec, t.endSec,
                     t.blurStrength, t.keyframes.size());
    }
    return f;
}

// Reads one video input with its clips. Without a "studio" map, in.studio keeps the values it was
// constructed with, and a missing "files" list leaves the input with no clips. The files keep the
// order of the list.
VideoInputSpec parseVideoInput(const EncodableMap& m)
{
    VideoInputSpec in;
    in.posX = mapGetInt(m, "posX", 0);
    in.posY = mapGetInt(m, "posY", 0);
    in.width = mapGetInt(m, "width", 0);
    in.height = mapGetInt(m, "height", 0);
    in.audioMuted = mapGetBool(m, "audioMuted", false);
    if (const EncodableMap* studio = mapGetMap(m, "studio"))
        parseStudioSpec(*studio, in.studio);
    for (const EncodableMap* file : mapGetMapList(m, "files"))
        in.files.push_back(parseVideoFile(*file));
    return in;
}

// Positions and sizes are whole numbers here, as for video inputs, while times are seconds in
// double. The PNG paths are filled through an out parameter, so an entry without "pngPaths" simply
// has an empty list.
TextInputSpec parseTextInput(const EncodableMap& m)
{
    TextInputSpec t;
    t.posX = mapGetInt(m, "posX", 0);
    t.posY = mapGetInt(m, "posY", 0);
    t.width = mapGetInt(m, "width", 0);
    t.height = mapGetInt(m, "height", 0);
    t.stayTimeSec = mapGetDouble(m, "stayTimeSec", 3.0);
    t.fadeDurationSec = mapGetDouble(m, "fadeDurationSec", 0.5);
    t.inTimeSec = mapGetDouble(m, "inTimeSec", 0.0);
    mapGetStringList(m, "pngPaths", t.pngPaths);
    t.animation = mapGetString(m, "animation", "fade");
    return t;
}

// Serves both "stickerInputs" and "templateStickerInputs", so a new key or a changed default
// affects both lists. Unlike those of text and video inputs, positions are read as doubles, so
// fractions survive.
StickerInputSpec parseSticker(const EncodableMap& m)
{
    StickerInputSpec s;
    s.path = mapGetString(m, "path", "");
    s.posX = mapGetDouble(m, "posX", 0.0);
    s.posY = mapGetDouble(m, "posY", 0.0);
    s.scale = mapGetDouble(m, "scale", 0.2);
    s.displayMode = mapGetString(m, "displayMode", "loop");
    s.inDelay = mapGetDouble(m, "inDelay", 0.0);
    s.stayTime = mapGetDouble(m, "stayTime", 0.0);
    s.repeatTime = mapGetDouble(m, "repeatTime", 0.0);
    s.inAnimation = mapGetString(m, "inAnimation", "none");
    s.outAnimation = mapGetString(m, "outAnimation", "none");
    s.inAnimDuration = mapGetDouble(m, "inAnimDuration", 0.5);
    s.outAnimDuration = mapGetDouble(m, "outAnimDuration", 0.5);
    s.cropX = mapGetInt(m, "cropX", 0);
    s.cropY = mapGetInt(m, "cropY", 0);
    s.cropW = mapGetInt(m, "cropW", 0);
    s.cropH = mapGetInt(m, "cropH", 0);
    return s;
}

// May return a segment with an empty pngPath; parseExportParams drops such segments, so a new
// caller has to make that test itself.
TimestampSegmentSpec parseTimestampSegment(const EncodableMap& m)
{
    TimestampSegmentSpec t;
    t.pngPath = mapGetString(m, "pngPath", "");
    t.startSec = mapGetDouble(m, "startSec", 0.0);
    t.endSec = mapGetDouble(m, "endSec", 0.0);
    t.posX = mapGetDouble(m, "posX", 0.15);
    t.posY = mapGetDouble(m, "posY", 0.9);
    return t;
}

} // namespace

// Works on the unsigned form so the shifts act on plain bits. Each channel is one byte divided by
// 255: 0xFF00FF00 gives 0, 1, 0, and a red byte of 0x80 gives 128 / 255, about 0.502.
void splitColour(int32_t argb, float& r, float& g, float& b)
{
    const auto c = static_cast<uint32_t>(argb);
    r = static_cast<float>((c >> 16) & 255u) / 255.0f;
    g = static_cast<float>((c >> 8) & 255u) / 255.0f;
    b = static_cast<float>(c & 255u) / 255.0f;
}

// The path decides whether there is a watermark at all: enabled is set exactly when the path has
// text, and no separate switch is read.
void parseWatermarkGroup(const EncodableMap& m, WatermarkSpec& w)
{
    // Reset before the early return, so a spec that is filled a second time does not keep the
    // watermark of the first map.
    w = WatermarkSpec{};
    std::string path = mapGetString(m, "watermarkPngPath", "");
    if (path.empty())
        return;
    w.enabled = true;
    w.pngPath = std::move(path);
    w.posX = mapGetDouble(m, "watermarkPosX", 0.5);
    w.posY = mapGetDouble(m, "watermarkPosY", 0.5);
    w.scale = mapGetDouble(m, "watermarkScale", 0.2);
    w.opacity = mapGetDouble(m, "watermarkOpacity", 0.5);
    w.behavior = mapGetInt(m, "watermarkBehavior", 0);
    w.scrollSpeed = mapGetDouble(m, "watermarkScrollSpeed", 80.0);
    w.effectiveW = mapGetInt(m, "watermarkEffectiveW", 0);
}

// Starts from a fresh spec for the same reason as the watermark reader, and thereby also empties
// the keyframe and window lists before they are filled again.
void parseTrackingGroup(const EncodableMap& m, TrackingSpec& t)
{
    t = TrackingSpec{};
    if (!mapGetBool(m, "trackingEnabled", false))
        return;
    t.enabled = true;
    t.type = mapGetString(m, "trackingType", "");
    t.shape = mapGetString(m, "trackingShape", "");
    t.mode = mapGetString(m, "trackingMode", "");
    t.startSec = mapGetDouble(m, "trackingStartSec", 0.0);
    t.endSec = mapGetDouble(m, "trackingEndSec", 0.0);
    t.blurStrength = mapGetDouble(m, "trackingBlurStrength", 10.0);
    t.borderWidth = mapGetDouble(m, "trackingBorderWidth", 3.0);
    t.borderColor = getColour(m, "trackingBorderColor", 0);
    // Keyframes are appended in list order without sorting by time. Each missing key is defaulted
    // on its own: an entry with just "timeSec" 2.0 becomes a box at 0.3, 0.3 of size 0.3 by 0.25
    // with rotation 0. It does not inherit from the keyframe before it.
    for (const EncodableMap* k : mapGetMapList(m, "trackingKeyframes")) {
        TrackingKeyframeSpec kf;
        kf.timeSec = mapGetDouble(*k, "timeSec", 0.0);
        kf.x = mapGetDouble(*k, "x", 0.3);
        kf.y = mapGetDouble(*k, "y", 0.3);
        kf.w = mapGetDouble(*k, "w", 0.3);
        kf.h = mapGetDouble(*k, "h", 0.25);
        kf.rotation = mapGetDouble(*k, "rotation", 0.0);
        t.keyframes.push_back(kf);
    }
    t.windows = readWindows(m, "trackingWindows");
}

// Assigns field by field and does not reset the spec first, so a field added to StudioSpec needs
// its own line here or a reused spec keeps the old value. A false "enabled" does not stop the
// reading either: the other keys are still taken, unlike in the watermark and tracking groups.
void parseStudioSpec(const EncodableMap& m, StudioSpec& s)
{
    s.enabled = mapGetBool(m, "enabled", false);
    s.bgPath = mapGetString(m, "bgPath", "");
    s.bgIsImage = mapGetBool(m, "bgIsImage", true);
    s.bgPosX = mapGetDouble(m, "bgPosX", 0.5);
    s.bgPosY = mapGetDouble(m, "bgPosY", 0.5);
    s.bgScale = mapGetDouble(m, "bgScale", 1.0);
    s.bgRotationDeg = mapGetDouble(m, "bgRotationDeg", 0.0);
    s.fgPath = mapGetString(m, "fgPath", "");
    s.fgIsImage = mapGetBool(m, "fgIsImage", false);
    s.fgDurationSec = mapGetDouble(m, "fgDurationSec", 0.0);
    s.fgSourceFps = mapGetDouble(m, "fgSourceFps", 0.0);
    s.fgRotation = mapGetInt(m, "fgRotation", 0);
    s.fgPosX = mapGetDouble(m, "fgPosX", 0.5);
    s.fgPosY = mapGetDouble(m, "fgPosY", 0.5);
    s.fgScale = mapGetDouble(m, "fgScale", 0.5);
    s.fgRotationDeg = mapGetDouble(m, "fgRotationDeg", 0.0);
    s.fgCropX = mapGetInt(m, "fgCropX", 0);
    s.fgCropY = mapGetInt(m, "fgCropY", 0);
    s.fgCropW = mapGetInt(m, "fgCropW", 0);
    s.fgCropH = mapGetInt(m, "fgCropH", 0);
    s.fgCropRaw = mapGetBool(m, "fgCropRaw", false);
    s.fgScaleMode = mapGetString(m, "fgScaleMode", "manual");
    s.fgSourceFit = mapGetBool(m, "fgSourceFit", false);

    // Assigned rather than appended, so filling the same spec twice does not pile up segments.
    s.fgSegments = readWindows(m, "fgSegments");

    s.chromaEnabled = mapGetBool(m, "chromaEnabled", true);
    // The key colour comes packed in one integer and defaults to opaque green, which splits to 0,
    // 1, 0. The gfx layer in parseExportParams instead reads its three channels as separate
    // floats.
    splitColour(mapGetInt(m, "chromaColor", static_cast<int32_t>(0xFF00FF00u)), s.chromaR,
                s.chromaG, s.chromaB);
    s.chromaThreshold = getFloat(m, "chromaThreshold", 0.3f);
    s.chromaSoftness = getFloat(m, "chromaSoftness", 0.05f);
    s.chromaSpill = getFloat(m, "chromaSpill", 0.5f);
    s.chromaClipBlack = getFloat(m, "chromaClipBlack", 0.0f);
    s.chromaClipWhite = getFloat(m, "chromaClipWhite", 1.0f);
    s.chromaMattePreview = mapGetBool(m, "chromaMattePreview", false);

    s.overlayPath = mapGetString(m, "overlayPath", "");
    s.overlayPosX = mapGetDouble(m, "overlayPosX", 0.5);
    s.overlayPosY = mapGetDouble(m, "overlayPosY", 0.5);
    s.overlayScale = mapGetDouble(m, "overlayScale", 0.3);
    s.overlayRotationDeg = mapGetDouble(m, "overlayRotationDeg", 0.0);

    // Both readers get the studio map itself, since these keys lie beside the studio's own. They
    // replace the two groups whole, so studio specs and file specs each have their own tracking
    // and watermark.
    parseTrackingGroup(m, s.tracking);
    parseWatermarkGroup(m, s.watermark);
}

// Also used outside the export map, for the sources of "mixAudio", so a changed default alters
// both. A source without a "volume" plays at 1.0, the same as one that gives 1.0.
AudioSourceSpec parseAudioSource(const EncodableMap& m)
{
    AudioSourceSpec a;
    a.path = mapGetString(m, "path", "");
    a.volume = mapGetDouble(m, "volume", 1.0);
    a.startOffsetSec = mapGetDouble(m, "startOffsetSec", 0.0);
    a.trimStartSec = mapGetDouble(m, "trimStartSec", 0.0);
    a.trimEndSec = mapGetDouble(m, "trimEndSec", 0.0);
    a.loop = mapGetBool(m, "loop", false);
    a.muted = mapGetBool(m, "muted", false);
    a.type = mapGetInt(m, "type", 0);
    return a;
}

// The record starts with its construction values and nearly every field is then overwritten by the
// map's value or the default given here. For those fields the default in this function wins over
// the one in the struct.
ExportStepParams parseExportParams(const EncodableMap& m)
{
    ExportStepParams p;

    p.outputPath = mapGetString(m, "outputPath", "");
    p.canvasWidth = mapGetInt(m, "canvasWidth", 1080);
    p.canvasHeight = mapGetInt(m, "canvasHeight", 1920);
    p.fps = mapGetInt(m, "fps", 30);
    p.durationSec = mapGetDouble(m, "durationSec", 0.0);
    p.videoBitrate = mapGetInt(m, "videoBitrate", 8000000);
    p.studioNoBackdrop = mapGetBool(m, "studioNoBackdrop", false);

    p.gfxPngDir = mapGetString(m, "gfxPngDir", "");
    p.gfxClipPath = mapGetString(m, "gfxClipPath", "");
    p.gfxTotalFrames = mapGetInt(m, "gfxTotalFrames", 0);
    p.gfxLoopDurationSec = mapGetDouble(m, "gfxLoopDurationSec", 0.0);
    p.gfxChromaEnabled = mapGetBool(m, "gfxChromaEnabled", false);
    p.gfxChromaR = getFloat(m, "gfxChromaR", 0.0f);
    p.gfxChromaG = getFloat(m, "gfxChromaG", 1.0f);
    p.gfxChromaB = getFloat(m, "gfxChromaB", 0.0f);
    p.gfxChromaThreshold = getFloat(m, "gfxChromaThreshold", 0.3f);
    p.gfxChromaSoftness = getFloat(m, "gfxChromaSoftness", 0.05f);
    p.gfxChromaSpill = getFloat(m, "gfxChromaSpill", 0.5f);
    p.gfxStillAlpha = mapGetBool(m, "gfxStillAlpha", false);

    p.logoPath = mapGetString(m, "logoPath", "");
    p.logoPngDir = mapGetString(m, "logoPngDir", "");
    p.logoClipPath = mapGetString(m, "logoClipPath", "");
    p.logoTotalFrames = mapGetInt(m, "logoTotalFrames", 0);
    p.logoLoopDurationSec = mapGetDouble(m, "logoLoopDurationSec", 0.0);
    p.logoPosX = mapGetDouble(m, "logoPosX", 0.0);
    p.logoPosY = mapGetDouble(m, "logoPosY", 0.0);
    p.logoScale = mapGetDouble(m, "logoScale", 0.15);
    p.logoChromaEnabled = mapGetBool(m, "logoChromaEnabled", false);
    // Colour, threshold and softness are read just when logo keying is on; otherwise they keep the
    // struct's values and the map's keys are ignored.
    if (p.logoChromaEnabled) {
        splitColour(mapGetInt(m, "logoChromaColor", static_cast<int32_t>(0xFF00FF00u)),
                    p.logoChromaR, p.logoChromaG, p.logoChromaB);
        p.logoChromaThreshold = getFloat(m, "logoChromaThreshold", 0.3f);
        p.logoChromaSoftness = getFloat(m, "logoChromaSoftness", 0.05f);
    }

    p.scrollPngPath = mapGetString(m, "scrollPngPath", "");
    // The two tickers differ when no colour is given: this one defaults to opaque black,
    // 0xFF000000, while the exclusive one defaults to 0, whose alpha byte is zero.
    p.scrollBgColor = getColour(m, "scrollBgColor", 0xFF000000u);
    p.scrollHeight = mapGetInt(m, "scrollHeight", 40);
    p.scrollPosY = mapGetInt(m, "scrollPosY", 0);
    p.scrollSpeed = mapGetInt(m, "scrollSpeed", 100);
    p.scrollTimeOffset = mapGetDouble(m, "scrollTimeOffset", 0.0);
    p.scrollLeftToRight = mapGetInt(m, "scrollLeftToRight", 0);

    p.exclusivePngPath = mapGetString(m, "exclusivePngPath", "");
    p.exclusiveBgColor = getColour(m, "exclusiveBgColor", 0);
    p.exclusivePosY = mapGetInt(m, "exclusivePosY", 0);
    p.exclusiveSpeed = mapGetInt(m, "exclusiveSpeed", 100);
    p.exclusiveTimeOffset = mapGetDouble(m, "exclusiveTimeOffset", 0.0);
    p.exclusiveLeftToRight = mapGetInt(m, "exclusiveLeftToRight", 0);
    p.exclusiveOpacity = mapGetDouble(m, "exclusiveOpacity", 1.0);

    // The default is negative because 0 is a real position, the first picture; a default of 0
    // could not be told apart from a request for it.
    p.previewSeekSec = mapGetDouble(m, "previewSeekSec", -1.0);
    p.studioLive = mapGetBool(m, "studioLive", false);
    p.previewStartSec = mapGetDouble(m, "previewStartSec", 0.0);
    p.studioZeroCopy = mapGetBool(m, "studioZeroCopy", false);
    p.gfxZeroCopy = mapGetBool(m, "gfxZeroCopy", false);
    p.gpuPreviewPresent = mapGetBool(m, "gpuPreviewPresent", false);
    p.perfMode = mapGetInt(m, "perfMode", 0);
    p.hwAccel = mapGetInt(m, "hwAccel", 0);
    std::string encoder = mapGetString(m, "videoEncoder", "");
    // Assigned only when the map names an encoder, so an absent or empty value leaves the default
    // that ExportStepParams itself sets.
    if (!encoder.empty())
        p.videoEncoder = std::move(encoder);

    if (const EncodableMap* logoStudio = mapGetMap(m, "logoStudio"))
        parseStudioSpec(*logoStudio, p.logoStudio);

    for (const EncodableMap* entry : mapGetMapList(m, "videoInputs"))
        p.videoInputs.push_back(parseVideoInput(*entry));

    for (const EncodableMap* entry : mapGetMapList(m, "textInputs"))
        p.textInputs.push_back(parseTextInput(*entry));

    for (const EncodableMap* entry : mapGetMapList(m, "stickerInputs"))
        p.stickerInputs.push_back(parseSticker(*entry));
    for (const EncodableMap* entry : mapGetMapList(m, "templateStickerInputs"))
        p.templateStickerInputs.push_back(parseSticker(*entry));

    for (const EncodableMap* entry : mapGetMapList(m, "timestampSegments")) {
        TimestampSegmentSpec seg = parseTimestampSegment(*entry);
        // A segment without a picture is left out, so this list can be shorter than the one in the
        // map and its indexes need not match. The path is tested before the move, as a moved-from
        // string has no dependable content.
        if (!seg.pngPath.empty())
            p.timestampSegments.push_back(std::move(seg));
    }

    mapGetStringList(m, "lbandImagePaths", p.lbandImagePaths);
    p.lbandW = mapGetInt(m, "lbandW", 0);
    p.lbandH = mapGetInt(m, "lbandH", 0);
    p.lbandRepeatSec = mapGetDouble(m, "lbandRepeatSec", 0.0);
    p.lbandStaySec = mapGetDouble(m, "lbandStaySec", 0.0);
    // The plural keys are read beside the single "lbandRepeatSec" and "lbandStaySec" and do not
    // replace them. The lists are stored as given, with no check that their lengths agree with
    // each other or with lbandImagePaths.
    mapGetDoubleList(m, "lbandRepeatSecs", p.lbandRepeatSecs);
    mapGetDoubleList(m, "lbandStaySecs", p.lbandStaySecs);
    p.lbandAnimate = mapGetBool(m, "lbandAnimate", false);
    p.lbandShrinkLogo = mapGetBool(m, "lbandShrinkLogo", false);
    p.lbandBannerTop = mapGetBool(m, "lbandBannerTop", false);
    p.videoFreeze = mapGetBool(m, "videoFreeze", false);
    mapGetIntList(m, "lbandWidths", p.lbandWidths);
    mapGetIntList(m, "lbandStretch", p.lbandStretch);

    for (const EncodableMap* entry : mapGetMapList(m, "audioSources"))
        p.audioSources.push_back(parseAudioSource(*entry));

    return p;
}

} // namespace tarnwick
