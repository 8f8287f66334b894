#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "live/engine/design_scale.h"
#include "live/output/live_multi_target.h"

// Plain value records of the live engine, shared by the scene reader, the compose thread
// and the channel methods. Defaults are those of a freshly made record; colours are
// 0xAARRGGBB, fractions of the canvas are doubles. Unless a record says otherwise it is
// copied deeply and moved member by member (the compiler's own special members).
namespace tarnwicklive {

class LiveAsyncPixels;
class LiveClipSource;

struct LiveChromaKey {
    bool enabled = false;
    float red = 0.0f;
    float green = 1.0f;
    float blue = 0.0f;
    float threshold = 0.3f;
    float softness = 0.05f;
    float spill = 0.5f;
    float clipBlack = 0.0f;
    float clipWhite = 1.0f;
};

struct LiveDeckLinkConfig {
    std::string deviceKey;
    int32_t videoConnection = 0;
    int32_t audioConnection = 0;
    int32_t displayMode = 0;
    int32_t colorSpace = 0;
    int32_t colorRange = 0;
    int32_t audioChannels = 2;
    bool swapFcLfe = false;
    bool buffering = false;
    bool deactivate = false;
    bool tenBit = false;
};

struct LiveScreenSettings {
    int32_t captureMode = 0;
    std::string monitorId;
    int32_t monitorIndex = 0;
    std::string windowTitle;
    std::string windowClass;
    std::string windowProgram;
    bool cursor = true;
    bool clientArea = true;
};

// Source kinds of a window (the `type` name of a scene window).
enum : int32_t {
    kLiveSourceCamera = 0,
    kLiveSourceClips = 1,
    kLiveSourcePicture = 2,
    kLiveSourceGuest = 3,
    kLiveSourcePage = 4,
    kLiveSourceNetwork = 5,
    kLiveSourceDeckLink = 6,
    kLiveSourceScreen = 7,
    kLiveSourceStudio = 8,
    kLiveSourceNone = 9,
};

// One window (box) of a scene, exactly as the scene describes it. The engine's live
// window adds its runtime part (sources, textures, loads) after it; moving a live window
// copies this part and moves the runtime part.
struct LiveWindowSpec {
    int32_t id = 0;
    double x = 0.0;
    double y = 0.0;
    double w = 1.0;
    double h = 1.0;
    int32_t kind = kLiveSourceNone;
    bool audioOn = false;
    double gain = 1.0;
    bool monitorOn = false;
    bool loop = false;
    bool resume = false;
    std::string presetVideo;
    bool cuePlay = false;
    int32_t camId = -1;
    bool camFlipV = false;
    bool camFlipH = false;
    double scale = 1.0;
    double offX = 0.0;
    double offY = 0.0;
    double alpha = 1.0;
    double cropL = 0.0;
    double cropT = 0.0;
    double cropR = 0.0;
    double cropB = 0.0;
    double rotationDeg = 0.0;
    int32_t srcFit = 0;
    double stretchX = 1.0;
    double stretchY = 1.0;
    bool fitBlur = false;
    double boxRot = 0.0;
    std::array<double, 8> pin {};
    bool pinActive = false;
    bool aboveFrame = false;
    bool reflGiven = false;
    bool reflHidden = false;
    int32_t reflTarget = -1;
    double reflDx = 0.0;
    double reflDy = 0.0;
    double reflFade = 0.6;
    double reflStrength = 0.45;
    double reflBlur = 0.0;
    double reflZoom = 1.0;
    double reflPanX = 0.0;
    double reflPanY = 0.0;
    std::array<double, 8> reflPin {};
    std::string path;
    std::vector<std::string> clips;
    std::string bgPath;
    double bgScale = 1.0;
    double bgOffX = 0.0;
    double bgOffY = 0.0;
    int32_t bgFit = 0;
    bool bgAlways = false;
    std::string browserUrl;
    int32_t browserW = 1280;
    int32_t browserH = 720;
    bool browserFit = false;
    bool browserRaw = false;
    LiveDeckLinkConfig deckLink;
    LiveScreenSettings screen;
    std::string studioJson;
    bool studioSlot = false;
    LiveChromaKey chroma;
};

struct LiveTextStyle {
    std::string fontSpec;
    bool fakeBold = false;
    float fontSize = 48.0f;
    uint32_t color = 0xFFFFFFFFu;
    int32_t align = 1;
    bool multiline = false;
    int32_t width = 1;
    int32_t height = 1;
    float lineHeight = 1.2f;
    bool strokeEnabled = false;
    uint32_t strokeColor = 0xFF000000u;
    float strokeWidth = 2.0f;
    bool shadowEnabled = false;
    uint32_t shadowColor = 0x80000000u;
    float shadowBlur = 4.0f;
    float shadowDx = 2.0f;
    float shadowDy = 2.0f;
    bool plateEnabled = false;
    uint32_t plateColor = 0xCC000000u;
    float plateRadius = 0.18f;
    int32_t fillMode = 0;
    std::string fillImage;
    bool fillImageTile = false;
    bool fillImageContain = false;
    uint32_t fillColor = 0xFFC62828u;
    uint32_t fillColor2 = 0xFF6A1B9Au;
    float fillAngle = 0.0f;
    float fillRadius = 0.0f;
    bool fillGroup = false;

    // The box fill alone at the box size times `scale`, as RGBA rows top-down (alpha not
    // premultiplied); false, outputs untouched, when fillMode is below 1 or the bitmap
    // cannot be made.
    bool renderStrip(std::vector<uint8_t>& pixels, int32_t& outWidth, int32_t& outHeight,
                     const LiveDesignScale& scale = {}) const;
};

struct LiveTextLine {
    std::string text;
    std::string signature;
};

// The rendered picture of one text line (compose thread): texture 0 while none; a render
// still running is pending.
struct LiveCpuPicture;

struct LiveTextPicture {
    std::string signature;
    uint32_t texture = 0;
    int32_t width = 0;
    int32_t height = 0;
    std::shared_ptr<LiveAsyncPixels> pending;
    std::shared_ptr<LiveCpuPicture> cpu; // the texture's picture, kept when the CPU composes
};

struct LiveTextItem {
    double x = 0.0;
    double y = 0.0;
    LiveTextStyle style;
    int32_t stayMs = 3000;
    std::string anim = "none";
    int32_t animMs = 500;
    int32_t inTimeMs = 0;
    std::vector<LiveTextLine> lines;
    // Runtime part of the compose thread: one picture per line and the box fill strip.
    std::vector<LiveTextPicture> pictures;
    uint32_t stripTexture = 0;
    int32_t stripWidth = 0;
    int32_t stripHeight = 0;
    std::string stripSignature;
    std::shared_ptr<LiveCpuPicture> stripCpu;
    // When the item was last built (steady ms), and the frame clip it follows: the
    // position seen at the previous frame (-1 none) and how often the clip wrapped since.
    int64_t startMs = 0;
    int64_t lastClipMs = -1;
    int32_t clipLoops = 0;
};

struct LiveAdItem {
    std::string id;
    std::string path;
    int32_t leftW = 0;
    double gapSec = 5.0;
    double staySec = 3.0;
    bool stretch = true;
    bool overlay = false;
};

struct LiveAudioTrack {
    std::string id;
    std::string path;
    double gain = 1.0;
    bool loop = true;
    bool monitor = true;
};

// Fractions of the canvas kept free around the area the windows are laid out in:
// left and right of its width, top and bottom of its height.
struct LiveMargins {
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;
};

struct LiveSceneSpec {
    std::string sceneId;
    bool cue = false;
    bool cueKeep = false;
    std::vector<LiveWindowSpec> windows;
    std::vector<LiveTextItem> texts;
    bool adsGiven = false;
    std::vector<LiveAdItem> adItems;
    int32_t bandH = 0;
    bool animate = false;
    bool shrinkLogo = false;
    bool shrinkStamp = true;
    bool bannerTop = false;
    bool bannerOverlay = false;
    std::vector<LiveAudioTrack> audios;
    bool audiosGiven = false;
    LiveMargins margins;
    bool valid = false;
};

// Exchanges two scenes member by member (the outgoing scene of a live fade).
inline void swap(LiveSceneSpec& a, LiveSceneSpec& b) noexcept
{
    using std::swap;
    swap(a.sceneId, b.sceneId);
    swap(a.cue, b.cue);
    swap(a.cueKeep, b.cueKeep);
    swap(a.windows, b.windows);
    swap(a.texts, b.texts);
    swap(a.adsGiven, b.adsGiven);
    swap(a.adItems, b.adItems);
    swap(a.bandH, b.bandH);
    swap(a.animate, b.animate);
    swap(a.shrinkLogo, b.shrinkLogo);
    swap(a.shrinkStamp, b.shrinkStamp);
    swap(a.bannerTop, b.bannerTop);
    swap(a.bannerOverlay, b.bannerOverlay);
    swap(a.audios, b.audios);
    swap(a.audiosGiven, b.audiosGiven);
    swap(a.margins, b.margins);
    swap(a.valid, b.valid);
}

struct LivePreviewConfig {
    int32_t width = 1280;
    int32_t height = 720;
    // The output size the app gives layer pixels in; 0 means the canvas size.
    int32_t designWidth = 0;
    int32_t designHeight = 0;
    int32_t fps = 30;
    std::string logoPath;
    bool logoIsClip = false;
    LiveChromaKey logoChroma;
    bool frontCamera = false;
};

struct LiveStampStyle {
    std::string fontSpec;
    bool fakeBold = false;
    float fontSize = 28.0f;
    uint32_t color = 0xFFFFFFFFu;
    uint32_t plateColor = 0x80000000u;
    std::string type = "time";
    std::string dateFormat = "dd/MM/yyyy";
    std::string timeFormat = "hh:mm a";
    std::string customText;
    float alternateSec = 3.0f;
    int64_t baseTimeMs = 0;
    int64_t baseReceivedMs = 0;
    double x = 0.12;
    double y = 0.1;
};

struct LiveScrollStyle {
    std::string fontSpec;
    bool fakeBold = false;
    bool italic = false;
    float fontSize = 32.0f;
    uint32_t color = 0xFFFFFFFFu;
    float stripHeight = 60.0f;
    std::string picturePath;
    bool pictureAtEnd = false;
};

struct LiveWindowStatus {
    int64_t positionMs = 0;
    int64_t durationMs = 0;
    bool paused = false;
    bool loop = false;
    int32_t clipIndex = 0;
    int32_t clipCount = 1;
    bool playlistEnded = false;
};

struct DeckLinkPreviewStatus {
    bool open = false;
    bool signal = false;
    int32_t width = 0;
    int32_t height = 0;
    double fps = 0.0;
    std::string modeName;
    std::string pixelFormat;
    std::string error;
};

struct DeckLinkOutputStatus {
    bool running = false;
    std::string deviceName;
    std::string modeName;
    int32_t width = 0;
    int32_t height = 0;
    double fps = 0.0;
    int64_t lateFrames = 0;
    int64_t droppedFrames = 0;
    std::string error;
};

// A picture decoded or rendered off the compose thread. Made only through create() and
// held by shared ownership between the requester and the task; the task fills pixels and
// size and sets ready under the mutex, the compose thread takes them under it.
class LiveAsyncPixels {
    struct CreateKey {
        explicit CreateKey() = default;
    };

public:
    static std::shared_ptr<LiveAsyncPixels> create() { return std::make_shared<LiveAsyncPixels>(CreateKey()); }
    explicit LiveAsyncPixels(CreateKey) {}
    LiveAsyncPixels(const LiveAsyncPixels&) = delete;
    LiveAsyncPixels& operator=(const LiveAsyncPixels&) = delete;

    std::mutex mutex;
    bool ready = false;
    std::vector<uint8_t> pixels;
    int32_t width = 0;
    int32_t height = 0;
};

// A one-shot answer from the compose thread to a method that waits for it, shared between
// the waiter and the posted task: whichever lets go last frees it, so a task that runs
// after its waiter gave up still writes into live memory.
class LiveNetworkStatusReply {
    struct CreateKey {
        explicit CreateKey() = default;
    };

public:
    static constexpr std::chrono::milliseconds kWaitLimit {200};

    static std::shared_ptr<LiveNetworkStatusReply> create()
    {
        return std::make_shared<LiveNetworkStatusReply>(CreateKey());
    }
    explicit LiveNetworkStatusReply(CreateKey) {}
    LiveNetworkStatusReply(const LiveNetworkStatusReply&) = delete;
    LiveNetworkStatusReply& operator=(const LiveNetworkStatusReply&) = delete;

    // Task side: stores the answer, sets done, wakes the waiter.
    void fulfil(std::string answer)
    {
        {
            std::lock_guard lock(mutex);
            text = std::move(answer);
            done = true;
        }
        cond.notify_all();
    }

    // Waiter side: the answer once done is set, or nothing when limit passed first.
    std::optional<std::string> waitFor(std::chrono::milliseconds limit = kWaitLimit)
    {
        std::unique_lock lock(mutex);
        if (!cond.wait_for(lock, limit, [this] { return done; }))
            return std::nullopt;
        return text;
    }

    std::mutex mutex;
    std::condition_variable cond;
    bool done = false;
    std::string text;
};

// What a live fade keeps of the scene it leaves: the engine's live window type (a
// LiveWindowSpec with its runtime part) is the parameter. Not copyable; assigning one
// moves the scene and the lists out of the source.
template<typename LiveWindow>
struct LiveOutgoingScene {
    LiveOutgoingScene() = default;
    LiveOutgoingScene(const LiveOutgoingScene&) = delete;
    LiveOutgoingScene& operator=(const LiveOutgoingScene&) = delete;
    LiveOutgoingScene(LiveOutgoingScene&&) = default;
    LiveOutgoingScene& operator=(LiveOutgoingScene&&) = default;

    bool active = false;
    LiveSceneSpec scene;
    std::vector<LiveWindow> windows;
    std::vector<LiveTextItem> texts;
    uint32_t frameTexture = 0;
    int32_t frameWidth = 0;
    int32_t frameHeight = 0;
    LiveChromaKey frameChroma;
    double frameX = 0.0;
    double frameY = 0.0;
    double frameW = 1.0;
    double frameH = 1.0;
    bool frameShown = true;
    // The old frame overlay passed to the scene (its texture is then the scene's to delete),
    // with the old frame clip, and a background texture handed over while the fade runs.
    bool frameTaken = false;
    std::shared_ptr<LiveClipSource> frameClip;
    uint32_t backgroundTexture = 0;
    // The clear colour the old scene had.
    uint32_t backgroundColor = 0xFF000000u;
};

} // namespace tarnwicklive

