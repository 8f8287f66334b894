// Reads the studio description the app writes: look, lights, presenters and screens,
// shots, sequences, motions and the model to load.
#include <algorithm>
#include <cmath>

#include "live/json/json_value.h"
#include "live/studio3d/live_studio3d_win.h"

namespace tarnwicklive {

namespace {

float configFloat(const JsonValue& object, const char* name, float def)
{
    return float(object.getDouble(name, def));
}

// The default is a double because colours arrive as JSON numbers; 0xFFFFFFFF fits exactly.
// rgbFromColor drops its top byte.
std::array<float, 3> configColor(const JsonValue& object, const char* name, double def)
{
    return rgbFromColor(object.getDouble(name, def));
}

// The defaults passed here repeat those of StudioSlotSpec, so change both together. Any type other
// than "screen" makes an anchor.
StudioSlotSpec parseSlot(const JsonValue& item)
{
    StudioSlotSpec s;
    s.id = item.getString("id");
    s.isAnchor = item.getString("type", "anchor") != "screen";
    s.win = item.getInt("win", -1);
    readVec3(item, "pos", s.pos);
    s.height = configFloat(item, "height", 1.75f);
    s.yaw = configFloat(item, "yaw", 0.0f);
    s.faceCam = item.getBool("faceCam", true);
    s.refl = configFloat(item, "refl", 0.35f);
    s.reflFade = configFloat(item, "reflFade", 0.6f);
    s.shadow = configFloat(item, "shadow", 0.45f);
    // Entries beyond the fourth are ignored, and a shorter list leaves the remaining edges at 0.
    if (const std::vector<JsonValue>* crop = item.getArray("crop"))
        for (size_t i = 0; i < crop->size() && i < 4; ++i)
            s.crop[i] = float((*crop)[i].number);
    s.rim = configFloat(item, "rim", 0.0f);
    s.rimColor = configColor(item, "rimColor", 0xFFFFFFFF);
    s.rimAngle = configFloat(item, "rimAngle", 45.0f);
    s.tint = configFloat(item, "tint", 0.0f);
    s.tintColor = configColor(item, "tintColor", 0xFF4060FF);
    s.lift = configFloat(item, "lift", 0.0f);
    s.object = item.getString("object");
    s.bright = configFloat(item, "bright", 1.0f);
    return s;
}

StudioLightSpec parseLight(const JsonValue& item)
{
    StudioLightSpec l;
    l.id = item.getString("id");
    // Out-of-range types land on the nearest valid one: 7 becomes 2, a sun, and -1 becomes 0, a
    // bulb.
    l.type = std::clamp(item.getInt("type", 0), 0, 2);
    readVec3(item, "pos", l.pos);
    l.aim = item.getString("aim");
    readVec3(item, "target", l.target);
    l.color = configColor(item, "color", 0xFFFFFFFF);
    l.intensity = configFloat(item, "intensity", 1.0f);
    l.range = configFloat(item, "range", 8.0f);
    l.soft = configFloat(item, "soft", 0.5f);
    l.cone = configFloat(item, "cone", 35.0f);
    return l;
}

// Fields missing from a camera key come from home, not from the key before it.
StudioMotionSpec parseMotion(const JsonValue& item, const StudioPose& home)
{
    StudioMotionSpec m;
    m.id = item.getString("id");
    m.length = item.getDouble("length", 0.0);
    m.end = item.getInt("end", 0);
    if (const std::vector<JsonValue>* cam = item.getArray("cam"))
        for (const JsonValue& k : *cam) {
            StudioCamKey key;
            key.t = k.getDouble("t", 0.0);
            key.pose = parseStudioPose(k, home);
            key.ease = k.getInt("ease", 0);
            m.cam.push_back(key);
        }
    // The key lookup needs ascending times. The stable sort keeps the written order of equal
    // times, so with keys at 0, 2, 2, 5 the later-written one at 2 starts the next segment, which
    // allows a hard cut.
    std::stable_sort(m.cam.begin(), m.cam.end(), [](const StudioCamKey& a, const StudioCamKey& b) { return a.t < b.t; });
    // Lights are an object mapping a light's name to its key array; members of another kind are
    // skipped.
    if (const JsonValue* lights = item.getObject("lights"))
        for (const auto& [name, value] : lights->members)
            if (value.kind == JsonValue::kArray)
                m.lights.push_back({name, parseColorKeys(&value)});
    // getArray checks the kind here, while find supplies the JsonValue that parseColorKeys takes.
    // Without an array the null yields an empty track.
    m.glow = parseColorKeys(item.getArray("glow") ? item.find("glow") : nullptr);
    return m;
}

} // namespace

// Signed and unsigned spellings of one colour agree: -1 and 4294967295 both give white. The top
// byte, where alpha would sit, is dropped, and each channel is scaled to 0..1.
std::array<float, 3> rgbFromColor(double color)
{
    // Only the low 24 bits count; numbers outside 64 bits read as 0.
    const double whole = std::trunc(color);
    // The range test must come before the cast, because converting a double that does not fit
    // int64_t is undefined. NaN fails both comparisons and so also reads as 0.
    const uint32_t bits = whole >= -9.2e18 && whole <= 9.2e18 ? uint32_t(uint64_t(int64_t(whole)) & 0xFFFFFFu) : 0u;
    return {float((bits >> 16) & 0xFF) / 255.0f, float((bits >> 8) & 0xFF) / 255.0f, float(bits & 0xFF) / 255.0f};
}

// Overwrites only the components present, so the caller must fill v with defaults first. A list of
// two numbers keeps the old third one, and extra entries are ignored.
void readVec3(const JsonValue& object, const char* name, std::array<float, 3>& v)
{
    if (const std::vector<JsonValue>* list = object.getArray(name))
        for (size_t i = 0; i < list->size() && i < 3; ++i)
            v[i] = float((*list)[i].number);
}

// Starts from def and replaces what the object gives: a "pos" of [0, 2] keeps the z of def.
StudioPose parseStudioPose(const JsonValue& object, const StudioPose& def)
{
    StudioPose p = def;
    std::array<float, 3> position{p.px, p.py, p.pz};
    std::array<float, 3> target{p.tx, p.ty, p.tz};
    readVec3(object, "pos", position);
    readVec3(object, "target", target);
    p.px = position[0];
    p.py = position[1];
    p.pz = position[2];
    p.tx = target[0];
    p.ty = target[1];
    p.tz = target[2];
    p.fov = float(object.getDouble("fov", def.fov));
    p.roll = float(object.getDouble("roll", def.roll));
    return p;
}

// Null or a value that is not an array gives an empty track, for which colorTrackAt returns false.
std::vector<StudioColorKey> parseColorKeys(const JsonValue* array)
{
    std::vector<StudioColorKey> keys;
    if (!array || array->kind != JsonValue::kArray)
        return keys;
    for (const JsonValue& item : array->items) {
        StudioColorKey key;
        key.t = item.getDouble("t", 0.0);
        const std::array<float, 3> rgb = configColor(item, "color", 0xFFFFFFFF);
        key.red = rgb[0];
        key.green = rgb[1];
        key.blue = rgb[2];
        key.value = configFloat(item, "value", 1.0f);
        keys.push_back(key);
    }
    // Sorted for the segment lookup in colorTrackAt; equal times keep their written order.
    std::stable_sort(keys.begin(), keys.end(), [](const StudioColorKey& a, const StudioColorKey& b) { return a.t < b.t; });
    return keys;
}

// Applies a complete description on top of the current state. Lists are rebuilt from nothing, so
// an entry left out disappears, and most plain values fall back to their defaults. Start, floor
// and model are compared with the stored values first, so sending the same text again neither
// restarts the show nor reloads the model.
void parseStudioConfig(LiveStudio3dWin& s, const JsonValue& root)
{
    const std::string model = root.getString("model");
    // Anything but "baked" selects live lighting, including a missing entry.
    s.liveLighting = root.getString("lighting", "studio") != "baked";
    s.exposure = configFloat(root, "exposure", 0.0f);
    s.ambient = configFloat(root, "ambient", 0.55f);
    s.key = configFloat(root, "key", 0.75f);
    s.keyYaw = configFloat(root, "keyYaw", 35.0f);
    s.keyPitch = configFloat(root, "keyPitch", 50.0f);
    s.glow = configFloat(root, "glow", 1.0f);
    const std::string floor = root.getString("floor");
    s.vignette = configFloat(root, "vignette", 0.12f);
    s.quality = std::clamp(root.getInt("quality", 1), 0, 2);
    // Without this block the earlier reflection settings stay in force; the same holds for bloom
    // below. Drift differs and is reset first.
    if (const JsonValue* reflection = root.getObject("reflection")) {
        s.reflectionOn = reflection->getBool("on", true);
        s.reflectionStrength = configFloat(*reflection, "strength", 0.35f);
        s.reflectionBlur = configFloat(*reflection, "blur", 0.25f);
    }
    if (const JsonValue* bloom = root.getObject("bloom")) {
        s.bloomOn = bloom->getBool("on", true);
        s.bloomAmount = configFloat(*bloom, "amount", 0.6f);
        s.bloomThreshold = configFloat(*bloom, "threshold", 0.75f);
    }
    s.hidden = root.getStringArray("hidden");

    s.objects.clear();
    if (const std::vector<JsonValue>* items = root.getArray("objects"))
        for (const JsonValue& item : *items) {
            const std::string name = item.getString("name");
            // The name is the map key, so an entry without one has nothing to apply to. For
            // repeated names the last entry wins.
            if (name.empty())
                continue;
            StudioObjectSpec look;
            // Presence is recorded separately because the default white could not be told from a
            // white that was asked for.
            look.hasColor = item.find("color") != nullptr;
            look.color = configColor(item, "color", 0xFFFFFFFF);
            look.strength = configFloat(item, "strength", 1.0f);
            look.rough = configFloat(item, "rough", -1.0f);
            s.objects[name] = look;
        }
    s.groups.clear();
    if (const std::vector<JsonValue>* items = root.getArray("groups"))
        for (const JsonValue& item : *items) {
            StudioObjectSpec look;
            look.hasColor = item.find("color") != nullptr;
            look.color = configColor(item, "color", 0xFFFFFFFF);
            look.strength = configFloat(item, "strength", 1.0f);
            // One look is stored under each listed material, and a later group replaces an earlier
            // one for the same material. Roughness is not read for groups, so it stays at -1 and
            // keeps the material's own.
            for (const std::string& material : item.getStringArray("match"))
                s.groups[material] = look;
        }

    s.slots.clear();
    if (const std::vector<JsonValue>* items = root.getArray("slots"))
        for (const JsonValue& item : *items)
            s.slots.push_back(parseSlot(item));

    s.floatShots.clear();
    std::vector<StudioShotSpec> shots;
    if (const std::vector<JsonValue>* items = root.getArray("shots"))
        for (const JsonValue& item : *items) {
            StudioShotSpec shot;
            shot.id = item.getString("id");
            // Parts of the pose the shot leaves out come from homePose, which must be set before
            // this call.
            shot.pose = parseStudioPose(item, s.homePose);
            shot.moveMs = item.getInt("moveMs", 1500);
            shot.ease = item.getInt("ease", 2);
            shot.path = item.getInt("path", 0);
            s.floatShots[shot.id] = item.getBool("float", false);
            shots.push_back(std::move(shot));
        }
    // Replacing the vector invalidates pointers returned by findShot. A running sequence holds its
    // own steps but looks shots up by id, so its next step uses the new poses.
    s.camera.shots = std::move(shots);

    s.sequences.clear();
    if (const std::vector<JsonValue>* items = root.getArray("sequences"))
        for (const JsonValue& item : *items) {
            StudioSequenceSpec sequence;
            sequence.id = item.getString("id");
            sequence.play = item.getInt("play", 0);
            if (const std::vector<JsonValue>* steps = item.getArray("steps"))
                for (const JsonValue& st : *steps) {
                    StudioSequenceStep step;
                    step.shot = st.getString("shot");
                    step.moveMs = st.getInt("moveMs", 1500);
                    step.holdMs = st.getInt("holdMs", 3000);
                    step.ease = st.getInt("ease", 2);
                    step.path = st.getInt("path", 0);
                    sequence.steps.push_back(std::move(step));
                }
            s.sequences.push_back(std::move(sequence));
        }

    s.edit = root.getBool("edit", false);
    // Reset before the block is read, so removing "drift" from the description stops the drift.
    s.driftAmount = 0.0f;
    s.driftSpeed = 0.25f;
    if (const JsonValue* drift = root.getObject("drift")) {
        s.driftAmount = configFloat(*drift, "amount", 0.0f);
        s.driftSpeed = configFloat(*drift, "speed", 0.25f);
    }
    // Editing holds the camera still, while s.driftAmount keeps the configured value. This relies
    // on edit having been read above.
    s.camera.driftAmount = s.edit ? 0.0f : s.driftAmount;
    s.camera.driftSpeed = s.driftSpeed;

    s.motions.clear();
    if (const std::vector<JsonValue>* items = root.getArray("motions"))
        for (const JsonValue& item : *items)
            s.motions.push_back(parseMotion(item, s.homePose));

    s.lights.clear();
    if (const std::vector<JsonValue>* items = root.getArray("lights"))
        for (const JsonValue& item : *items)
            s.lights.push_back(parseLight(item));

    const std::string startShot = root.getString("startShot");
    const std::string startSeq = root.getString("startSeq");
    // When "startMotion" is absent, the value of "startSeq" takes its place.
    const std::string startMotion = root.getString("startMotion", startSeq);
    const int32_t restart = root.getInt("restart", 0);
    // Compare before storing, or a change would go unnoticed. The restart number lets the app
    // replay an unchanged start: going from 3 to 4 is enough to clear startApplied.
    if (startShot != s.startShot || startMotion != s.startMotion || restart != s.restart)
        s.startApplied = false;
    s.startShot = startShot;
    s.startMotion = startMotion;
    s.restart = restart;

    // The override lasts only as long as each new description carries a "view"; one without it
    // gives the camera back.
    if (const JsonValue* view = root.getObject("view")) {
        s.viewOverride = true;
        s.viewPose = parseStudioPose(*view, s.homePose);
    } else {
        s.viewOverride = false;
    }

    if (floor != s.floor) {
        s.floor = floor;
        // Searched at once only when GL is ready; until then just the name is stored.
        if (s.glReady)
            s.findFloor();
    }

    // Compares with the last requested path, not the loaded one, so repeating a request does not
    // start a second load.
    if (model != s.modelPath) {
        s.modelPath = model;
        // Example: A is on screen and B is loading. A request for C starts a new load, while a
        // request for A matches loadedPath and goes to the branch below, which cancels B and
        // reports ready.
        if (!model.empty() && model != s.loadedPath) {
            s.loadingPath = model;
            if (s.loader.start(model))
                s.setStatus("loading");
            else
                s.setStatus("error");
        } else if (!model.empty() && s.loader.pending()) {
            // Back to the model on screen: the latest text wins over the pending load.
            s.loader.cancel();
            s.loadingPath.clear();
            s.setStatus("ready");
        }
    }
}

} // namespace tarnwicklive
