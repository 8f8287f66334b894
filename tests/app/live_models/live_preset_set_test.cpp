// The shared preset set of the scene book: the tolerant loaders, the two migrations of
// older books, the key order of what is written, the engine entries and the desk's
// detail lines.
#include "app/models/live/live_preset_set.h"
#include "app/models/live/scene_book.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A scene with no audio of its own; `guest` puts a guest into its first box.
LiveScene presetScene(const char* id, bool guest = false)
{
    // The guest scene uses the dual layout, the other the full one; both have a first window, so
    // windows[0] can be set below.
    LiveScene scene(QString::fromLatin1(id), QString::fromLatin1(id), guest ? SceneLayout::dual : SceneLayout::full);
    // A new scene starts with a "mic1" entry. Without clearing it the tests could not tell what a
    // migration added.
    scene.audios.clear();
    if (guest)
        scene.windows[0] = LiveSource(LiveSourceType::guest);
    return scene;
}

// Flattens the audio list to strings in scene order, so order and duplicates can be compared at
// once: a preset reference gives its key, a file of the scene gives "own:" and its path, such as
// "own:/bed.mp3".
QStringList presetKeysOf(const LiveScene& scene)
{
    QStringList keys;
    for (const LiveSceneAudio& a : scene.audios)
        keys << (a.preset ? *a.preset : QStringLiteral("own:") + a.path);
    return keys;
}

// Returns the keys in the order the object is walked, so a member written in the wrong place fails
// the comparison.
std::vector<std::string> presetJsonKeys(const Json& object)
{
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

// The id "x" is a decoy: the loader replaces it by one made from the slot's position, such as
// "preset-audio-1".
Json presetSlot(const char* path, double volume = 1)
{
    return Json{{"id", "x"}, {"path", path}, {"name", "Jingle"}, {"volume", volume}, {"loop", true}};
}

// Holds the set and both scene lists together, because the migrations change the scenes in place
// and the tests look at them afterwards.
struct PresetBook {
    LivePresetSet set;
    LiveScenes landscape;
    LiveScenes portrait;
};

// Loads `presetAudio` and runs both migrations, as the book's decoder does.
PresetBook presetMigrated(const Json& presetAudio, LiveScenes landscape, LiveScenes portrait)
{
    PresetBook b{{}, std::move(landscape), std::move(portrait)};
    b.set.pcPresetAudioLoad(presetAudio);
    b.set.pcMigrateAudioRule(presetAudio, b.landscape, b.portrait);
    LivePresetSet::pcMigrateCallsAudio(presetAudio, b.landscape, b.portrait);
    return b;
}

} // namespace

TEST(LivePresetSet, MigrationsOfOlderBooks)
{
    const Json twoSlots = Json::array({presetSlot("/a.mp3"), presetSlot("/b.mp3"), nullptr});
    // Key "mic1" is the main microphone, so the first entry of this list is reached as "mic2".
    const Json oneMic = Json::array({Json{{"device", 4}, {"label", "Desk"}}, nullptr, nullptr});
    // studio and street are the landscape scenes, without and with a guest; upright is the
    // portrait one. In the second case "master" lets slot 0 play and holds slot 1 back, and "off"
    // takes slot 0 out of street, which leaves street with mic1 and calls. In the third case the
    // index 0.0 counts as 0, while the text "0" in place of a list is ignored.
    struct Case {
        const char* name;
        Json presetAudio;
        QStringList studio, street, upright;
    } cases[] = {
        {"no presetAudio: mic1 everywhere, calls only with a guest", Json(), {"mic1"}, {"mic1", "calls"}, {"mic1"}},
        {"master [true, false]: audio1 unless off, never audio2",
         Json{{"slots", twoSlots}, {"master", {true, false}}, {"off", {{"street", {0}}}}},
         {"mic1", "audio1"}, {"mic1", "calls"}, {"mic1", "audio1"}},
        {"micOn lists the slot only where it plays",
         Json{{"mics", oneMic}, {"micOn", {{"studio", {0.0}}, {"street", "0"}}}},
         {"mic1", "mic2"}, {"mic1", "calls"}, {"mic1"}},
        {"micMaster false keeps the microphone out",
         Json{{"mics", oneMic}, {"micOn", {{"studio", {0}}}}, {"micMaster", {false}}},
         {"mic1"}, {"mic1", "calls"}, {"mic1"}},
        {"rule 2 without callsRule still gets calls", Json{{"rule", 2}}, {}, {"calls"}, {}},
        {"callsRule 1 adds none", Json{{"rule", 2}, {"callsRule", 1}}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The scenes are built anew for each case, so nothing carries over from the case before.
        PresetBook b = presetMigrated(c.presetAudio, LiveScenes({presetScene("studio"), presetScene("street", true)}),
                                      LiveScenes({presetScene("upright")}));
        EXPECT_EQ(presetKeysOf(b.landscape.scenes[0]), c.studio);
        EXPECT_EQ(presetKeysOf(b.landscape.scenes[1]), c.street);
        EXPECT_EQ(presetKeysOf(b.portrait.scenes[0]), c.upright);

        // Run again over the migrated scenes: nothing is added twice.
        b.set.pcMigrateAudioRule(c.presetAudio, b.landscape, b.portrait);
        // The second run gets the same presetAudio, so for the cases without "rule" and
        // "callsRule" only the references already in the scenes can keep it from adding them
        // twice.
        LivePresetSet::pcMigrateCallsAudio(c.presetAudio, b.landscape, b.portrait);
        EXPECT_EQ(presetKeysOf(b.landscape.scenes[1]), c.street);
        EXPECT_EQ(presetKeysOf(b.portrait.scenes[0]), c.upright);
    }
}

TEST(LivePresetSet, MigratedReferencesGoBeforeTheScenesOwnFilesAndKeepWhatIsThere)
{
    LiveScene scene = presetScene("studio");
    LiveSceneAudio own;
    own.id = QStringLiteral("own");
    own.path = QStringLiteral("/bed.mp3");
    // audio1 is already referenced behind the scene's own file. The migration must leave it at
    // that place and add only the missing mic1, in front.
    scene.audios = {own, LiveSceneAudio::presetRef(QStringLiteral("audio1"))};
    PresetBook b = presetMigrated(Json{{"slots", Json::array({presetSlot("/a.mp3")})}}, LiveScenes({scene}), LiveScenes());
    EXPECT_EQ(presetKeysOf(b.landscape.scenes[0]), (QStringList{"mic1", "own:/bed.mp3", "audio1"}));
    const LiveSceneAudio& ref = b.landscape.scenes[0].audios[0];
    // Only the beginning of the id is compared: "pa-", the preset key and a dash.
    EXPECT_TRUE(ref.id.startsWith(QLatin1String("pa-mic1-"))) << ref.id.toStdString();
    EXPECT_TRUE(ref.path.isEmpty());
    EXPECT_TRUE(ref.loop && ref.monitor && !ref.muted);
}

TEST(LivePresetSet, LoadersReadMemberByMember)
{
    LivePresetSet set;
    // Both texts are filled beforehand so that the check further down can see the load empty them.
    set.extraMicsSent = QStringLiteral("old");
    set.callsBusSent = QStringLiteral("old");
    set.pcPresetAudioLoad(Json{
        {"slots", Json::array({presetSlot("/a.mp3", 0.8), Json{{"path", ""}}, Json{{"path", 7}}})},
        {"mics", Json::array({Json{{"device", 3.0}, {"gain", 5}}, Json{{"device", "3"}}, Json{{"device", -1}, {"label", 9},
                                                                                          {"monitor", true}}})},
        {"calls", Json{{"gain", -1}, {"monitor", "no"}}},
        {"muted", Json::array({"mic1", "audio2", "x", 4})},
        {"mic1Gain", 2.5},
    });
    ASSERT_TRUE(set.presetAudioSlots[0]);
    // The id comes from the slot's position and not from the "x" in the JSON.
    EXPECT_EQ(set.presetAudioSlots[0]->id, QStringLiteral("preset-audio-1"));
    EXPECT_DOUBLE_EQ(set.presetAudioSlots[0]->volume, 0.8);
    EXPECT_FALSE(set.presetAudioSlots[1]) << "an empty path leaves the slot empty";
    EXPECT_FALSE(set.presetAudioSlots[2]) << "a wrong-typed slot leaves that slot empty";
    ASSERT_TRUE(set.extraMics[0]);
    EXPECT_EQ(set.extraMics[0]->device, 3);
    EXPECT_EQ(set.extraMics[0]->label, QStringLiteral("Microphone"));
    // Gain 5 is clamped to 2, while device 3.0 is accepted as the whole number 3 and the absent
    // label gets its default.
    EXPECT_DOUBLE_EQ(set.extraMics[0]->gain, 2.0);
    EXPECT_FALSE(set.extraMics[1]) << "a device given as text leaves the slot empty";
    ASSERT_TRUE(set.extraMics[2]);
    // Device -1 is a valid value and fills the slot; the numeric label 9 falls back to the default
    // without costing the slot its other members.
    EXPECT_TRUE(set.extraMics[2]->monitor);
    EXPECT_EQ(set.extraMics[2]->label, QStringLiteral("Microphone"));
    // Gain -1 is clamped to 0, and "no" is not a boolean, so monitor keeps its default of true.
    EXPECT_EQ(set.callsAudio, (LiveCallsAudio{0.0, true}));
    // From four entries only "audio2" is left: "mic1" cannot be muted here, "x" is no preset key
    // and 4 is no text.
    EXPECT_EQ(set.presetMuted, QStringList{"audio2"});
    EXPECT_DOUBLE_EQ(set.mic1Gain, 2.0);
    EXPECT_TRUE(set.extraMicsSent.isEmpty() && set.callsBusSent.isEmpty());

    // Wrong-typed members keep their defaults; a value that is no object resets all.
    set.pcPresetAudioLoad(Json{{"slots", "x"}, {"mics", 3}, {"muted", "audio1"}, {"calls", Json::array()}});
    EXPECT_FALSE(set.presetAudioSlots[0]);
    EXPECT_TRUE(set.presetMuted.isEmpty());
    EXPECT_EQ(set.callsAudio, LiveCallsAudio{});
    set.pcPresetAudioLoad(Json::array());
    EXPECT_DOUBLE_EQ(set.mic1Gain, 1.0);

    // Entry 5 is not an object and leaves its own slot empty without disturbing the video before
    // it.
    set.pcPresetVideoLoad(Json::array({Json{{"type", "video"}, {"path", "/v.mp4"}}, 5, Json{{"type", 3}}}));
    ASSERT_TRUE(set.presetVideos[0]);
    EXPECT_EQ(set.presetVideos[0]->path, QStringLiteral("/v.mp4"));
    EXPECT_FALSE(set.presetVideos[1]);
    // A null value empties the slots, so videos from an earlier load do not stay behind.
    set.pcPresetVideoLoad(Json());
    EXPECT_FALSE(set.presetVideos[0]);
}

TEST(LivePresetSet, RoundTripKeepsTheKeyOrder)
{
    LivePresetSet set;
    // The members are given in another order than the writer's, and the microphone without a gain.
    // The checks below therefore show that the order comes from the writer and that defaults are
    // written out.
    set.pcPresetAudioLoad(Json{{"mic1Gain", 0.5},
                               {"muted", {"calls"}},
                               {"slots", Json::array({nullptr, presetSlot("/b.mp3")})},
                               {"calls", {{"monitor", false}, {"gain", 1.5}}},
                               {"mics", Json::array({Json{{"monitor", true}, {"device", 12}, {"label", "Desk"}}})}});
    const Json written = set.pcPresetAudioJson();
    EXPECT_EQ(presetJsonKeys(written),
              (std::vector<std::string>{"rule", "slots", "mics", "calls", "callsRule", "muted", "mic1Gain"}));
    EXPECT_EQ(presetJsonKeys(written["mics"][0]), (std::vector<std::string>{"device", "label", "gain", "monitor"}));
    EXPECT_EQ(presetJsonKeys(written["calls"]), (std::vector<std::string>{"gain", "monitor"}));
    EXPECT_EQ(presetJsonKeys(written["slots"][1]), (std::vector<std::string>{"id", "path", "name", "volume", "loop"}));
    // An empty slot is written as null, so "/b.mp3" keeps index 1 when it is read again.
    EXPECT_TRUE(written["slots"][0].is_null());

    LivePresetSet again;
    again.pcPresetAudioLoad(written);
    // Comparing the dumped text covers key order and number form as well as the values.
    EXPECT_EQ(again.pcPresetAudioJson().dump(), written.dump());

    set.presetMuted.clear();
    EXPECT_FALSE(set.pcPresetAudioJson().contains("muted")) << "an empty set is left out";

    set.presetVideos[1] = LiveSource(LiveSourceType::video, QStringLiteral("/v.mp4"));
    const Json videos = set.pcPresetVideoJson();
    // One video is set, yet three entries are written, since the position in the list is the slot.
    ASSERT_EQ(videos.size(), 3u);
    EXPECT_TRUE(videos[0].is_null());
    again.pcPresetVideoLoad(videos);
    EXPECT_EQ(again.pcPresetVideoJson().dump(), videos.dump());

    // Through the scene book, the members keep their place and their form.
    SceneBookOwners owners;
    // The first function of each pair takes what was decoded, the second supplies what is encoded.
    // Encoding reads from set and decoding fills again, so the two objects are compared across the
    // whole trip.
    owners.presetAudio = {[&](const Json& v) { again.pcPresetAudioLoad(v); }, [&] { return set.pcPresetAudioJson(); }};
    owners.presetVideo = {[&](const Json& v) { again.pcPresetVideoLoad(v); }, [&] { return set.pcPresetVideoJson(); }};
    const QString text = SceneBook().encode(owners);
    SceneBook::decode(text, owners);
    // Until the decode, again still had "calls" muted from the earlier load while set had its
    // muted list cleared, so equal text shows that the decode replaced it.
    EXPECT_EQ(again.pcPresetAudioJson().dump(), set.pcPresetAudioJson().dump());
    EXPECT_EQ(again.pcPresetVideoJson().dump(), set.pcPresetVideoJson().dump());
}

TEST(LivePresetSet, EngineEntriesAndDetailLines)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("jingle.mp3"));
    // An empty file is enough, because the entries depend on whether the file exists and not on
    // its content.
    QFile(file).open(QIODevice::WriteOnly);
    LivePresetSet set;
    set.pcPresetAudioLoad(Json{{"slots", Json::array({presetSlot(file.toUtf8().constData(), 0.8),
                                                      presetSlot("/gone/bed.mp3")})}});
    LiveScene scene = presetScene("studio");
    // Both slots are referenced, but only audio1 has a file on disk, so one entry is expected.
    scene.audios = {LiveSceneAudio::presetRef(QStringLiteral("audio2")), LiveSceneAudio::presetRef(QStringLiteral("audio1"))};

    const Json entries = set.pcPresetAudioEngine(scene);
    ASSERT_EQ(entries.size(), 1u) << "a missing file is left out: " << entries.dump();
    EXPECT_EQ(entries[0]["id"], "preset-audio-1");
    EXPECT_DOUBLE_EQ(entries[0]["gain"].get<double>(), 0.8);
    set.setMuted(QStringLiteral("audio1"), true);
    EXPECT_DOUBLE_EQ(set.pcPresetAudioEngine(scene)[0]["gain"].get<double>(), 0.0) << "muted plays at 0, not left out";
    EXPECT_EQ(set.pcPresetAudioEngine(presetScene("other")).size(), 0u);
    // Leaving the file out concerns the engine's list only; the user's slot is not cleared.
    ASSERT_TRUE(set.presetAudioSlots[1]) << "the slot of the missing file stays filled";

    // extraMics[0] answers to "mic2", and extraMics[1], still empty, to "mic3".
    set.extraMics[0] = LiveExtraMic{5, QStringLiteral("Desk mic")};
    // The microphone name matters for "mic1", with a general text when it is empty, and the guest
    // count for "calls", where 0 reads "Every guest" and 1 takes the singular.
    struct Detail {
        const char* key;
        int guests;
        const char* micName;
        const char* text;
    } details[] = {
        {"mic1", 0, "", "Main microphone"}, {"mic1", 0, "USB Mic", "USB Mic"}, {"calls", 0, "", "Every guest"},
        {"calls", 1, "", "1 guest"},        {"calls", 3, "", "3 guests"},      {"mic2", 0, "", "Desk mic"},
        {"mic3", 0, "", "Not set yet"},     {"audio1", 0, "", "Jingle"},       {"audio3", 0, "", "Not set yet"},
        {"video1", 0, "", ""},
    };
    for (const Detail& d : details)
        EXPECT_EQ(set.presetDetail(QString::fromLatin1(d.key), QString::fromLatin1(d.micName), d.guests),
                  QString::fromLatin1(d.text))
            << d.key << " " << d.guests;

    // The name is the part behind the last slash or backslash, without its extension. In "trail."
    // nothing follows the dot, so the dot stays.
    struct Name {
        const char* path;
        const char* name;
    } names[] = {{"/v/clip.mp4", "clip"}, {"C:\\v\\intro.mov", "intro"}, {"/v/noext", "noext"}, {"/v/trail.", "trail."}};
    for (const Name& n : names) {
        set.presetVideos[0] = LiveSource(LiveSourceType::video, QString::fromLatin1(n.path));
        EXPECT_EQ(set.pcPresetVideoName(0), QString::fromLatin1(n.name)) << n.path;
    }
    EXPECT_EQ(set.pcPresetVideoName(2), QString());
}
