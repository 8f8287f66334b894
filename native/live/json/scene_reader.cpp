/*
 * Turns the JSON text of a scene into a LiveSceneSpec. parseSceneJson parses the whole tree first,
 * then hands each section to a helper that copies members through the typed getters, so a missing
 * member or one of the wrong kind takes the default written beside its name. List elements that
 * are not objects are skipped, and ads, audio tracks and texts with no path or no lines are
 * dropped. Bad members therefore never fail a scene; only text that does not parse, or a root that
 * is no object, does.
 */
#include "live/json/scene_reader.h"

#include <array>
#include <utility>

#include "live/common/live_numbers.h"
#include "live/engine/window_layout.h"
#include "live/json/json_reader.h"

namespace tarnwicklive {

namespace {

// The casts keep all 32 bits both ways: 4294901760 (0xFFFF0000) passes through getInt as -65536
// and comes back as 0xFFFF0000. Colours must be JSON numbers; a string such as "#FF0000" gives the
// default.
uint32_t sceneColor(const JsonValue& object, std::string_view key, uint32_t def)
{
    return static_cast<uint32_t>(object.getInt(key, static_cast<int32_t>(def)));
}

float sceneFloat(const JsonValue& object, std::string_view key, float def)
{
    return static_cast<float>(object.getDouble(key, def));
}

// Eight corner values when the member is an array of exactly eight; an element that is not
// a number reads as 0 in its place. Any other length or kind gives all zeros.
std::array<double, 8> sceneCornerPin(const JsonValue& object, std::string_view key)
{
    // Starts as zeros, so the early return and each skipped element already hold the right value.
    std::array<double, 8> pin {};
    const auto* arr = object.getArray(key);
    if (!arr || arr->size() != pin.size())
        return pin;
    for (std::size_t i = 0; i < pin.size(); ++i)
        if ((*arr)[i].kind == JsonValue::kNumber)
            pin[i] = (*arr)[i].number;
    return pin;
}

// Runs only when the window has a chroma object. Its presence alone does not switch keying on: an
// empty object leaves enabled false and sets pure green with the defaults below.
void readSceneChroma(const JsonValue& c, LiveChromaKey& key)
{
    key.enabled = c.getBool("enabled", false);
    const LiveRgb rgb = unpackRgb(sceneColor(c, "color", 0xFF00FF00u));
    key.red = rgb.red;
    key.green = rgb.green;
    key.blue = rgb.blue;
    key.threshold = sceneFloat(c, "threshold", 0.3f);
    key.softness = sceneFloat(c, "softness", 0.05f);
    key.spill = sceneFloat(c, "spill", 0.5f);
    key.clipBlack = sceneFloat(c, "clipBlack", 0.0f);
    key.clipWhite = sceneFloat(c, "clipWhite", 1.0f);
}

LiveWindowSpec readSceneWindow(const JsonValue& o)
{
    LiveWindowSpec w;
    w.id = o.getInt("win", 0);
    w.x = o.getDouble("x", 0.0);
    w.y = o.getDouble("y", 0.0);
    w.w = o.getDouble("w", 1.0);
    w.h = o.getDouble("h", 1.0);
    // Must be set before the blocks further down, which test the kind to decide which source
    // settings to read. A missing type passes an empty name.
    w.kind = sourceKindFromName(o.getString("type"));
    w.audioOn = o.getBool("audioOn", false);
    w.gain = o.getDouble("gain", 1.0);
    w.monitorOn = o.getBool("monitorOn", false);
    w.loop = o.getBool("loop", false);
    w.resume = o.getBool("resume", false);
    w.presetVideo = o.getString("presetVideo");
    // A preset video forces resume on, even against an explicit "resume": false, so this has to
    // follow the reading of both members.
    if (!w.presetVideo.empty())
        w.resume = true;
    w.cuePlay = o.getBool("cuePlay", false);
    // -1 keeps a missing camId apart from an explicit 0.
    w.camId = o.getInt("camId", -1);
    w.camFlipV = o.getBool("camFlipV", false);
    w.camFlipH = o.getBool("camFlipH", false);
    w.browserUrl = o.getString("browserUrl");
    w.browserW = o.getInt("browserW", 1280);
    w.browserH = o.getInt("browserH", 720);
    w.browserFit = o.getBool("browserFit", false);
    w.browserRaw = o.getBool("browserRaw", false);
    // Read for this kind alone; on other windows the dl members are ignored and the config keeps
    // the defaults of its own type.
    if (w.kind == kLiveSourceDeckLink) {
        LiveDeckLinkConfig& dl = w.deckLink;
        dl.deviceKey = o.getString("dlDevice");
        dl.videoConnection = o.getInt("dlVideoConn", 0);
        dl.audioConnection = o.getInt("dlAudioConn", 0);
        dl.displayMode = o.getInt("dlMode", 0);
        dl.colorSpace = o.getInt("dlColorSpace", 0);
        dl.colorRange = o.getInt("dlColorRange", 0);
        dl.audioChannels = o.getInt("dlChannels", 2);
        dl.swapFcLfe = o.getBool("dlSwapFcLfe", false);
        dl.buffering = o.getBool("dlBuffering", false);
        dl.deactivate = o.getBool("dlDeactivate", false);
        dl.tenBit = o.getBool("dl10Bit", false);
    }
    // Likewise limited to its kind. The cursor and client area flags are on unless the scene turns
    // them off.
    if (w.kind == kLiveSourceScreen) {
        LiveScreenSettings& sc = w.screen;
        sc.captureMode = o.getInt("scMode", 0);
        sc.monitorId = o.getString("scMonitorId");
        sc.monitorIndex = o.getInt("scMonitor", 0);
        sc.windowTitle = o.getString("scWinTitle");
        sc.windowClass = o.getString("scWinClass");
        sc.windowProgram = o.getString("scWinExe");
        sc.cursor = o.getBool("scCursor", true);
        sc.clientArea = o.getBool("scClient", true);
    }
    // The studio is expected as JSON text inside a string; a nested object under this name would
    // read as empty.
    if (w.kind == kLiveSourceStudio)
        w.studioJson = o.getString("studioJson");
    // Any window a studio's screen shows is a slot: it feeds that screen and is not drawn
    // flat on the canvas.
    w.studioSlot = o.getBool("studioSlot", false);
    w.scale = o.getDouble("scale", 1.0);
    w.offX = o.getDouble("offX", 0.0);
    w.offY = o.getDouble("offY", 0.0);
    w.alpha = o.getDouble("alpha", 1.0);
    w.cropL = o.getDouble("cropL", 0.0);
    w.cropT = o.getDouble("cropT", 0.0);
    w.cropR = o.getDouble("cropR", 0.0);
    w.cropB = o.getDouble("cropB", 0.0);
    w.rotationDeg = o.getDouble("rotationDeg", 0.0);
    // Read as a double and passed to saturatingInt, unlike the getInt members, where a value
    // outside 32 bits wraps (4294967297 would become 1).
    w.srcFit = saturatingInt(o.getDouble("srcFit", 0.0));
    w.stretchX = o.getDouble("stretchX", 1.0);
    w.stretchY = o.getDouble("stretchY", 1.0);
    w.fitBlur = o.getBool("fitBlur", false);
    w.boxRot = o.getDouble("boxRot", 0.0);
    w.aboveFrame = o.getBool("aboveFrame", false);
    // getObject gives null when refl is missing or no object, and parseReflection takes that as no
    // reflection.
    parseReflection(o.getObject("refl"), w);
    w.pin = sceneCornerPin(o, "pin");
    // One nonzero corner value is enough to make the pin active. A missing pin, a list of seven
    // values and eight explicit zeros all give zeros and so stay inactive.
    w.pinActive = false;
    for (double v : w.pin)
        if (v != 0.0)
            w.pinActive = true;
    w.path = o.getString("path");
    w.clips = o.getStringArray("clips");
    // A window with only a path gets a list of that one clip, so path must be read first. When
    // clips holds at least one string, the list is left alone and path is merely stored beside it.
    if (w.clips.empty() && !w.path.empty())
        w.clips.push_back(w.path);
    w.bgPath = o.getString("bgPath");
    w.bgScale = o.getDouble("bgScale", 1.0);
    w.bgOffX = o.getDouble("bgOffX", 0.0);
    w.bgOffY = o.getDouble("bgOffY", 0.0);
    w.bgFit = o.getInt("bgFit", 0);
    w.bgAlways = o.getBool("bgAlways", false);
    // Without a chroma object the key keeps the defaults of its own type, not those in
    // readSceneChroma.
    if (const JsonValue* chroma = o.getObject("chroma"))
        readSceneChroma(*chroma, w.chroma);
    return w;
}

void readSceneAds(const JsonValue& ads, LiveSceneSpec& scene)
{
    // Set before the items are looked at, so an ads object with no items still differs from a
    // scene without ads: the flag is true and the list empty.
    scene.adsGiven = true;
    scene.bandH = ads.getInt("bandH", 0);
    scene.animate = ads.getBool("animate", false);
    scene.shrinkLogo = ads.getBool("shrinkLogo", false);
    scene.shrinkStamp = ads.getBool("shrinkStamp", true);
    scene.bannerTop = ads.getBool("bannerTop", false);
    scene.bannerOverlay = ads.getBool("bannerOverlay", false);
    const auto* items = ads.getArray("items");
    if (!items)
        return;
    for (const JsonValue& e : *items) {
        if (!e.isObject())
            continue;
        LiveAdItem ad;
        ad.id = e.getString("id");
        ad.path = e.getString("path");
        ad.leftW = e.getInt("leftW", 0);
        ad.gapSec = e.getDouble("gapSec", 5.0);
        ad.staySec = e.getDouble("staySec", 3.0);
        ad.stretch = e.getBool("stretch", true);
        // The scene-wide bannerOverlay is the default for each item, so it has to be read before
        // this loop. An item's own "overlay": false still wins over a scene-wide true.
        ad.overlay = e.getBool("overlay", scene.bannerOverlay);
        // An ad without a path is dropped, whatever else it carries.
        if (!ad.path.empty())
            scene.adItems.push_back(std::move(ad));
    }
}

void readSceneAudios(const std::vector<JsonValue>& audios, LiveSceneSpec& scene)
{
    // An empty audios array sets this too, so "no tracks" can be told from "tracks not mentioned",
    // where the flag is not touched.
    scene.audiosGiven = true;
    for (const JsonValue& e : audios) {
        if (!e.isObject())
            continue;
        LiveAudioTrack track;
        track.id = e.getString("id");
        track.path = e.getString("path");
        track.gain = e.getDouble("gain", 1.0);
        // Tracks loop and are monitored by default, the opposite of windows, whose loop and
        // monitorOn default to false.
        track.loop = e.getBool("loop", true);
        track.monitor = e.getBool("monitor", true);
        if (!track.path.empty())
            scene.audios.push_back(std::move(track));
    }
}

// Sets no flag of its own, so a missing texts member and an empty array leave the same scene.
void readSceneTexts(const std::vector<JsonValue>& texts, LiveSceneSpec& scene)
{
    for (const JsonValue& e : texts) {
        if (!e.isObject())
            continue;
        LiveTextItem item;
        item.x = e.getDouble("x", 0.0);
        item.y = e.getDouble("y", 0.0);
        // An empty style object still goes through parseTextStyle and takes its defaults; with no
        // style object the item keeps those it was built with.
        if (const JsonValue* style = e.getObject("style"))
            item.style = parseTextStyle(*style);
        item.stayMs = e.getInt("stayMs", 3000);
        // Catches 0 and negative times, including wrapped ones: 3000000000 comes out of getInt as
        // -1294967296 and ends as 3000.
        if (item.stayMs < 1)
            item.stayMs = 3000;
        item.anim = e.getString("anim", "none");
        item.animMs = e.getInt("animMs", 500);
        item.inTimeMs = e.getInt("inTimeMs", 0);
        if (const auto* lines = e.getArray("items"))
            for (const JsonValue& line : *lines)
                if (line.isObject())
                    item.lines.push_back({line.getString("text"), line.getString("sig")});
        // Counts lines, not characters: a line object without text adds an empty line, and that is
        // enough to keep the item.
        if (!item.lines.empty())
            scene.texts.push_back(std::move(item));
    }
}

} // namespace

// Cleared first, so a window used again does not keep an earlier true. On the early return the
// other reflection fields stay as they were; readers should test reflGiven before using them.
void parseReflection(const JsonValue* value, LiveWindowSpec& window)
{
    window.reflGiven = false;
    if (!value || !value->isObject())
        return;
    const JsonValue& r = *value;
    window.reflGiven = true;
    window.reflTarget = r.getInt("target", -1);
    window.reflDx = r.getDouble("dx", 0.0);
    window.reflDy = r.getDouble("dy", 0.0);
    window.reflFade = r.getDouble("fade", 0.6);
    window.reflStrength = r.getDouble("strength", 0.45);
    window.reflBlur = r.getDouble("blur", 0.0);
    window.reflZoom = r.getDouble("zoom", 1.0);
    window.reflPanX = r.getDouble("panX", 0.0);
    window.reflPanY = r.getDouble("panY", 0.0);
    window.reflHidden = r.getBool("hidden", false);
    // Same rule of exactly eight values as the window's pin, but no active flag is worked out
    // here.
    window.reflPin = sceneCornerPin(r, "pin");
}

// Cannot fail: every field has a default. Some names differ from the JSON: fontPath fills
// fontSpec, and w and h fill width and height. Colours carry alpha in the top byte, so the default
// shadow 0x80000000 is black at 128 of 255 and the default plate 0xCC000000 black at 204.
LiveTextStyle parseTextStyle(const JsonValue& o)
{
    LiveTextStyle s;
    s.fontSpec = o.getString("fontPath");
    s.fakeBold = o.getBool("fakeBold", false);
    s.fontSize = sceneFloat(o, "fontSize", 48.0f);
    s.color = sceneColor(o, "color", 0xFFFFFFFFu);
    s.align = o.getInt("align", 1);
    s.multiline = o.getBool("multiline", false);
    s.width = o.getInt("w", 1);
    s.height = o.getInt("h", 1);
    s.lineHeight = sceneFloat(o, "lineHeight", 1.2f);
    s.strokeEnabled = o.getBool("strokeEnabled", false);
    s.strokeColor = sceneColor(o, "strokeColor", 0xFF000000u);
    s.strokeWidth = sceneFloat(o, "strokeWidth", 2.0f);
    s.shadowEnabled = o.getBool("shadowEnabled", false);
    s.shadowColor = sceneColor(o, "shadowColor", 0x80000000u);
    s.shadowBlur = sceneFloat(o, "shadowBlur", 4.0f);
    s.shadowDx = sceneFloat(o, "shadowDx", 2.0f);
    s.shadowDy = sceneFloat(o, "shadowDy", 2.0f);
    s.plateEnabled = o.getBool("plateEnabled", false);
    s.plateColor = sceneColor(o, "plateColor", 0xCC000000u);
    s.plateRadius = sceneFloat(o, "plateRadius", 0.18f);
    s.fillMode = o.getInt("fillMode", 0);
    s.fillColor = sceneColor(o, "fillColor", 0xFFC62828u);
    s.fillColor2 = sceneColor(o, "fillColor2", 0xFF6A1B9Au);
    s.fillAngle = sceneFloat(o, "fillAngle", 0.0f);
    s.fillRadius = sceneFloat(o, "fillRadius", 0.0f);
    s.fillGroup = o.getBool("fillGroup", false);
    s.fillImage = o.getString("fillImage");
    s.fillImageTile = o.getBool("fillImageTile", false);
    s.fillImageContain = o.getBool("fillImageContain", false);
    return s;
}

bool parseSceneJson(std::string_view text, LiveSceneSpec& out)
{
    JsonValue root;
    // An empty object passes and gives a valid scene with no windows, while [] or a bare number is
    // refused.
    if (!parseJson(text, root) || !root.isObject())
        return false;
    // Built in a local and moved out at the end, so a refused text leaves the caller's scene as it
    // was. The pointers taken below borrow from root, which has to outlive them and stay
    // unchanged.
    LiveSceneSpec scene;
    scene.sceneId = root.getString("sceneId");
    scene.cue = root.getBool("cue", false);
    scene.cueKeep = root.getBool("cueKeep", false);
    scene.margins.left = root.getDouble("padL", 0.0);
    scene.margins.top = root.getDouble("padT", 0.0);
    scene.margins.right = root.getDouble("padR", 0.0);
    scene.margins.bottom = root.getDouble("padB", 0.0);
    // Windows keep their order in the array. None is dropped for missing members: an empty object
    // becomes a window with id 0 and the default box.
    if (const auto* windows = root.getArray("windows"))
        for (const JsonValue& e : *windows)
            if (e.isObject())
                scene.windows.push_back(readSceneWindow(e));
    if (const JsonValue* ads = root.getObject("ads"))
        readSceneAds(*ads, scene);
    if (const auto* audios = root.getArray("audios"))
        readSceneAudios(*audios, scene);
    if (const auto* texts = root.getArray("texts"))
        readSceneTexts(*texts, scene);
    scene.valid = true;
    out = std::move(scene);
    return true;
}

} // namespace tarnwicklive
