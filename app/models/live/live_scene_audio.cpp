/*
 * Builds, reads and writes one audio entry of a scene and turns it into the map the engine plays.
 * An entry may carry a preset key, a file path or both, and isValid wants at least one of them.
 * Ids are made from LiveIds::next, with the preset key in front for preset entries, and a copy is
 * given a fresh one.
 */
#include "app/models/live/live_scene_audio.h"

#include "app/models/live/live_ids.h"
#include "app/utils/tolerant_clamp.h"

#include <array>

using namespace jsonread;

namespace {

QString sceneAudioPresetId(const QString& key)
{
    return QStringLiteral("pa-") + key + QLatin1Char('-') + LiveIds::next();
}

} // namespace

LiveSceneAudio LiveSceneAudio::presetRef(const QString& key)
{
    LiveSceneAudio a;
    a.id = sceneAudioPresetId(key);
    a.preset = key;
    return a;
}

bool LiveSceneAudio::isPresetKey(const QString& key)
{
    static constexpr std::array<const char*, 8> kKeys = {"mic1",   "mic2",   "mic3",   "mic4",
                                                         "audio1", "audio2", "audio3", "calls"};
    for (const char* k : kKeys)
        if (key == QLatin1String(k))
            return true;
    return false;
}

LiveSceneAudio LiveSceneAudio::fromJson(const Json& map)
{
    requireMap(map, "audio");
    LiveSceneAudio a;
    if (auto id = optString(map, "id"))
        a.id = *id;
    else
        a.id = LiveIds::next();
    a.path = string(map, "path");
    a.name = string(map, "name");
    a.volume = tolerantClamp(real(map, "volume", 1), 0.0, 1.0);
    a.loop = flag(map, "loop", true);
    // An unknown key is dropped without an error, so "mic9" with an empty path reads fine but then
    // fails isValid.
    if (auto preset = optString(map, "preset"); preset && isPresetKey(*preset))
        a.preset = *preset;
    const Json* muted = find(map, "muted");
    a.muted = muted && muted->is_boolean() && muted->get<bool>();
    const Json* monitor = find(map, "monitor");
    // Monitoring goes off only on a boolean false; a missing key or a number such as 0 leaves it
    // on, whereas muted needs a boolean true.
    a.monitor = !(monitor && monitor->is_boolean() && !monitor->get<bool>());
    return a;
}

Json LiveSceneAudio::toJson() const
{
    Json m = Json::object();
    m["id"] = ss(id);
    m["path"] = ss(path);
    m["name"] = ss(name);
    m["volume"] = volume;
    m["loop"] = loop;
    if (preset)
        m["preset"] = ss(*preset);
    if (muted)
        m["muted"] = true;
    if (!monitor)
        m["monitor"] = false;
    return m;
}

bool LiveSceneAudio::isValid() const
{
    return preset.has_value() || !path.isEmpty();
}

LiveSceneAudio LiveSceneAudio::copyWithNewId() const
{
    LiveSceneAudio a = *this;
    a.id = preset ? sceneAudioPresetId(*preset) : LiveIds::next();
    return a;
}

Json LiveSceneAudio::toEngine() const
{
    Json m = Json::object();
    m["id"] = ss(id);
    m["path"] = ss(path);
    // Volume is a public field that may have changed since fromJson clamped it, so the range is
    // enforced again here.
    m["gain"] = muted ? 0.0 : tolerantClamp(volume, 0.0, 1.0);
    m["loop"] = loop;
    m["monitor"] = monitor;
    return m;
}
