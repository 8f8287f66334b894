/*
 * Loads and saves the sources that scenes share, upgrades the scenes of older books, and answers
 * the engine and the desk. Scenes hold only keys, so the numbering ties array indexes to stored
 * scenes: audio keys are the index plus 1, microphone keys the index plus 2 because "mic1" is the
 * main microphone. Loading fills the slots first, since pcMigrateAudioRule adds references only to
 * filled ones. The saved form carries rule 2 and callsRule 1, which make the two migrations return
 * early.
 */
#include "app/models/live/live_preset_set.h"

#include "app/utils/tolerant_clamp.h"

#include <QFileInfo>

#include <cmath>
#include <map>
#include <set>

namespace {

// The pointer leads into the given object and must not outlive it.
const Json* presetMember(const Json& object, const char* key)
{
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// A number under `key` of an object, nothing for anything else.
std::optional<double> presetNumber(const Json& object, const char* key)
{
    const Json* v = object.is_object() ? presetMember(object, key) : nullptr;
    if (!v || !v->is_number())
        return std::nullopt;
    return v->get<double>();
}

// A missing or non-boolean value is false for either wanted value, so the caller picks the
// default. Asking for true gives a flag that is off unless set; negating a question for false
// gives one that is on unless cleared.
bool presetFlagIs(const Json& object, const char* key, bool wanted)
{
    const Json* v = object.is_object() ? presetMember(object, key) : nullptr;
    return v && v->is_boolean() && v->get<bool>() == wanted;
}

// A missing gain counts as 1.0 and others are held to 0..2, so 3.5 becomes 2.0.
double presetGainValue(std::optional<double> v)
{
    return tolerantClamp(v.value_or(1.0), 0.0, 2.0);
}

int presetTruncated(double v)
{
    // Converting a double that does not fit into an int is undefined in C++, so non-finite values
    // become 0 and the rest are clamped before the cast. The fraction is cut toward zero: -2.7
    // gives -2.
    if (!std::isfinite(v))
        return 0;
    return int(tolerantClamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

// Element i of a flag list is false only when the list holds a false there.
std::array<bool, LivePresetSet::kSlots> presetSwitches(const Json& object, const char* key)
{
    // Slots beyond the end of a short list stay on: a list holding one false gives off, on, on.
    std::array<bool, LivePresetSet::kSlots> on{true, true, true};
    const Json* list = presetMember(object, key);
    if (!list || !list->is_array())
        return on;
    for (std::size_t i = 0; i < on.size() && i < list->size(); ++i)
        on[i] = !((*list)[i].is_boolean() && !(*list)[i].get<bool>());
    return on;
}

// Scene id -> slot numbers, from an object whose values are lists.
std::map<QString, std::set<int>> presetSceneSlots(const Json& object, const char* key)
{
    std::map<QString, std::set<int>> out;
    const Json* map = presetMember(object, key);
    if (!map || !map->is_object())
        return out;
    for (auto it = map->begin(); it != map->end(); ++it) {
        if (!it.value().is_array())
            continue;
        // The numbers are slot indexes counted from 0, not the numbers that appear in the keys.
        std::set<int>& slotList = out[QString::fromStdString(it.key())];
        for (const Json& n : it.value())
            if (n.is_number())
                slotList.insert(presetTruncated(n.get<double>()));
    }
    return out;
}

bool presetSceneHasGuest(const LiveScene& scene)
{
    // A window entry can be null, so it is tested before its type is read.
    for (const auto& w : scene.windows)
        if (w && w->type == LiveSourceType::guest)
            return true;
    return false;
}

QString presetKey(const char* stem, int n)
{
    return QLatin1String(stem) + QString::number(n);
}

} // namespace

// ---- The scene book's members ----

Json LivePresetSet::pcPresetAudioJson() const
{
    Json out = Json::object();
    // pcMigrateAudioRule stops at this value, so a saved book does not have old switches applied
    // to its scenes again.
    out["rule"] = 2;
    Json slotList = Json::array();
    // An empty slot is written as null to keep the others in place: with only the third filled,
    // the list is null, null, entry, and loading puts the entry back at index 2.
    for (const auto& slot : presetAudioSlots)
        slotList.push_back(slot ? slot->toJson() : Json());
    out["slots"] = std::move(slotList);
    Json mics = Json::array();
    for (const auto& mic : extraMics) {
        if (!mic) {
            mics.push_back(Json());
            continue;
        }
        Json m = Json::object();
        m["device"] = mic->device;
        m["label"] = mic->label.toStdString();
        m["gain"] = mic->gain;
        m["monitor"] = mic->monitor;
        mics.push_back(std::move(m));
    }
    out["mics"] = std::move(mics);
    Json calls = Json::object();
    calls["gain"] = callsAudio.gain;
    calls["monitor"] = callsAudio.monitor;
    out["calls"] = std::move(calls);
    out["callsRule"] = 1;
    if (!presetMuted.isEmpty()) {
        Json muted = Json::array();
        for (const QString& key : presetMuted)
            muted.push_back(key.toStdString());
        out["muted"] = std::move(muted);
    }
    out["mic1Gain"] = mic1Gain;
    return out;
}

Json LivePresetSet::pcPresetVideoJson() const
{
    Json out = Json::array();
    // Null again holds the place of an empty slot, since the loader goes by position.
    for (const auto& video : presetVideos)
        out.push_back(video ? video->toJson() : Json());
    return out;
}

void LivePresetSet::pcPresetAudioLoad(const Json& value)
{
    // Everything is reset before the type check, so loading a value that is not an object leaves
    // defaults and not the previous project's sources. Clearing the sent texts makes the desk send
    // its routing again.
    presetAudioSlots = {};
    extraMics = {};
    presetMuted.clear();
    extraMicsSent.clear();
    callsBusSent.clear();
    callsAudio = {};
    mic1Gain = 1.0;
    if (!value.is_object())
        return;

    // The monitor is on unless the book holds a false, the opposite of the extra microphones
    // below, which need a true.
    if (const Json* calls = presetMember(value, "calls"); calls && calls->is_object())
        callsAudio = {presetGainValue(presetNumber(*calls, "gain")), !presetFlagIs(*calls, "monitor", false)};

    if (const Json* mics = presetMember(value, "mics"); mics && mics->is_array()) {
        for (std::size_t i = 0; i < extraMics.size() && i < mics->size(); ++i) {
            const Json& entry = (*mics)[i];
            // The device number is what makes an entry a microphone; without one the slot stays
            // empty, whatever label or gain it holds. This also proves that the entry is an object
            // before its other members are read.
            const std::optional<double> device = presetNumber(entry, "device");
            if (!device)
                continue;
            LiveExtraMic mic;
            mic.device = presetTruncated(*device);
            if (const Json* label = presetMember(entry, "label"); label && label->is_string())
                mic.label = QString::fromStdString(label->get<std::string>());
            mic.gain = presetGainValue(presetNumber(entry, "gain"));
            mic.monitor = presetFlagIs(entry, "monitor", true);
            extraMics[i] = mic;
        }
    }

    if (const Json* slotList = presetMember(value, "slots"); slotList && slotList->is_array()) {
        for (std::size_t i = 0; i < presetAudioSlots.size() && i < slotList->size(); ++i) {
            if (!(*slotList)[i].is_object())
                continue;
            LiveSceneAudio read;
            // An entry that cannot be read leaves its own slot empty and the loop goes on with the
            // next.
            try {
                read = LiveSceneAudio::fromJson((*slotList)[i]);
            } catch (const JsonReadError&) {
                continue;
            }
            if (read.path.isEmpty())
                continue;
            // Only the fields copied below are taken over. The id comes from the position, so
            // index 0 is "preset-audio-1" whatever id was stored, and other members keep their
            // defaults.
            LiveSceneAudio slot;
            slot.id = QStringLiteral("preset-audio-") + QString::number(i + 1);
            slot.path = read.path;
            slot.name = read.name;
            slot.volume = read.volume;
            slot.loop = read.loop;
            slot.monitor = read.monitor;
            presetAudioSlots[i] = slot;
        }
    }

    if (const Json* muted = presetMember(value, "muted"); muted && muted->is_array()) {
        for (const Json& k : *muted) {
            if (!k.is_string())
                continue;
            const QString key = QString::fromStdString(k.get<std::string>());
            // Applies the same rules as setMuted: only preset keys, not "mic1", and no repeats.
            if (LiveSceneAudio::isPresetKey(key) && key != QLatin1String("mic1") && !presetMuted.contains(key))
                presetMuted.push_back(key);
        }
    }

    if (const std::optional<double> gain = presetNumber(value, "mic1Gain"))
        mic1Gain = tolerantClamp(*gain, 0.0, 2.0);
}

void LivePresetSet::pcPresetVideoLoad(const Json& value)
{
    presetVideos = {};
    if (!value.is_array())
        return;
    for (std::size_t i = 0; i < presetVideos.size() && i < value.size(); ++i) {
        if (!value[i].is_object())
            continue;
        // When the read throws, the assignment does not happen, so the slot stays empty from the
        // reset above.
        try {
            presetVideos[i] = LiveSource::fromJson(value[i]);
        } catch (const JsonReadError&) {
        }
    }
}

// ---- Older books ----

void LivePresetSet::pcMigrateAudioRule(const Json& presetAudio, LiveScenes& landscape, LiveScenes& portrait) const
{
    // A book without a usable member is handled as an empty older one: the switches are all on and
    // no scene lists anything, so scenes get "mic1" and each filled audio slot, but no extra
    // microphones.
    static const Json kNone = Json::object();
    const Json& value = presetAudio.is_object() ? presetAudio : kNone;
    if (const Json* rule = presetMember(value, "rule"); rule && rule->is_number() && rule->get<double>() == 2)
        return;
    // The two scene lists have opposite senses: a preset audio file counts as used unless the
    // scene is under "off", while an extra microphone needs the scene under "micOn". Either way
    // the slot must be filled and its master switch on.
    const auto master = presetSwitches(value, "master");
    const auto micMaster = presetSwitches(value, "micMaster");
    const auto off = presetSceneSlots(value, "off");
    const auto micOn = presetSceneSlots(value, "micOn");

    for (LiveScenes* list : {&landscape, &portrait}) {
        for (LiveScene& scene : list->scenes) {
            QStringList keys{QStringLiteral("mic1")};
            const auto on = micOn.find(scene.id);
            // With extraMics[0] filled, its master on and slot 0 listed under micOn for this
            // scene, the scene gets "mic2".
            for (int k = 0; k < kSlots; ++k)
                if (extraMics[k] && micMaster[k] && on != micOn.end() && on->second.count(k))
                    keys << presetKey("mic", k + 2);
            const auto offs = off.find(scene.id);
            for (int k = 0; k < kSlots; ++k)
                if (presetAudioSlots[k] && master[k] && (offs == off.end() || !offs->second.count(k)))
                    keys << presetKey("audio", k + 1);

            // The missing references are collected first and inserted in one go, which keeps them
            // in key order ahead of the scene's existing audio; inserting one at a time at the
            // front would reverse them. Skipping keys the scene already has makes a second run add
            // nothing.
            std::vector<LiveSceneAudio> added;
            for (const QString& key : keys)
                if (!sceneHasAudio(scene, key))
                    added.push_back(LiveSceneAudio::presetRef(key));
            scene.audios.insert(scene.audios.begin(), added.begin(), added.end());
        }
    }
}

void LivePresetSet::pcMigrateCallsAudio(const Json& presetAudio, LiveScenes& landscape, LiveScenes& portrait)
{
    // A value that is not an object carries no rule, so its scenes are migrated as well.
    if (presetAudio.is_object()) {
        const Json* rule = presetMember(presetAudio, "callsRule");
        if (rule && rule->is_number() && rule->get<double>() == 1)
            return;
    }
    for (LiveScenes* list : {&landscape, &portrait})
        for (LiveScene& scene : list->scenes)
            if (presetSceneHasGuest(scene))
                pcCallsWithGuest(scene);
}

void LivePresetSet::pcCallsWithGuest(LiveScene& scene)
{
    if (!sceneHasAudio(scene, QStringLiteral("calls")))
        scene.audios.push_back(LiveSceneAudio::presetRef(QStringLiteral("calls")));
}

bool LivePresetSet::sceneHasAudio(const LiveScene& scene, const QString& key)
{
    for (const LiveSceneAudio& a : scene.audios)
        if (a.preset == key)
            return true;
    return false;
}

// ---- Engine and desk ----

void LivePresetSet::setMuted(const QString& key, bool muted)
{
    // The main microphone is refused for unmuting as well as muting, which keeps it out of the
    // list altogether.
    if (key == QLatin1String("mic1") || !LiveSceneAudio::isPresetKey(key))
        return;
    // Muting a key twice keeps its first place in the list.
    if (muted && !presetMuted.contains(key))
        presetMuted.push_back(key);
    if (!muted)
        presetMuted.removeAll(key);
}

double LivePresetSet::presetGain(int slot) const
{
    // The range test comes first because the slot number indexes the array. A stored volume is
    // held to 0..1 here, unlike the microphone gains, which go up to 2.
    if (slot < 0 || slot >= kSlots || !presetAudioSlots[slot] || isMuted(presetKey("audio", slot + 1)))
        return 0;
    return tolerantClamp(presetAudioSlots[slot]->volume, 0.0, 1.0);
}

Json LivePresetSet::pcPresetAudioEngine(const LiveScene& scene) const
{
    Json out = Json::array();
    for (int i = 0; i < kSlots; ++i) {
        const auto& slot = presetAudioSlots[i];
        if (!slot || !sceneHasAudio(scene, presetKey("audio", i + 1)))
            continue;
        // Android content URIs are not file paths that QFileInfo can test, so they pass without a
        // check on disk.
        if (!slot->path.startsWith(QLatin1String("content://")) && !QFileInfo(slot->path).isFile())
            continue;
        Json entry = slot->toEngine();
        // Sets the gain after toEngine so that muting counts. A muted slot stays in the list with
        // gain 0 instead of being left out.
        entry["gain"] = presetGain(i);
        out.push_back(std::move(entry));
    }
    return out;
}

QString LivePresetSet::presetDetail(const QString& key, const QString& micName, int connectedGuests) const
{
    static const QString kNotSet = QStringLiteral("Not set yet");
    if (key == QLatin1String("mic1"))
        return micName.isEmpty() ? QStringLiteral("Main microphone") : micName;
    if (key == QLatin1String("calls")) {
        if (connectedGuests <= 0)
            return QStringLiteral("Every guest");
        return connectedGuests == 1 ? QStringLiteral("1 guest") : QString::number(connectedGuests) + QStringLiteral(" guests");
    }
    // One pass covers both kinds of key: index 2 stands for "mic4" and "audio3". A key that
    // matches neither ends in the empty text below.
    for (int i = 0; i < kSlots; ++i) {
        // A microphone with an empty label reads the same as an empty slot.
        if (key == presetKey("mic", i + 2))
            return extraMics[i] && !extraMics[i]->label.isEmpty() ? extraMics[i]->label : kNotSet;
        if (key == presetKey("audio", i + 1))
            return presetAudioSlots[i] ? presetAudioSlots[i]->name : kNotSet;
    }
    return {};
}

QString LivePresetSet::pcPresetVideoName(int slot) const
{
    if (slot < 0 || slot >= kSlots || !presetVideos[slot] || !presetVideos[slot]->path ||
        presetVideos[slot]->path->isEmpty())
        return {};
    const QString& path = *presetVideos[slot]->path;
    // Both separators are looked for, so paths in Windows style work on any platform. With neither
    // present the result is -1 and the name starts at 0, the whole path.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    QString name = path.mid(cut + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Only the last extension goes: "clips/intro.v2.mp4" gives "intro.v2". A dot at the very end
    // is kept.
    if (dot >= 0 && dot < name.size() - 1)
        name.truncate(dot);
    return name;
}
