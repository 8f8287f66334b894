// The scene book: its members in order, owners of the members other desks keep, what a
// damaged book keeps, and the desk's selection questions over the scene lists.

#include "app/models/live/scene_book.h"
#include "app/models/live/studio_selection.h"
#include "app/screens/live_studio/base/live_studio_state.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Each id also gives the scene's name, so "a" becomes "Scene a". The active index is stored as
// passed, with no check against the number of ids.
LiveScenes sceneList(std::initializer_list<const char*> ids, int active = 0)
{
    LiveScenes list;
    for (const char* id : ids)
        list.scenes.emplace_back(QString::fromLatin1(id), QStringLiteral("Scene %1").arg(QLatin1String(id)));
    list.active = active;
    return list;
}

// Lists only the top-level keys, in the order the parsed document yields them. The order expected
// below is not alphabetical, so this works only while Json keeps members in the order they were
// read; a type that sorts its keys would fail the comparison.
std::vector<std::string> keysOf(const QString& text)
{
    std::vector<std::string> keys;
    const Json doc = Json::parse(text.toStdString());
    for (auto it = doc.begin(); it != doc.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

} // namespace

// Fills the book with one value of each kind, encodes it, decodes the text and encodes again. No
// owners are passed, so every member travels as plain data held by the book itself.
TEST(SceneBook, RoundTripKeepsEveryMemberInOrderAndMembersOfLaterVersions)
{
    SceneBook book;
    book.landscape = sceneList({"a", "b"}, 1);
    book.portrait = sceneList({"p"});
    book.bulletins = Json::parse(R"({"items":[{"id":"b1","title":"Flood"}]})");
    book.election = Json::parse(R"({"open":true,"states":[]})");
    book.presetAudio = Json::parse(R"({"audio1":{"path":"/m/a.mp3","gain":0.5}})");
    book.presetVideo = Json::parse(R"([null,{"path":"/v/1.mp4"},null])");
    // A key the book has no field for goes into later. It has to come out after the named members
    // and be picked up again on reading.
    book.later["guests2"] = Json::parse(R"({"x":[1,2.5,"three"]})");

    const QString text = book.encode();
    // "v" and "variables" are expected although the test sets neither, so the writer has to supply
    // them itself.
    EXPECT_EQ(keysOf(text), (std::vector<std::string>{"v", "landscape", "portrait", "variables", "bulletins",
                                                      "election", "presetAudio", "presetVideo", "guests2"}));
    const SceneBook::Decoded read = SceneBook::decode(text);
    EXPECT_FALSE(read.damaged) << read.problems.join("; ").toStdString();
    EXPECT_EQ(read.book.landscape.scenes.size(), 2u);
    EXPECT_EQ(read.book.landscape.active, 1);
    EXPECT_EQ(read.book.portrait.scenes.front().id, QStringLiteral("p"));
    // Comparing the whole text covers what the single checks above leave out: the nulls around the
    // one preset video, fractions such as 0.5 and 2.5, and the position of guests2.
    EXPECT_EQ(read.book.encode(), text);
}

// Owners are callbacks that take over single members. This follows one stored text through load
// and migrate while decoding, then through save while encoding.
TEST(SceneBook, OwnersReadAndWriteTheirMembers)
{
    // The starting value is a string, which can never equal the object expected later, so a load
    // that is never called fails the comparison.
    Json heardAudio = "not called";
    int migrations = 0;
    SceneBookOwners owners;
    owners.presetAudio.load = [&](const Json& v) { heardAudio = v; };
    // Saves something different from what was loaded, so the written text shows whether it came
    // from the owner or from the value read earlier.
    owners.presetAudio.save = [] { return Json::parse(R"({"audio1":null})"); };
    // Election gets a load but no save. Encoding therefore has no value from an owner and must
    // fall back to the one kept from the stored text.
    owners.election.load = [](const Json&) {};
    // Receives the stored audio presets and both scene lists by reference. The rename made here
    // must be visible in the decoded book, so the migration has to work on the lists that are
    // returned, not on copies.
    owners.migrate = [&](const Json& presetAudio, LiveScenes& landscape, LiveScenes&) {
        ++migrations;
        EXPECT_TRUE(presetAudio.is_object());
        landscape.scenes.front().name = QStringLiteral("migrated");
    };
    const QString stored = R"({"v":2,"landscape":{"scenes":[{"id":"a","name":"A"}],"active":0},
        "presetAudio":{"audio1":{"path":"/x.mp3"}},"election":{"open":false}})";
    const SceneBook::Decoded read = SceneBook::decode(stored, owners);
    EXPECT_FALSE(read.damaged);
    EXPECT_EQ(heardAudio, Json::parse(R"({"audio1":{"path":"/x.mp3"}})"));
    // The callback must run exactly once per decode; a migration that moves data could apply its
    // change twice otherwise.
    EXPECT_EQ(migrations, 1);
    EXPECT_EQ(read.book.landscape.scenes.front().name, QStringLiteral("migrated"));
    // An owner's value is what is stored; a member without an owner goes back as read.
    const Json written = Json::parse(read.book.encode(owners).toStdString());
    EXPECT_EQ(written["presetAudio"], Json::parse(R"({"audio1":null})"));
    EXPECT_EQ(written["election"], Json::parse(R"({"open":false})"));
}

// Every row is decoded without owners. A part that cannot be read is reported and left out, while
// the parts beside it are still expected to load.
TEST(SceneBook, ADamagedBookSaysWhyAndKeepsWhatReads)
{
    struct Case {
        const char* name;
        QString text;
        bool damaged;
        std::size_t landscapeScenes;
    };
    // In the last row scene "b" has a number for its name, so only "a" remains and the count is 1.
    // The check after the loop picks row 3 by its position, so rows added before it would shift
    // that index.
    const Case cases[] = {
        {"empty text is a new book", QString(), false, 0},
        {"a list", QStringLiteral("[]"), true, 0},
        {"cut short", QStringLiteral("{"), true, 0},
        {"landscape not a list", QStringLiteral(R"({"landscape":{"scenes":5},"portrait":{"scenes":[{"id":"p"}]}})"), true, 0},
        {"variables items not a list", QStringLiteral(R"({"landscape":{"scenes":[{"id":"a"}]},"variables":{"items":3}})"), true, 1},
        {"one bad scene", QStringLiteral(R"({"landscape":{"scenes":[{"id":"a"},{"id":"b","name":7}]}})"), true, 1},
    };
    for (const Case& c : cases) {
        const SceneBook::Decoded read = SceneBook::decode(c.text);
        EXPECT_EQ(read.damaged, c.damaged) << c.name;
        // The flag and the problem list must agree in both directions: a damaged book names at
        // least one reason, and an undamaged one names none.
        EXPECT_EQ(read.damaged, !read.problems.isEmpty()) << c.name;
        EXPECT_EQ(read.book.landscape.scenes.size(), c.landscapeScenes) << c.name;
        EXPECT_FALSE(read.book.variables.items.empty()) << c.name << ": the system variables are there";
    }
    // The portrait list reads although the landscape list beside it does not.
    EXPECT_EQ(SceneBook::decode(cases[3].text).book.portrait.scenes.size(), 1u);
}

// An exception from a load callback must end up as an entry in the problem list and not escape
// from decode.
TEST(SceneBook, AnOwnerThatCannotReadItsMemberMarksTheBookDamaged)
{
    bool bulletinsHeard = false;
    SceneBookOwners owners;
    owners.election.load = [](const Json&) { throw std::runtime_error("states: expected a list"); };
    // The text has no bulletins member, yet this callback is expected to run. An owner therefore
    // hears about an absent member too, and the election failure must not stop that.
    owners.bulletins.load = [&](const Json&) { bulletinsHeard = true; };
    const SceneBook::Decoded read =
        SceneBook::decode(QStringLiteral(R"({"landscape":{"scenes":[{"id":"a"}]},"election":{"states":1}})"), owners);
    EXPECT_TRUE(read.damaged);
    // Asserted rather than expected, because front() on an empty list is undefined.
    ASSERT_EQ(read.problems.size(), 1);
    // The prefix names the member that failed; the wording after it is left open.
    EXPECT_TRUE(read.problems.front().startsWith(QStringLiteral("election: ")));
    EXPECT_TRUE(bulletinsHeard);
    EXPECT_EQ(read.book.landscape.scenes.size(), 1u);
}

// Without studio mode the stage is the active index as given, even -1, and counts as live. With
// studio mode the stage is the edited scene, live only when that is also the program scene. The
// edit index is clamped to the list: 9 in a list of 3 becomes 2, -3 becomes 0, and an empty list
// gives 0. Locking needs studio mode, on air, and an edited program scene that exists.
TEST(StudioSelection, EveryGetterOverModesIndexesAndLengths)
{
    // studio, onAir, edit, active, length → edit, stage, editingProgram, stageLive, locked, stageValid
    struct Row {
        bool studio, onAir;
        int editIndex, active, length;
        int edit, stage;
        bool editingProgram, stageLive, locked, stageValid;
    };
    const Row rows[] = {
        {false, false, -3, 0, 3, 0, 0, true, true, false, true},
        {false, false, 2, 0, 3, 2, 0, false, true, false, true},
        {false, true, 9, 2, 3, 2, 2, true, true, false, true},
        {false, false, 0, -1, 3, 0, -1, false, true, false, false},
        {true, false, 2, 0, 3, 2, 2, false, false, false, true},
        {true, true, 2, 2, 3, 2, 2, true, true, true, true},
        {true, true, 9, 2, 3, 2, 2, true, true, true, true},
        {true, true, 0, 2, 3, 0, 0, false, false, false, true},
        {true, true, -3, 0, 3, 0, 0, true, true, true, true},
        {true, true, 0, -1, 3, 0, 0, false, false, false, true},
        {true, true, 2, 0, 0, 0, 0, true, true, false, false},
        {true, false, 9, 0, 1, 0, 0, true, true, false, true},
        {false, true, 0, 0, 0, 0, 0, true, true, false, false},
        // An active index past a one-scene list: nothing on program, nothing locked.
        {false, false, 0, 2, 1, 0, 2, false, true, false, false},
        {true, true, 9, 2, 1, 0, 0, false, false, false, true},
        {true, true, -3, -1, 1, 0, 0, false, false, false, true},
        {true, true, 0, 0, 1, 0, 0, true, true, true, true},
    };
    for (const Row& r : rows) {
        const StudioSelection s = StudioSelection::of({r.studio, r.onAir, r.editIndex, r.active, r.length});
        const std::string at = "studio " + std::to_string(r.studio) + " onAir " + std::to_string(r.onAir) + " edit " +
                               std::to_string(r.editIndex) + " active " + std::to_string(r.active) + " length " +
                               std::to_string(r.length);
        EXPECT_EQ(s.edit, r.edit) << at;
        EXPECT_GE(s.edit, 0) << at;
        EXPECT_EQ(s.stageIdx, r.stage) << at;
        EXPECT_EQ(s.editingProgram, r.editingProgram) << at;
        EXPECT_EQ(s.stageLive, r.stageLive) << at;
        EXPECT_EQ(s.editLocked, r.locked) << at;
        EXPECT_EQ(s.stageValid, r.stageValid) << at;
    }
}

// A known id other than the program scene wins. Otherwise the target is the scene after the active
// one, wrapping round: active 2 of 3 gives 0, and active -1 gives 0 as well. With no scene, or
// only the program scene, there is no target.
TEST(StudioSelection, TargetOfATake)
{
    const std::vector<QString> three = {"a", "b", "c"};
    struct Row {
        std::vector<QString> ids;
        int active;
        std::optional<QString> id;
        std::optional<int> target;
    };
    const Row rows[] = {
        {{}, 0, std::nullopt, std::nullopt},
        {{"a"}, 0, QString("a"), std::nullopt},
        {three, 0, QString("c"), 2},
        {three, 2, QString("c"), 0},      // the program scene itself: the next one
        {three, 1, std::nullopt, 2},
        {three, 1, QString("gone"), 2},
        {three, -1, std::nullopt, 0},
    };
    for (const Row& r : rows)
        EXPECT_EQ(StudioSelection::targetIndex(r.ids, r.active, r.id), r.target) << r.ids.size() << " " << r.active;
}

TEST(LiveStudioState, OutputSizeGatesAndShownLayers)
{
    LiveStudioState state;
    struct Size {
        StudioOrientation orientation;
        int quality, w, h;
    };
    // Quality is the short side and the long side is 16/9 of it: 720 gives 1280 and 1080 gives
    // 1920. Orientation only decides which side is the width.
    for (const Size& s : {Size{StudioOrientation::landscape, 720, 1280, 720}, Size{StudioOrientation::landscape, 1080, 1920, 1080},
                          Size{StudioOrientation::portrait, 720, 720, 1280}, Size{StudioOrientation::portrait, 1080, 1080, 1920}}) {
        state.orientation = s.orientation;
        state.outputQuality = s.quality;
        EXPECT_EQ(state.outW(), s.w) << s.quality;
        EXPECT_EQ(state.outH(), s.h) << s.quality;
    }

    // The loop leaves the state in portrait, so it is set back before the landscape list is used.
    state.orientation = StudioOrientation::landscape;
    // No program scene: gates open (never the overlay), layers follow their own switch.
    EXPECT_TRUE(state.presetGateFor("logo"));
    EXPECT_FALSE(state.presetGateFor("overlay"));
    EXPECT_TRUE(state.layerShown("logo", true));
    EXPECT_FALSE(state.layerShown("logo", false));

    // Active index 1 makes "b" the program scene; the settings given to scene 0 below must have no
    // effect.
    state.book.landscape = sceneList({"a", "b"}, 1);
    state.book.landscape.scenes[1].presetOff = {"clock"};
    state.book.landscape.scenes[1].hiddenLayers = {"scroll0"};
    state.book.landscape.scenes[0].presetOff = {"logo"};
    EXPECT_FALSE(state.presetGateFor("clock"));
    EXPECT_TRUE(state.presetGateFor("logo"));   // only the program scene counts
    EXPECT_FALSE(state.presetGateFor("overlay"));
    // The program scene's hidden list overrides the layer's own switch, which is on here.
    EXPECT_FALSE(state.layerShown("scroll0", true));
    EXPECT_TRUE(state.layerShown("scroll1", true));
    // The portrait list is another list.
    state.orientation = StudioOrientation::portrait;
    EXPECT_TRUE(state.presetGateFor("clock"));
    // The portrait list was never filled, so there is no active scene and the clock gate is open
    // again.
    EXPECT_EQ(state.activeScene(), nullptr);
}
