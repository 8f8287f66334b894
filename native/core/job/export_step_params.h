#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick {

// The job of the render engine, the studio preview, the clip converter and the mixer:
// one step of a news video, read from the frame_forge channel's job map. Default
// construction gives the defaults of the job map (with the exceptions noted on
// StudioSpec and TrackingSpec); every record owns its texts and lists, copies are deep.
// Colours are 32-bit 0xAARRGGBB; split key colours are floats from 0 to 1.

// One region keyframe of a tracking effect; x and y are the region's top-left corner and
// w and h its size, fractions of the box.
struct TrackingKeyframeSpec {
    double timeSec = 0.0; // seconds from TrackingSpec::startSec
    double x = 0.3;
    double y = 0.3;
    double w = 0.3;
    double h = 0.25;
    double rotation = 0.0; // degrees
};

// A span of seconds inside a clip ("s", "e").
struct TimeWindowSpec {
    double s = 0.0;
    double e = 0.0;
};

// The tracking group (blur, pixelate or circle border over a region). A record that is
// not enabled keeps these construction values; when the map enables it, absent type,
// shape and mode read as empty text and an absent border colour as 0.
struct TrackingSpec {
    bool enabled = false;
    std::string type = "blur";   // "blur", "pixelate" or "circle"
    std::string shape = "rect";  // "rect" or "round"
    std::string mode = "fixed";  // "fixed" or "dynamic"
    double startSec = 0.0;       // span in the source clip
    double endSec = 0.0;
    double blurStrength = 10.0;
    double borderWidth = 3.0;    // pixels
    uint32_t borderColor = 0xFFFF0000u;
    std::vector<TrackingKeyframeSpec> keyframes;
    std::vector<TimeWindowSpec> windows; // seconds in the source clip
};

// The watermark group: present only when the map gives a non-empty watermarkPngPath.
struct WatermarkSpec {
    bool enabled = false;
    std::string pngPath;
    double posX = 0.5;          // centre, fractions of the box
    double posY = 0.5;
    double scale = 0.2;         // width, fraction of the box
    double opacity = 0.5;
    int32_t behavior = 0;       // 0 fixed, anything else scrolls across the box
    double scrollSpeed = 80.0;
    int32_t effectiveW = 0;     // rendered width of the watermark picture, pixels
};

// A studio composite: background, keyed foreground and overlay in a box. A default
// record is disabled; its bgScale and overlayScale start at 0.5, while a studio map
// without those keys reads 1 and 0.3.
struct StudioSpec {
    bool enabled = false;
    std::string bgPath;
    bool bgIsImage = true;
    double bgPosX = 0.5;
    double bgPosY = 0.5;
    double bgScale = 0.5;
    double bgRotationDeg = 0.0;
    std::string fgPath;
    bool fgIsImage = false;
    double fgDurationSec = 0.0;
    double fgSourceFps = 0.0;    // 0 when not given
    int32_t fgRotation = 0;      // rotation stored in the clip, degrees
    double fgPosX = 0.5;
    double fgPosY = 0.5;
    double fgScale = 0.5;
    double fgRotationDeg = 0.0;  // rotation chosen by the user
    int32_t fgCropX = 0;
    int32_t fgCropY = 0;
    int32_t fgCropW = 0;
    int32_t fgCropH = 0;
    bool fgCropRaw = false;      // crop in the clip's stored, unrotated pixel space
    std::string fgScaleMode = "manual";
    bool fgSourceFit = false;
    std::vector<TimeWindowSpec> fgSegments; // kept parts of the foreground clip
    bool chromaEnabled = true;
    float chromaR = 0.0f;
    float chromaG = 1.0f;
    float chromaB = 0.0f;
    float chromaThreshold = 0.3f;
    float chromaSoftness = 0.05f;
    float chromaSpill = 0.5f;
    float chromaClipBlack = 0.0f;
    float chromaClipWhite = 1.0f;
    bool chromaMattePreview = false;
    std::string overlayPath;
    double overlayPosX = 0.5;
    double overlayPosY = 0.5;
    double overlayScale = 0.5;
    double overlayRotationDeg = 0.0;
    TrackingSpec tracking;
    WatermarkSpec watermark;
};

// One picture or clip of a video input's playlist.
struct VideoFileSpec {
    std::string path;
    double durationSec = 4.0;
    bool isImage = false;
    int32_t cropX = 0;
    int32_t cropY = 0;
    int32_t cropW = 0;           // 0: no crop
    int32_t cropH = 0;
    bool cropIsRawSpace = false;
    double splitStartSec = 0.0;
    std::string scaleMode = "stretch";
    int32_t rotation = 0;        // degrees
    double sourceFps = 0.0;      // 0 when not given
    WatermarkSpec watermark;
    TrackingSpec tracking;
};

// A video input box in canvas pixels.
struct VideoInputSpec {
    int32_t posX = 0;
    int32_t posY = 0;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<VideoFileSpec> files;
    bool audioMuted = false;
    StudioSpec studio;
};

// A rendered text box in canvas pixels with its pages.
struct TextInputSpec {
    int32_t posX = 0;
    int32_t posY = 0;
    int32_t width = 0;
    int32_t height = 0;
    double stayTimeSec = 3.0;
    double fadeDurationSec = 0.5;
    double inTimeSec = 0.0;
    std::vector<std::string> pngPaths;
    std::string animation = "fade";
};

// A sticker (or a clip in a template sticker box); position and scale are fractions
// of the canvas.
struct StickerInputSpec {
    std::string path;
    double posX = 0.0;
    double posY = 0.0;
    double scale = 0.2;
    std::string displayMode = "loop"; // "loop", "once"; anything else never shows
    double inDelay = 0.0;
    double stayTime = 0.0;
    double repeatTime = 0.0;
    std::string inAnimation = "none";
    std::string outAnimation = "none";
    double inAnimDuration = 0.5;
    double outAnimDuration = 0.5;
    int32_t cropX = 0;
    int32_t cropY = 0;
    int32_t cropW = 0;
    int32_t cropH = 0;
};

// A rendered timestamp picture and the span it shows in.
struct TimestampSegmentSpec {
    std::string pngPath;
    double startSec = 0.0;
    double endSec = 0.0;
    double posX = 0.15;
    double posY = 0.9;
};

// One sound of a preview or of a mix.
struct AudioSourceSpec {
    std::string path;
    double volume = 1.0;
    double startOffsetSec = 0.0;
    double trimStartSec = 0.0;
    double trimEndSec = 0.0;     // 0: the end of the file
    bool loop = false;
    bool muted = false;
    int32_t type = 0;            // 0 ordinary, 1 background music, 2 voice-over
};

struct ExportStepParams {
    std::string outputPath;
    int32_t canvasWidth = 1080;
    int32_t canvasHeight = 1920;
    int32_t fps = 30;
    double durationSec = 0.0;
    int32_t videoBitrate = 8000000;
    bool studioNoBackdrop = false;
    std::vector<VideoInputSpec> videoInputs;
    std::vector<TextInputSpec> textInputs;
    std::vector<StickerInputSpec> stickerInputs;
    std::vector<StickerInputSpec> templateStickerInputs;

    std::string gfxPngDir;
    std::string gfxClipPath;
    int32_t gfxTotalFrames = 0;
    double gfxLoopDurationSec = 0.0;
    bool gfxChromaEnabled = false;
    float gfxChromaR = 0.0f;
    float gfxChromaG = 1.0f;
    float gfxChromaB = 0.0f;
    float gfxChromaThreshold = 0.3f;
    float gfxChromaSoftness = 0.05f;
    float gfxChromaSpill = 0.5f;
    bool gfxStillAlpha = false;

    std::string logoPath;
    std::string logoPngDir;
    std::string logoClipPath;
    int32_t logoTotalFrames = 0;
    double logoLoopDurationSec = 0.0;
    double logoPosX = 0.0;
    double logoPosY = 0.0;
    double logoScale = 0.15;
    bool logoChromaEnabled = false;
    float logoChromaR = 0.0f;     // logoChromaColor, split
    float logoChromaG = 1.0f;
    float logoChromaB = 0.0f;
    float logoChromaThreshold = 0.3f;
    float logoChromaSoftness = 0.05f;
    StudioSpec logoStudio;

    std::string scrollPngPath;
    uint32_t scrollBgColor = 0xFF000000u;
    int32_t scrollHeight = 40;
    int32_t scrollPosY = 0;
    int32_t scrollSpeed = 100;
    double scrollTimeOffset = 0.0;
    int32_t scrollLeftToRight = 0;

    std::string exclusivePngPath;
    uint32_t exclusiveBgColor = 0;
    int32_t exclusivePosY = 0;
    int32_t exclusiveSpeed = 100;
    double exclusiveTimeOffset = 0.0;
    int32_t exclusiveLeftToRight = 0;
    double exclusiveOpacity = 1.0;

    std::vector<TimestampSegmentSpec> timestampSegments;

    std::vector<std::string> lbandImagePaths;
    int32_t lbandW = 0;
    int32_t lbandH = 0;
    double lbandRepeatSec = 0.0;
    double lbandStaySec = 0.0;
    std::vector<double> lbandRepeatSecs;
    std::vector<double> lbandStaySecs;
    std::vector<int32_t> lbandWidths;   // 0 for a banner
    std::vector<int32_t> lbandStretch;  // 1 stretched to the band's width
    bool lbandAnimate = false;
    bool lbandShrinkLogo = false;
    bool lbandBannerTop = false;
    bool videoFreeze = false;

    std::vector<AudioSourceSpec> audioSources;

    // Run fields that no key fills: the frame interval at which an export hands pictures
    // to the picture callback (below 1 counts as 15), and preview-only runs (no encoder).
    int32_t previewInterval = 15;
    bool previewOnly = false;

    double previewSeekSec = -1.0;  // >= 0: render the one picture at this time
    bool studioLive = false;
    double previewStartSec = 0.0;
    bool studioZeroCopy = false;
    bool gfxZeroCopy = false;
    bool gpuPreviewPresent = false;
    int32_t perfMode = 0;          // 0 automatic, 1 safe, 2 faster
    int32_t hwAccel = 0;           // 0 automatic, 1 on, 2 off
    std::string videoEncoder = "auto";
};

} // namespace tarnwick
