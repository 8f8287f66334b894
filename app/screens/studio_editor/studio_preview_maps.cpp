/*
 * Turns the editor model into the JSON the engine reads, without changing the model. studioMap is
 * the base: it starts from the data's own engine map and overrides paths, rotation and chroma.
 * jobMap wraps the result with canvas, timing and audio settings, while liveMap copies its
 * adjustable keys and adds the scrub time and the tracking box, which effBoxAt interpolates from
 * keyframes. As both go through studioMap, a start and a later push agree on the layer values.
 */
#include "app/screens/studio_editor/studio_preview_maps.h"

#include <algorithm>
#include <cmath>

#include "app/utils/tolerant_clamp.h"

namespace {

std::string studioMapsText(const QString& s)
{
    return s.toStdString();
}


// Clip mode turns chroma off even when it is enabled in the data, except in frameStudio, where the
// data's own setting decides.
bool chromaOn(const StudioEditorModel& m)
{
    return m.data.chroma.enabled && !(m.clipMode && !m.frameStudio);
}

// The keys the live map takes over from the studio map, in the live map's order.
void copyKeys(Json& to, const Json& from, std::initializer_list<const char*> keys)
{
    // Each listed key has to be present in the source map, since at() looks a key up and does not
    // create it.
    for (const char* key : keys)
        to[key] = from.at(key);
}

} // namespace

// For a 1080×1920 canvas, a screen height of 800 and a pixel ratio of 2, c is 800 × 0.44 × 2 =
// 704, which gives 396×704.
QSize StudioPreviewMaps::previewCanvas(int canvasW, int canvasH, double screenHeight, double devicePixelRatio)
{
    if (canvasH <= 0 || screenHeight <= 0)
        return {canvasW, canvasH};
    const double c = screenHeight * 0.44 * devicePixelRatio;
    // Written as a negated range so that a NaN also keeps the full canvas. A target at or above
    // the canvas height is refused too, so the preview is not scaled up.
    if (!(c > 32 && c < canvasH))
        return {canvasW, canvasH};
    // Rounds to the nearest integer and then down to an even one, at least 2: 395.2 becomes 394.
    const auto even = [](double v) { return std::max(2, (int(std::lround(v)) / 2) * 2); };
    return {even(c / canvasH * canvasW), even(c)};
}

Json StudioPreviewMaps::studioMap(const StudioEditorModel& m)
{
    const StudioData& d = m.data;
    Json s = d.toEngineMap();
    s["enabled"] = m.hasAnyLayer();
    std::optional<StudioProxyEntry> bgProxy, fgProxy;
    // Still backgrounds are not looked up, so they keep their original path.
    if (m.proxyFor && d.bgPath && !d.bgIsImage)
        bgProxy = m.proxyFor(*d.bgPath);
    if (m.proxyFor && !d.fgPath.isEmpty())
        fgProxy = m.proxyFor(d.fgPath);
    if (bgProxy)
        s["bgPath"] = studioMapsText(bgProxy->proxy);
    if (fgProxy) {
        s["fgPath"] = studioMapsText(fgProxy->proxy);
        // The proxy's rotation goes with the proxy's path; keeping the original's rotation could
        // turn the picture wrongly.
        s["fgRotation"] = fgProxy->rotation;
    }
    if (m.frameStudio && !d.bgPath && m.voidBgPath) {
        s["bgPath"] = studioMapsText(*m.voidBgPath);
        s["bgIsImage"] = true;
        s["bgPosX"] = 0.5;
        s["bgPosY"] = 0.5;
        s["bgScale"] = 1.0;
        s["bgRotationDeg"] = 0.0;
    }
    s["chromaEnabled"] = chromaOn(m);
    return s;
}

Json StudioPreviewMaps::jobMap(const StudioEditorModel& m, QSize canvas, const Json& audioSources)
{
    Json j = Json::object();
    j["canvasWidth"] = canvas.width();
    j["canvasHeight"] = canvas.height();
    j["fps"] = 30;
    j["previewFps"] = m.playing ? 60 : 30;
    j["durationSec"] = m.dur();
    j["previewOnly"] = true;
    j["enablePreview"] = true;
    j["hwAccel"] = 0;
    // Playing and paused jobs differ in several keys: playing asks for 60 preview frames a second,
    // a start at playStartSec and, outside frameStudio, the audio sources; paused asks for 30, a
    // start at 0 and no audio.
    j["studioLive"] = !m.playing;
    j["studioNoBackdrop"] = !m.frameStudio && (m.logoMode || m.clipMode);
    j["previewStartSec"] = m.playing ? m.playStartSec : 0.0;
    j["studioZeroCopy"] = m.studioZeroCopy;
    j["gpuPreviewPresent"] = m.gpuPreviewPresent;
    Json input = Json::object();
    input["posX"] = 0;
    input["posY"] = 0;
    input["width"] = canvas.width();
    input["height"] = canvas.height();
    input["audioMuted"] = false;
    input["files"] = Json::array();
    input["studio"] = studioMap(m);
    j["videoInputs"] = Json::array({std::move(input)});
    j["audioSources"] = m.playing && !m.frameStudio ? audioSources : Json::array();
    return j;
}

Json StudioPreviewMaps::liveMap(const StudioEditorModel& m, bool hasTexture)
{
    const StudioData& d = m.data;
    const Json s = studioMap(m);
    Json l = Json::object();
    l["scrubSec"] = m.engineScrub(hasTexture);
    // The list holds no file paths, so a swapped layer file does not reach the engine through this
    // map.
    copyKeys(l, s, {"bgPosX", "bgPosY", "bgScale", "bgRotationDeg", "fgPosX", "fgPosY", "fgScale", "fgRotationDeg",
                    "fgSegments", "overlayPosX", "overlayPosY", "overlayScale", "overlayRotationDeg", "chromaEnabled",
                    "chromaColor", "chromaThreshold", "chromaSoftness", "chromaSpill", "chromaClipBlack",
                    "chromaClipWhite", "chromaMattePreview"});
    // In frameStudio an effect has to exist in the data; elsewhere being in effect mode is enough.
    const bool effectShown = m.frameStudio ? d.effect.has_value() : (m.effectMode || d.effect.has_value());
    l["trackingEnabled"] = effectShown && m.scrubInEffWindow();
    l["trackingType"] = studioMapsText(m.trackingType);
    l["trackingShape"] = studioMapsText(m.trackingShape);
    l["trackingBlurStrength"] = m.blurStrength;
    l["trackingBorderWidth"] = m.borderWidth;
    l["trackingBorderColor"] = m.borderColor;
    l["trackingRotation"] = m.trackingRotation;
    // During a drag the box fields are sent as they are, so the box follows the pointer and not
    // the stored keyframes.
    const std::array<double, 4> box = !m.frameStudio && m.boxDragging
                                          ? std::array<double, 4>{m.boxX, m.boxY, m.boxW, m.boxH}
                                          : effBoxAt(m, m.scrubSec);
    l["trackingEx"] = box[0];
    l["trackingEy"] = box[1];
    l["trackingEw"] = box[2];
    l["trackingEh"] = box[3];
    return l;
}

std::array<double, 4> StudioPreviewMaps::effBoxAt(const StudioEditorModel& m, double t)
{
    if (m.keys.empty())
        return {m.boxX, m.boxY, m.boxW, m.boxH};
    // Sorts a copy, as the model's keyframes may be in any order. The sort is stable, so keyframes
    // with equal times keep their list order.
    std::vector<TrackingKeyframe> keys = m.keys;
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.timeSec < b.timeSec; });
    const auto boxOf = [](const TrackingKeyframe& k) { return std::array<double, 4>{k.x, k.y, k.w, k.h}; };
    if (keys.size() == 1)
        return boxOf(keys.front());
    const TrackingKeyframe* prev = &keys.front();
    for (const auto& k : keys)
        if (k.timeSec <= t)
            prev = &k;
    // Starts at the last keyframe, so a time past the end finds it as both neighbours and holds
    // its box. A time before the first keyframe holds the first box in the same way.
    const TrackingKeyframe* next = &keys.back();
    for (const auto& k : keys)
        if (k.timeSec >= t) {
            next = &k;
            break;
        }
    // Keeps the division below away from zero. With two keyframes at 2 s and t = 2, prev is the
    // later one in the list and its box is returned.
    if (prev == next || !(next->timeSec > prev->timeSec))
        return boxOf(*prev);
    // With x = 0.2 at 1 s and x = 0.6 at 3 s, t = 2 gives f = 0.5 and x = 0.4.
    const double f = tolerantClamp((t - prev->timeSec) / (next->timeSec - prev->timeSec), 0.0, 1.0);
    const auto mix = [f](double a, double b) { return a + (b - a) * f; };
    return {mix(prev->x, next->x), mix(prev->y, next->y), mix(prev->w, next->w), mix(prev->h, next->h)};
}
