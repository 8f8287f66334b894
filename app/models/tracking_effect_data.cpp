/*
 * Reads and writes a region effect with its keyframes and active windows, and also builds the
 * engine's form of it. Reading starts from a default effect and replaces what the JSON holds,
 * handing each keyframe to TrackingKeyframe. Both writers reuse the keyframe's own JSON form, but
 * they name the effect's keys differently and give the windows a different shape, so only the
 * result of toJson can be read back by fromJson.
 */
#include "app/models/tracking_effect_data.h"

using namespace jsonread;

// The fallbacks repeat the member initialisers, so an empty object gives the same keyframe as a
// default-constructed one; the two sets must be changed together.
TrackingKeyframe TrackingKeyframe::fromJson(const Json& map)
{
    requireMap(map, "keyframe");
    TrackingKeyframe k;
    k.timeSec = real(map, "timeSec", 0);
    k.x = real(map, "x", 0.3);
    k.y = real(map, "y", 0.3);
    k.w = real(map, "w", 0.3);
    k.h = real(map, "h", 0.25);
    k.rotation = real(map, "rotation", 0);
    return k;
}

Json TrackingKeyframe::toJson() const
{
    Json m = Json::object();
    m["timeSec"] = timeSec;
    m["x"] = x;
    m["y"] = y;
    m["w"] = w;
    m["h"] = h;
    m["rotation"] = rotation;
    return m;
}

TrackingEffectData TrackingEffectData::fromJson(const Json& map)
{
    requireMap(map, "trackingEffect");
    TrackingEffectData t;
    t.type = string(map, "type", QStringLiteral("blur"));
    t.shape = string(map, "shape", QStringLiteral("rect"));
    t.mode = string(map, "mode", QStringLiteral("fixed"));
    t.startSec = real(map, "startSec", 0);
    t.endSec = real(map, "endSec", 0);
    t.blurStrength = real(map, "blurStrength", 10);
    t.borderWidth = real(map, "borderWidth", 3);
    t.borderColor = colour(map, "borderColor", 0xFFFF0000u);
    t.rotation = real(map, "rotation", 0);
    if (const Json* list = optList(map, "keyframes")) {
        // The vector already holds one default keyframe. Without the clear, the keyframes read
        // here would be added after it, and an empty list would not stay empty.
        t.keyframes.clear();
        for (std::size_t i = 0; i < list->size(); ++i)
            t.keyframes.push_back(within(indexed("keyframes", i), [&] { return TrackingKeyframe::fromJson((*list)[i]); }));
    }
    if (const Json* list = optList(map, "activeWindows")) {
        // Unlike the keyframes, the windows start out empty, so nothing has to be cleared first.
        for (std::size_t i = 0; i < list->size(); ++i) {
            const Json& w = (*list)[i];
            const std::string path = indexed("activeWindows", i);
            if (!w.is_array())
                throw JsonReadError(path, std::string("expected a list of two numbers, got ") + kindName(w));
            // Elements after the second are ignored: [1, 2, 3] gives a window from 1 to 2. The
            // order of start and end is not checked.
            if (w.size() < 2)
                throw JsonReadError(path, "a window needs two numbers");
            t.activeWindows.push_back({numberToReal(w[0], path + "[0]"), numberToReal(w[1], path + "[1]")});
        }
    }
    return t;
}

Json TrackingEffectData::toJson() const
{
    Json m = Json::object();
    m["type"] = ss(type);
    m["shape"] = ss(shape);
    m["mode"] = ss(mode);
    m["startSec"] = startSec;
    m["endSec"] = endSec;
    m["blurStrength"] = blurStrength;
    m["borderWidth"] = borderWidth;
    m["borderColor"] = borderColor;
    m["rotation"] = rotation;
    Json kf = Json::array();
    for (const auto& k : keyframes)
        kf.push_back(k.toJson());
    m["keyframes"] = std::move(kf);
    Json wins = Json::array();
    // Each window becomes a two-number list, the form fromJson expects.
    for (const auto& w : activeWindows)
        wins.push_back(Json::array({w.start, w.end}));
    m["activeWindows"] = std::move(wins);
    return m;
}

Json TrackingEffectData::toEngineKeys() const
{
    Json m = Json::object();
    // Set without a condition: the presence of an effect is what turns tracking on in the job map.
    m["trackingEnabled"] = true;
    m["trackingType"] = ss(type);
    m["trackingShape"] = ss(shape);
    m["trackingMode"] = ss(mode);
    m["trackingStartSec"] = startSec;
    m["trackingEndSec"] = endSec;
    m["trackingBlurStrength"] = blurStrength;
    m["trackingBorderWidth"] = borderWidth;
    m["trackingBorderColor"] = borderColor;
    Json kf = Json::array();
    for (const auto& k : keyframes)
        kf.push_back(k.toJson());
    m["trackingKeyframes"] = std::move(kf);
    Json wins = Json::array();
    // Here a window is an object with "s" and "e". One from 1.5 to 4 becomes {"s": 1.5, "e": 4.0},
    // where toJson writes [1.5, 4.0].
    for (const auto& w : activeWindows) {
        Json e = Json::object();
        e["s"] = w.start;
        e["e"] = w.end;
        wins.push_back(std::move(e));
    }
    m["trackingWindows"] = std::move(wins);
    return m;
}
