// Scene audio entries and scene hotkeys.

#include "app/models/live/live_hotkey.h"
#include "app/models/live/live_hotkeys_config.h"
#include "app/models/live/live_scene_audio.h"

#include <QKeyEvent>
#include <QSet>

#include <vector>

#include <gtest/gtest.h>

namespace {

// The event is built right in the return statement, so no copy of it is needed. The text is
// optional because matching is checked here by key code and modifiers.
QKeyEvent keyDown(int key, Qt::KeyboardModifiers mods, const QString& text = QString())
{
    return QKeyEvent(QEvent::KeyPress, key, mods, text);
}

} // namespace

TEST(LiveSceneAudioJson, GoldenAndSparseForms)
{
    // Every field is set, with muted and monitor away from their defaults, so that the optional
    // keys show up in the golden text too.
    LiveSceneAudio a;
    a.id = QStringLiteral("pa-mic2-17");
    a.path = QStringLiteral("/m/a.wav");
    a.name = QStringLiteral("Bed");
    a.volume = 0.5;
    a.loop = false;
    a.preset = QStringLiteral("mic2");
    a.muted = true;
    a.monitor = false;
    const std::string golden =
        R"({"id":"pa-mic2-17","path":"/m/a.wav","name":"Bed","volume":0.5,"loop":false,"preset":"mic2",)"
        R"("muted":true,"monitor":false})";
    EXPECT_EQ(a.toJson().dump(), golden);
    EXPECT_EQ(LiveSceneAudio::fromJson(Json::parse(golden)).toJson().dump(), golden);

    // An entry with just an id still writes path, name, volume and loop, even when empty or
    // default. Preset, muted and monitor stay out until they carry something other than the
    // default.
    LiveSceneAudio plain;
    plain.id = QStringLiteral("1");
    EXPECT_EQ(plain.toJson().dump(), R"({"id":"1","path":"","name":"","volume":1.0,"loop":true})");

    // An empty map is readable: the reader makes up an id and takes the defaults. With neither a
    // path nor a preset the entry is still not valid.
    const LiveSceneAudio read = LiveSceneAudio::fromJson(Json::object());
    EXPECT_FALSE(read.id.isEmpty());
    // toLongLong gives 0 for text that is no number, so a result above 0 shows that the generated
    // id is numeric.
    EXPECT_GT(read.id.toLongLong(), 0);
    EXPECT_EQ(read.volume, 1.0);
    EXPECT_TRUE(read.loop);
    EXPECT_TRUE(read.monitor);
    EXPECT_FALSE(read.isValid());
}

TEST(LiveSceneAudioJson, ReaderRules)
{
    struct Case {
        const char* json;
        double volume;
        std::optional<QString> preset;
        bool valid;
        bool muted;
        bool monitor;
    };
    // Volume is clamped to 0..1, so 1.7 gives 1.0 and -0.2 gives 0.0. "mic9" is no known preset
    // and is dropped, which leaves that entry without a source and so invalid, while "calls" is
    // valid without a path. A muted of 1 and a monitor of 0 are not booleans, so both keep their
    // defaults.
    const Case cases[] = {
        {R"({"path":"a.wav","volume":1.7})", 1.0, std::nullopt, true, false, true},
        {R"({"path":"a.wav","volume":-0.2})", 0.0, std::nullopt, true, false, true},
        {R"({"preset":"mic9"})", 1.0, std::nullopt, false, false, true},
        {R"({"preset":"calls","muted":true,"monitor":false})", 1.0, QStringLiteral("calls"), true, true, false},
        {R"({"path":"a.wav","muted":1,"monitor":0})", 1.0, std::nullopt, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const LiveSceneAudio a = LiveSceneAudio::fromJson(Json::parse(c.json));
        EXPECT_EQ(a.volume, c.volume);
        EXPECT_EQ(a.preset, c.preset);
        EXPECT_EQ(a.isValid(), c.valid);
        EXPECT_EQ(a.muted, c.muted);
        EXPECT_EQ(a.monitor, c.monitor);
    }

    // These keys are strict where muted and monitor are lenient: a value of the wrong type throws.
    // An unknown preset name is merely dropped, but a preset that is not text lands here.
    const std::pair<const char*, const char*> wrong[] = {
        {R"({"preset":5})", "preset"}, {R"({"id":5})", "id"}, {R"({"volume":"1"})", "volume"}, {R"({"loop":"no"})", "loop"}};
    for (const auto& [json, key] : wrong) {
        // The exception is caught by hand because its path has to be compared with the key.
        // ADD_FAILURE covers the case where nothing is thrown, which would otherwise pass
        // unnoticed.
        try {
            LiveSceneAudio::fromJson(Json::parse(json));
            ADD_FAILURE() << json << " was read";
        } catch (const JsonReadError& e) {
            EXPECT_EQ(e.path(), key);
        }
    }
}

TEST(LiveSceneAudioOps, PresetReferencesIdsAndTheEngineEntry)
{
    // Preset keys are matched exactly, including case, and the numbered ones are bounded: audio3
    // is a key, audio4 is not.
    EXPECT_TRUE(LiveSceneAudio::isPresetKey(QStringLiteral("audio3")));
    EXPECT_FALSE(LiveSceneAudio::isPresetKey(QStringLiteral("audio4")));
    EXPECT_FALSE(LiveSceneAudio::isPresetKey(QStringLiteral("Mic1")));

    const LiveSceneAudio calls = LiveSceneAudio::presetRef(QStringLiteral("calls"));
    EXPECT_TRUE(calls.id.startsWith(QStringLiteral("pa-calls-")));
    EXPECT_TRUE(calls.isValid());
    EXPECT_TRUE(calls.path.isEmpty());
    // A copy of a preset reference keeps the "pa-calls-" prefix and changes the rest of the id.
    // Putting the old id back afterwards proves that no other field was touched.
    const LiveSceneAudio again = calls.copyWithNewId();
    EXPECT_TRUE(again.id.startsWith(QStringLiteral("pa-calls-")));
    EXPECT_NE(again.id, calls.id);
    LiveSceneAudio sameButId = again;
    sameButId.id = calls.id;
    EXPECT_EQ(sameButId, calls);

    LiveSceneAudio file;
    file.id = QStringLiteral("9");
    file.path = QStringLiteral("a.wav");
    file.volume = 0.8;
    file.muted = true;
    // Muting is sent as a gain of 0.0 in place of the volume 0.8. The engine form has no name,
    // preset or muted key, and it writes monitor even at its default, unlike toJson.
    EXPECT_EQ(file.toEngine().dump(), R"({"id":"9","path":"a.wav","gain":0.0,"loop":true,"monitor":true})");
    file.muted = false;
    // Muting left the volume alone, so clearing the flag brings 0.8 back.
    EXPECT_EQ(file.toEngine()["gain"], 0.8);
    // Text turned into a number and back stays the same only if it is a plain number, so a file
    // entry's new id has no prefix.
    const QString fileCopyId = file.copyWithNewId().id;
    EXPECT_EQ(fileCopyId, QString::number(fileCopyId.toLongLong()));
}

TEST(LiveHotkeyEvents, KeyPressesFormAndMatchHotkeys)
{
    // A modifier pressed on its own forms no hotkey.
    for (int key : {Qt::Key_Control, Qt::Key_Alt, Qt::Key_AltGr, Qt::Key_Shift, Qt::Key_Meta, Qt::Key_Super_L,
                    Qt::Key_Super_R, Qt::Key_CapsLock, Qt::Key_NumLock})
        EXPECT_FALSE(LiveHotkey::fromEvent(keyDown(key, Qt::ShiftModifier))) << key;
    // A function key needs no modifier to form a hotkey.
    EXPECT_TRUE(LiveHotkey::fromEvent(keyDown(Qt::Key_F1, Qt::NoModifier)));

    // The event carries the text "a", yet the label ends in a capital A.
    const auto ctrlShiftA =
        LiveHotkey::fromEvent(keyDown(Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("a")));
    ASSERT_TRUE(ctrlShiftA);
    EXPECT_EQ(ctrlShiftA->k(), Qt::Key_A);
    EXPECT_TRUE(ctrlShiftA->c());
    EXPECT_FALSE(ctrlShiftA->a());
    EXPECT_TRUE(ctrlShiftA->s());
    EXPECT_EQ(ctrlShiftA->label(), QStringLiteral("Ctrl + Shift + A"));

    // Meta is not looked at; a hotkey without Ctrl does not fire while Ctrl is held.
    const LiveHotkey f5(Qt::Key_F5);
    EXPECT_TRUE(f5.matches(keyDown(Qt::Key_F5, Qt::NoModifier)));
    EXPECT_TRUE(f5.matches(keyDown(Qt::Key_F5, Qt::MetaModifier)));
    EXPECT_FALSE(f5.matches(keyDown(Qt::Key_F5, Qt::ControlModifier)));
    EXPECT_FALSE(f5.matches(keyDown(Qt::Key_F6, Qt::NoModifier)));
    // Ctrl, Alt and Shift must agree in both directions: the same pair matches, and an extra Alt
    // on the next line stops it.
    EXPECT_TRUE(ctrlShiftA->matches(keyDown(Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier)));
    EXPECT_FALSE(ctrlShiftA->matches(keyDown(Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier)));
}

TEST(LiveHotkeyLabels, LabelsAndJson)
{
    // Code 0 and codes that stand for no nameable key get the plain label "Key"; 0x00200000 lies
    // beyond the last Unicode code point, 0x10FFFF. Code 0xE9 is shown as its capital, U+00C9,
    // which is C3 89 in UTF-8.
    const std::pair<LiveHotkey, const char*> labels[] = {
        {LiveHotkey(Qt::Key_A), "A"},
        {LiveHotkey(Qt::Key_F5, true, false, true), "Ctrl + Shift + F5"},
        {LiveHotkey(Qt::Key_Space, false, true), "Alt + Space"},
        {LiveHotkey(Qt::Key_1, true, true, true), "Ctrl + Alt + Shift + 1"},
        {LiveHotkey(0), "Key"},
        {LiveHotkey(0x01234567), "Key"},
        {LiveHotkey(0x00200000), "Key"},
        {LiveHotkey(0xE9), "\xC3\x89"},
        {LiveHotkey(Qt::Key_Return, true), "Ctrl + Return"},
    };
    for (const auto& [hotkey, label] : labels)
        EXPECT_EQ(hotkey.label(), QString::fromUtf8(label));

    const LiveHotkey h(Qt::Key_F5, true, false, true);
    // 16777268 is the value of Qt::Key_F5. Alt is off and therefore has no "a" key; false
    // modifiers are not written.
    EXPECT_EQ(h.toJson().dump(), R"({"k":16777268,"c":true,"s":true})");
    EXPECT_EQ(LiveHotkey(Qt::Key_B).toJson().dump(), R"({"k":66})");
    EXPECT_EQ(LiveHotkey::fromJson(h.toJson()), h);
    // 66.9 is cut to 66, which is Qt::Key_B. The "c" of 1 is not true, so Ctrl stays off, while
    // "a" is a real true and sets Alt.
    EXPECT_EQ(LiveHotkey::fromJson(Json::parse(R"({"k":66.9,"c":1,"a":true})")), LiveHotkey(Qt::Key_B, false, true));
    EXPECT_FALSE(LiveHotkey::fromJson(Json::parse(R"({"k":"66"})")));
    EXPECT_FALSE(LiveHotkey::fromJson(Json::parse(R"([66])")));
    EXPECT_FALSE(LiveHotkey::fromJson(Json()));

    // The first two are equal and must hash alike to merge; the third lacks Shift, which leaves
    // two members.
    QSet<LiveHotkey> set{h, LiveHotkey(Qt::Key_F5, true, false, true), LiveHotkey(Qt::Key_F5, true)};
    EXPECT_EQ(set.size(), 2);
    EXPECT_NE(h, LiveHotkey(Qt::Key_F5, true));
}

TEST(LiveHotkeysConfigText, DecodeReadsOnlyWhatIsAHotkeyAndOnlyTrueSwitchesOn)
{
    struct Case {
        const char* text;
        bool on;
        std::vector<LiveHotkeyAction> actions;
    };
    // Damage stays local. A switch of "true" or 1 leaves hotkeys off, yet the keys beside it are
    // still read. An unknown action such as zoomIn, or a code given as text such as "F4", loses
    // just that entry. The last row stores the actions in reverse and expects them back in their
    // fixed order.
    const Case cases[] = {
        {"", false, {}},
        {"   ", false, {}},
        {"{", false, {}},
        {"[1,2]", false, {}},
        {R"({"on":"true","keys":{"micToggle":{"k":77}}})", false, {LiveHotkeyAction::micToggle}},
        {R"({"on":1})", false, {}},
        {R"({"on":true,"keys":{"zoomIn":{"k":70},"nextScene":{"k":16777264}}})", true, {LiveHotkeyAction::nextScene}},
        {R"({"on":true,"keys":{"prevScene":{"k":"F4"},"cameraToggle":{"k":67,"s":true}}})", true,
         {LiveHotkeyAction::cameraToggle}},
        {R"({"on":true,"keys":[{"k":1}]})", true, {}},
        {R"({"on":true,"keys":{"cameraToggle":{"k":67},"micToggle":{"k":77,"c":true},"prevScene":{"k":16777265},)"
         R"("nextScene":{"k":16777264}}})",
         true,
         {LiveHotkeyAction::nextScene, LiveHotkeyAction::prevScene, LiveHotkeyAction::micToggle,
          LiveHotkeyAction::cameraToggle}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const LiveHotkeysConfig config = LiveHotkeysConfig::decode(QString::fromUtf8(c.text));
        EXPECT_EQ(config.enabled, c.on);
        std::vector<LiveHotkeyAction> got;
        // The map is walked in its own order, so comparing the lists checks the order of the
        // actions as well as which were read.
        for (const auto& [action, key] : config.keys)
            got.push_back(action);
        EXPECT_EQ(got, c.actions);
    }
    // The "on" key is absent here, and the keys are read all the same.
    const LiveHotkeysConfig shifted = LiveHotkeysConfig::decode(QStringLiteral(R"({"keys":{"cameraToggle":{"k":67,"s":true}}})"));
    EXPECT_EQ(shifted.keys.at(LiveHotkeyAction::cameraToggle), LiveHotkey(Qt::Key_C, false, false, true));
}

TEST(LiveHotkeysConfigText, EncodeWritesTheActionsInTheirOrderAndReadsBack)
{
    LiveHotkeysConfig config;
    EXPECT_EQ(config.encode(), QStringLiteral(R"({"on":false,"keys":{}})"));
    config.enabled = true;
    // The actions are added last to first, so the encoded text shows that insertion order does not
    // matter. prevScene gets no hotkey and is missing from the text.
    config.keys.emplace(LiveHotkeyAction::cameraToggle, LiveHotkey(Qt::Key_C));
    config.keys.emplace(LiveHotkeyAction::micToggle, LiveHotkey(Qt::Key_M, true));
    config.keys.emplace(LiveHotkeyAction::nextScene, LiveHotkey(Qt::Key_F3));
    EXPECT_EQ(config.encode(),
              QStringLiteral(R"({"on":true,"keys":{"nextScene":{"k":16777266},"micToggle":{"k":77,"c":true},)"
                             R"("cameraToggle":{"k":67}}})"));
    EXPECT_EQ(LiveHotkeysConfig::decode(config.encode()), config);

    const QKeyEvent ctrlM = keyDown(Qt::Key_M, Qt::ControlModifier);
    const QKeyEvent plainM = keyDown(Qt::Key_M, Qt::NoModifier);
    // The key M is bound together with Ctrl, so a plain M finds no action.
    EXPECT_EQ(config.actionFor(ctrlM), LiveHotkeyAction::micToggle);
    EXPECT_EQ(config.actionFor(plainM), std::nullopt);
    EXPECT_EQ(liveHotkeyAction::label(LiveHotkeyAction::micToggle), QStringLiteral("Mic on / off"));
    EXPECT_EQ(liveHotkeyAction::fromName("prevScene"), LiveHotkeyAction::prevScene);
}
