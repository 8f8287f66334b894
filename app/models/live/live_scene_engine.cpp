/*
 * Turns a scene into the JSON payload for the engine and then into a string. toNativePayload first
 * asks the studio link which windows act as studio slots, then walks the draw order and builds one
 * map per usable window, and last adds padding, texts, ads and file audio. The "windows" array
 * follows the draw order, while "win" in each map keeps the window's own index. Many values are
 * left out while they are neutral, which keeps the payload small.
 */
#include "app/models/live/live_scene.h"

#include "app/utils/tolerant_clamp.h"

#include <cmath>
#include <set>

namespace {

// Keys of a device map that the engine reads are the ones with the device's prefix; the
// display name is for the desk only.
void liveEngineCopyPrefixed(Json& entry, const Json& source, std::string_view prefix, std::string_view skip)
{
    if (!source.is_object())
        return;
    // Keys are copied under their own names, so with prefix "dl" any "dl..." key reaches the
    // engine except "dlDeviceName".
    for (const auto& [key, value] : source.items()) {
        if (key.starts_with(prefix) && key != skip)
            entry[key] = value;
    }
}

Json liveEngineChroma(const LiveSource& src, const Json& chroma)
{
    // The default covers only a missing key; a key that is present is passed on with whatever
    // value it holds.
    const auto value = [&](const char* key, Json def) { return chroma.contains(key) ? chroma[key] : def; };
    Json e = Json::object();
    // A source that may not be keyed is sent as disabled even when its stored flag is true; the
    // other key values still go along.
    e["enabled"] = src.chromaAllowed() ? value("enabled", false) : Json(false);
    e["color"] = value("color", 0xFF00FF00LL);
    // The stored name is "similarity" but the engine's name is "threshold", so a search for one
    // will not find the other.
    e["threshold"] = value("similarity", 0.3);
    e["softness"] = value("softness", 0.05);
    e["spill"] = value("spill", 0.5);
    e["clipBlack"] = value("clipBlack", 0.0);
    e["clipWhite"] = value("clipWhite", 1.0);
    return e;
}

Json liveEngineWindow(int index, const SceneRect& rect, const LiveSource& src, bool studioSlot,
                      const LiveStudioLink* studio)
{
    const LiveSourceType type = src.type;
    Json e = Json::object();
    e["win"] = index;
    e["x"] = rect.x;
    e["y"] = rect.y;
    e["w"] = rect.w;
    e["h"] = rect.h;
    // An ipcam window goes out as "guest", but the tests below use the real type. It therefore
    // keeps its own audioOn flag and takes its picture from bgPath, not from guestPhotoPath.
    e["type"] = type == LiveSourceType::ipcam ? "guest" : liveSourceTypeName(type);
    e["audioOn"] = type == LiveSourceType::guest ? kGuestOnAir : src.audioOn;
    e["monitorOn"] = src.monitorOn;
    if (src.gain != 1)
        e["gain"] = src.gain;
    e["scale"] = src.scale;
    e["offX"] = src.offX;
    e["offY"] = src.offY;
    e["alpha"] = src.alpha;
    if (src.cropL != 0)
        e["cropL"] = src.cropL;
    if (src.cropT != 0)
        e["cropT"] = src.cropT;
    if (src.cropR != 0)
        e["cropR"] = src.cropR;
    if (src.cropB != 0)
        e["cropB"] = src.cropB;
    if (src.rotationDeg != 0)
        e["rotationDeg"] = src.rotationDeg;
    if (src.srcFit != 0)
        e["srcFit"] = src.srcFit;
    if (src.stretchX != 1)
        e["stretchX"] = src.stretchX;
    if (src.stretchY != 1)
        e["stretchY"] = src.stretchY;
    if (src.fitBlur)
        e["fitBlur"] = true;
    if (src.boxRotDeg != 0)
        e["boxRot"] = src.boxRotDeg;
    // hasPin is true only for eight numbers with at least one that is not zero, so the optional
    // can be dereferenced here.
    if (src.hasPin()) {
        Json pin = Json::array();
        for (double d : *src.pin)
            pin.push_back(d);
        e["pin"] = std::move(pin);
    }
    if (src.aboveFrame)
        e["aboveFrame"] = true;
    if (src.refl)
        e["refl"] = src.refl->toJson();
    e["loop"] = src.loop;
    // A camera sends both flips in every case; another type sends both as soon as one of them is
    // set.
    if (type == LiveSourceType::camera || src.camFlipV || src.camFlipH) {
        e["camFlipV"] = src.camFlipV;
        e["camFlipH"] = src.camFlipH;
    }
    if (type == LiveSourceType::camera && src.camDeviceId)
        e["camId"] = *src.camDeviceId;
    if (type == LiveSourceType::browser) {
        e["browserUrl"] = src.browserUrl ? src.browserUrl->toStdString() : std::string();
        e["browserW"] = src.browserW;
        e["browserH"] = src.browserH;
        e["browserFit"] = src.browserFit;
        e["browserRaw"] = src.browserRaw;
    }
    if (type == LiveSourceType::decklink)
        liveEngineCopyPrefixed(e, src.deckLink, "dl", "dlDeviceName");
    if (type == LiveSourceType::screen)
        liveEngineCopyPrefixed(e, src.screen, "sc", "scName");
    // Without a link or its callback the key still holds valid JSON text, an empty object.
    if (type == LiveSourceType::studio)
        e["studioJson"] = studio && studio->engineJson ? studio->engineJson(src.vstudio).toStdString() : std::string("{}");
    // The flag belongs to the window's index as named by some studio window, and does not depend
    // on this window's own type.
    if (studioSlot)
        e["studioSlot"] = true;
    if (src.path)
        e["path"] = src.path->toStdString();
    if (type == LiveSourceType::video) {
        if (!src.clips.isEmpty()) {
            Json clips = Json::array();
            for (const QString& c : src.clips)
                clips.push_back(c.toStdString());
            e["clips"] = std::move(clips);
        }
        // A preset video resumes even when the source's own resume flag is off.
        if (src.resume || src.presetVideo)
            e["resume"] = true;
        if (src.presetVideo)
            e["presetVideo"] = src.presetVideo->toStdString();
    }
    const bool guest = type == LiveSourceType::guest;
    // A guest uses the guest photo and other types the background picture, but both share the bg
    // placement fields and the same engine keys.
    const std::optional<QString>& picture = guest ? src.guestPhotoPath : src.bgPath;
    if (picture && !picture->isEmpty()) {
        e["bgPath"] = picture->toStdString();
        e["bgScale"] = src.bgScale;
        e["bgOffX"] = src.bgOffX;
        e["bgOffY"] = src.bgOffY;
        e["bgFit"] = src.bgFit;
        if (guest && src.guestPhotoAlways)
            e["bgAlways"] = true;
    }
    if (src.studio && src.studio->is_object()) {
        if (const auto it = src.studio->find("chroma"); it != src.studio->end() && it->is_object())
            e["chroma"] = liveEngineChroma(src, *it);
    }
    return e;
}

Json liveEngineText(const LiveText& t)
{
    Json e = Json::object();
    e["x"] = t.x;
    e["y"] = t.y;
    e["style"] = t.engineStyle;
    // Seconds become whole milliseconds: 2.5 gives 2500 and 0.2 gives 200, which is raised to 500.
    // Zero, a negative value or one that rounds to 0 means 3000, and 90 seconds is cut to 60000.
    std::int64_t stayMs = std::llround(t.staySec * 1000);
    if (stayMs <= 0)
        stayMs = 3000;
    e["stayMs"] = tolerantClamp<std::int64_t>(stayMs, 500, 60000);
    if (t.animation != QLatin1String("none")) {
        e["anim"] = t.animation.toStdString();
        e["animMs"] = tolerantClamp(t.animMs, 50, 5000);
    }
    if (t.inTimeMs > 0)
        e["inTimeMs"] = tolerantClamp(t.inTimeMs, 0, 60000);
    Json items = Json::array();
    for (qsizetype i = 0; i < t.engineLines.size(); ++i) {
        const QString& line = t.engineLines[i];
        // The two lists may differ in length; a line without a signature of its own is identified
        // by its text.
        const QString& sig = i < t.engineLineSignatures.size() ? t.engineLineSignatures[i] : line;
        items.push_back(Json{{"text", line.toStdString()}, {"sig", sig.toStdString()}});
    }
    e["items"] = std::move(items);
    return e;
}

} // namespace

Json LiveScene::toNativePayload(bool portrait, const std::optional<Json>& ads, const LiveStudioLink* studio) const
{
    // Slots are gathered before any window is built, because a studio window can name a slot that
    // comes earlier in the draw order.
    std::set<int> studioSlots;
    if (studio && studio->slotWins) {
        for (const auto& w : windows) {
            if (w && w->type == LiveSourceType::studio) {
                for (int n : studio->slotWins(w->vstudio))
                    studioSlots.insert(n);
            }
        }
    }
    const std::vector<SceneRect>& rects = baseRects(portrait);
    Json wins = Json::array();
    for (int i : drawOrder(portrait)) {
        const auto at = static_cast<std::size_t>(i);
        // An index is used only if it has both a rectangle and a filled window. A negative one
        // becomes a huge unsigned value and is skipped by the same test.
        if (at >= rects.size() || at >= windows.size() || !windows[at])
            continue;
        wins.push_back(liveEngineWindow(i, rects[at], *windows[at], studioSlots.contains(i), studio));
    }
    Json m = Json::object();
    m["sceneId"] = id.toStdString();
    m["windows"] = std::move(wins);
    if (padL != 0)
        m["padL"] = padL;
    if (padR != 0)
        m["padR"] = padR;
    if (padT != 0)
        m["padT"] = padT;
    if (padB != 0)
        m["padB"] = padB;
    Json textList = Json::array();
    for (const LiveText& t : texts) {
        if (!t.engineLines.isEmpty())
            textList.push_back(liveEngineText(t));
    }
    // An empty text list is left out, while "audios" below is sent even when it is empty.
    if (!textList.empty())
        m["texts"] = std::move(textList);
    if (ads)
        m["ads"] = *ads;
    Json audioList = Json::array();
    for (const LiveSceneAudio& a : audios) {
        // A preset entry is skipped even if it also has a path, since toEngine writes no preset
        // key. This is narrower than isValid.
        if (!a.preset && !a.path.isEmpty())
            audioList.push_back(a.toEngine());
    }
    m["audios"] = std::move(audioList);
    return m;
}

QString LiveScene::encodeNative(const std::optional<Json>& ads, bool portrait, const LiveStudioLink* studio) const
{
    return QString::fromStdString(toNativePayload(portrait, ads, studio).dump());
}
