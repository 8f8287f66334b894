/*
 * Checks how ProjectModel reads a project from JSON and writes it back. Data goes from fixture
 * text or a small hand-built map through parse or fromJson into the model, and then out again
 * through toJson, where it is compared as text or key by key. Two input forms are covered: the one
 * with a "steps" list and the older one with a single template at the top level. Input that can't
 * be read must end in a JsonReadError that names the place, and the sweeps at the end cut, alter
 * and remove parts of the fixtures to show that no other exception gets out.
 */
#include "app/models/project_model.h"
#include "model_test_util.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using modeltest::fixture;
using modeltest::fixtureText;
using modeltest::j;
using modeltest::templateSource;

namespace {

// Gives a project of one step with nothing but its template source. Tests add the keys they need,
// so a result can be traced to the added key and not to fixture content.
Json minimalProject()
{
    Json step = Json::object();
    step["templateSource"] = templateSource();
    Json p = Json::object();
    p["steps"] = Json::array({step});
    return p;
}

// A test name from a fixture file name: the dots become underscores.
std::string fixtureTestName(const ::testing::TestParamInfo<const char*>& info)
{
    // GoogleTest accepts only ASCII letters, digits and underscores in the name of a parameterized
    // test, so "project_steps.json" has to become "project_steps_json".
    std::string n = info.param;
    for (char& c : n)
        if (c == '.')
            c = '_';
    return n;
}

TEST(ProjectFile, CurrentFormRoundTripsByteForByte)
{
    const std::string text = fixtureText("project_steps.json");
    const ProjectModel p = ProjectModel::parse(text);
    // Comparing the dumped text, and not the parsed values, also checks key order, number form (1
    // against 1.0) and which keys are left out. The fixture therefore has to be stored exactly as
    // dump() writes it.
    EXPECT_EQ(p.toJson().dump(), text);
    // And once more through a deep copy.
    EXPECT_EQ(p.copy().toJson().dump(), text);
}

TEST(ProjectFile, CurrentFormReadsEveryNestedRecord)
{
    const ProjectModel p = ProjectModel::parse(fixtureText("project_steps.json"));
    // ASSERT ends the test when the count is wrong. An EXPECT would go on to index a missing
    // element, which is undefined behaviour.
    ASSERT_EQ(p.steps.size(), 2u);
    const StepData& s = p.steps[0];
    EXPECT_EQ(s.templateId, "412");
    ASSERT_EQ(s.inputs().size(), 4u);
    EXPECT_EQ(s.inputs()[0].textItems.size(), 2u);
    EXPECT_EQ(s.inputs()[0].textItems[1].color, 0x80FF0000u);
    ASSERT_EQ(s.inputs()[1].videoFiles.size(), 2u);
    const VideoFileItem& clip = s.inputs()[1].videoFiles[0];
    // Has to hold before the dereference on the next line, as a clip may have no studio data. The
    // same goes for trackingEffect below.
    ASSERT_TRUE(clip.studioData);
    EXPECT_DOUBLE_EQ(clip.studioData->keptDurationSec(), 7);
    ASSERT_TRUE(clip.trackingEffect);
    EXPECT_EQ(clip.trackingEffect->activeWindows.size(), 2u);
    EXPECT_EQ(clip.watermarkPhotoLayout, 3);
    EXPECT_TRUE(s.inputs()[1].audioMuted);
    EXPECT_EQ(s.stickers.size(), 2u);
    EXPECT_EQ(p.lbandItems[1].type, "banner");
    EXPECT_FALSE(p.lbandItems[1].enabled);
    ASSERT_EQ(p.savedParts.size(), 1u);
    EXPECT_EQ(p.savedParts[0].kindLabel(), "Video");
    ASSERT_TRUE(p.exportThumbnail);
    EXPECT_EQ(p.exportThumbnailMs, 250);
    EXPECT_EQ(p.createdAt.toString(Qt::ISODateWithMs), "2024-05-01T10:20:30.123");
}

// The older form keeps templateSource and inputStates at the top level. Reading turns them into
// one step, and writing gives only the steps form, so a file changes form on its first save.
TEST(ProjectFile, OlderSingleTemplateFormIsWrittenInTheStepsForm)
{
    const ProjectModel p = ProjectModel::fromJson(fixture("project_older_form.json"));
    ASSERT_EQ(p.steps.size(), 1u);
    EXPECT_EQ(p.steps[0].templateId, "t-77");
    EXPECT_EQ(p.steps[0].inputs()[0].videoFiles.size(), 1u);
    EXPECT_EQ(p.scrollHeight, 55.0);
    EXPECT_FALSE(p.sizeLocked);
    const Json out = p.toJson();
    EXPECT_FALSE(out.contains("templateSource"));
    EXPECT_FALSE(out.contains("inputStates"));
    EXPECT_EQ(out.dump(), fixtureText("project_older_form.expected.json"));
}

TEST(ProjectFile, OlderFormAppliesOnlyExistingIndexes)
{
    Json p = Json::object();
    // Two boxes make 0 and 1 the valid indexes. In the states below, "7" is past the end and "x"
    // is no number, so both are passed over without an error while "0" still applies.
    p["templateSource"] = templateSource(j(R"([{"type": "video"}, {"type": "video"}])"));
    p["inputStates"] = j(R"({"0": {"audioMuted": true}, "7": {"audioMuted": true}, "x": {"audioMuted": true}})");
    const ProjectModel m = ProjectModel::fromJson(p);
    ASSERT_EQ(m.steps.size(), 1u);
    EXPECT_TRUE(m.steps[0].inputs()[0].audioMuted);
    EXPECT_FALSE(m.steps[0].inputs()[1].audioMuted);
    // There is no templateId key here, so the id comes from the template that the helper builds.
    EXPECT_EQ(m.steps[0].templateId, "tpl");
}

// With no "steps" key the map is read as the older form, so the error names templateSource as the
// missing key and not steps.
TEST(ProjectFile, EmptyMapIsNoProject)
{
    try {
        ProjectModel::fromJson(j("{}"));
        FAIL() << "no error";
    } catch (const JsonReadError& e) {
        EXPECT_NE(std::string(e.what()).find("templateSource"), std::string::npos);
    }
}

TEST(ProjectFile, OnlyAnEmptyStepList)
{
    // Missing dates read as the current time. Going back one second leaves room for rounding
    // between the two clock readings.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const ProjectModel p = ProjectModel::fromJson(j(R"({"steps": []})"));
    EXPECT_TRUE(p.steps.empty());
    EXPECT_EQ(p.id, "");
    EXPECT_EQ(p.name, "");
    EXPECT_GE(p.createdAt, before);
    EXPECT_GE(p.modifiedAt, before);
    EXPECT_EQ(p.scrollHeight, 45.0);
    EXPECT_TRUE(p.sizeLocked);
    // With no step there is no template to take a size from, so the width is 0 and the label is
    // the square ratio. Callers have to expect that 0.
    EXPECT_EQ(p.effectiveWidth(), 0);
    EXPECT_EQ(p.currentRatioLabel(), "1:1");
}

// A colour whose alpha byte is 0 is replaced whole by the default, not just given an alpha:
// 0x00FF0000 reads as 0xFFF50000. An alpha of 1 is already enough to keep the stored value, as
// 0x01FF0000 shows.
TEST(ProjectFile, TickerBackgroundWithoutAlphaTakesTheDefault)
{
    Json p = minimalProject();
    p["scrollBgColor"] = 0x00FF0000;
    EXPECT_EQ(ProjectModel::fromJson(p).scrollBgColor, 0xFFF50000u);
    p["scrollBgColor"] = 0x01FF0000;
    EXPECT_EQ(ProjectModel::fromJson(p).scrollBgColor, 0x01FF0000u);
}

// The styles of a text band are written only when the band has text. With an empty scrollText, the
// bold flag and "rtl" set here are lost on saving and read back as false and "auto"; once the text
// is set, the same values survive the round trip.
TEST(ProjectFile, BandStylesAreOnlyKeptWithTheirText)
{
    ProjectModel p = ProjectModel::fromJson(minimalProject());
    p.scrollBold = true;
    p.scrollDirection = "rtl";
    p.exclusiveOpacity = 0.3;
    Json out = p.toJson();
    EXPECT_FALSE(out.contains("scrollBold"));
    EXPECT_FALSE(out.contains("scrollDirection"));
    ProjectModel back = ProjectModel::fromJson(out);
    EXPECT_FALSE(back.scrollBold);
    EXPECT_EQ(back.scrollDirection, "auto");
    EXPECT_EQ(back.exclusiveOpacity, 1.0);

    p.scrollText = "Headlines";
    back = ProjectModel::fromJson(p.toJson());
    EXPECT_TRUE(back.scrollBold);
    EXPECT_EQ(back.scrollDirection, "rtl");
}

// The default depends on where the project comes from: the constructor turns the flag on, while a
// map without the key reads as off. That is why true has to be written, whereas false can be left
// out and still read back as false.
TEST(ProjectFile, ShrinkLogoFlag)
{
    ProjectModel fresh("p", "n", QDateTime::currentDateTime(), QDateTime::currentDateTime(), {}, 45, true);
    EXPECT_TRUE(fresh.lbandShrinkLogo);
    EXPECT_TRUE(fresh.scrollBold);
    EXPECT_EQ(fresh.toJson()["lbandShrinkLogo"], true);
    EXPECT_TRUE(ProjectModel::fromJson(fresh.toJson()).lbandShrinkLogo);
    fresh.lbandShrinkLogo = false;
    EXPECT_FALSE(fresh.toJson().contains("lbandShrinkLogo"));
    EXPECT_FALSE(ProjectModel::fromJson(fresh.toJson()).lbandShrinkLogo);
}

// An item without a type takes the project's lbandType, and an item with its own type keeps it. A
// project value that isn't known, such as "other", falls back to "lband".
TEST(ProjectFile, UntypedLbandItemsTakeTheProjectsKind)
{
    Json p = minimalProject();
    p["lbandItems"] = j(R"([{"id": "a"}, {"id": "b", "type": "lband"}])");
    p["lbandType"] = "banner";
    ProjectModel m = ProjectModel::fromJson(p);
    EXPECT_EQ(m.lbandItems[0].type, "banner");
    EXPECT_EQ(m.lbandItems[1].type, "lband");
    p["lbandType"] = "other";
    EXPECT_EQ(ProjectModel::fromJson(p).lbandItems[0].type, "lband");
}

// A value that isn't a map, here a plain file name, reads as no thumbnail where other keys would
// fail. Inside a map the usual strictness returns, so "yes" for isImage still throws.
TEST(ProjectFile, ExportThumbnailIsTheOneLenientKey)
{
    Json p = minimalProject();
    p["exportThumbnail"] = "cover.jpg";
    EXPECT_FALSE(ProjectModel::fromJson(p).exportThumbnail);
    p["exportThumbnail"] = j(R"({"filePath": "/c.jpg", "isImage": true})");
    EXPECT_TRUE(ProjectModel::fromJson(p).exportThumbnail);
    p["exportThumbnail"] = j(R"({"isImage": "yes"})");
    EXPECT_THROW(ProjectModel::fromJson(p), JsonReadError);
}

TEST(ProjectFile, DatesAndNumbers)
{
    Json p = minimalProject();
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    // Text that is no date falls back to the current time. A date given as a number is an error
    // instead, as the table of malformed values shows.
    p["createdAt"] = "yesterday";
    p["overrideWidth"] = 1920.7;
    p["reporterScript"] = "";
    const ProjectModel m = ProjectModel::fromJson(p);
    EXPECT_GE(m.createdAt, before);
    // The fraction is cut off, not rounded: 1920.7 gives 1920, and that whole number is what gets
    // written.
    EXPECT_EQ(m.overrideWidth, 1920);
    EXPECT_FALSE(m.toJson().contains("reporterScript"));
    EXPECT_EQ(m.toJson()["overrideWidth"], 1920);
    // Times are kept to the millisecond, so .123456 comes back as .123 and the extra digits are
    // gone after one save.
    p["createdAt"] = "2024-05-01T10:20:30.123456";
    EXPECT_EQ(ProjectModel::fromJson(p).toJson()["createdAt"], "2024-05-01T10:20:30.123");
}

// The switch itself is written even when it is false, but its settings appear only while it is on.
// A type chosen while the switch is off therefore doesn't survive a save.
TEST(ProjectFile, TimestampSettingsOnlyWhileEnabled)
{
    ProjectModel m = ProjectModel::fromJson(minimalProject());
    m.timestampType = "time";
    Json out = m.toJson();
    EXPECT_EQ(out["timestampEnabled"], false);
    EXPECT_FALSE(out.contains("timestampType"));
    m.timestampEnabled = true;
    out = m.toJson();
    EXPECT_EQ(out["timestampType"], "time");
    EXPECT_FALSE(out.contains("timestampCustomText"));
    EXPECT_FALSE(out.contains("timestampCustomEpochMs"));
}

// One bad value for one top-level key. The value is JSON text, so a string needs its own escaped
// quotes, and pathPart is what the error's path has to contain.
struct MalformedCase {
    const char* name;
    const char* key;
    const char* value;
    const char* pathPart;
};
class MalformedProject : public ::testing::TestWithParam<MalformedCase> {};
// Puts the bad value over whatever the minimal project had under that key, so the "steps" rows
// replace its one step as well. The path is searched and not compared whole, which lets a row name
// just the part it cares about.
TEST_P(MalformedProject, FailsWithTheKeyNamed)
{
    Json p = minimalProject();
    p[GetParam().key] = Json::parse(GetParam().value);
    try {
        ProjectModel::fromJson(p);
        FAIL() << "no error";
    } catch (const JsonReadError& e) {
        EXPECT_NE(e.path().find(GetParam().pathPart), std::string::npos) << e.what();
    }
}
// Rows for wrong kinds show that nothing is converted: the text "20" is no number and 1 is no
// flag. The two large values are valid JSON numbers that don't fit their fields: 1e40 for a width,
// and 18446744073709551615, the largest unsigned 64-bit value, for a time in milliseconds.
INSTANTIATE_TEST_SUITE_P(
    Table, MalformedProject,
    ::testing::Values(MalformedCase{"steps_not_list", "steps", "{}", "steps"},
                      MalformedCase{"step_not_map", "steps", "[1]", "steps[0]"},
                      MalformedCase{"step_without_source", "steps", "[{}]", "steps[0].templateSource"},
                      MalformedCase{"text_for_number", "scrollFontSize", "\"20\"", "scrollFontSize"},
                      MalformedCase{"number_for_flag", "sizeLocked", "1", "sizeLocked"},
                      MalformedCase{"number_for_text", "name", "5", "name"},
                      MalformedCase{"lband_not_list", "lbandItems", "{}", "lbandItems"},
                      MalformedCase{"lband_element", "lbandItems", "[\"a\"]", "lbandItems[0]"},
                      MalformedCase{"part_without_studio", "savedParts", "[{\"name\": \"x\"}]", "savedParts[0].studio"},
                      MalformedCase{"frame_studio_not_map", "frameStudioJson", "[]", "frameStudioJson"},
                      MalformedCase{"huge_width", "overrideWidth", "1e40", "overrideWidth"},
                      MalformedCase{"huge_integer", "exportThumbnailMs", "18446744073709551615", "exportThumbnailMs"},
                      MalformedCase{"date_not_text", "createdAt", "20240501", "createdAt"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProjectFile, NestedErrorsNameTheirPath)
{
    Json p = fixture("project_steps.json");
    // A fraction is refused for this key, unlike overrideWidth, which is cut to a whole number.
    p["steps"][0]["inputStates"]["1"]["videoFiles"][0]["durationMs"] = 1.5;
    try {
        ProjectModel::fromJson(p);
        FAIL() << "no error";
    } catch (const JsonReadError& e) {
        // The path puts list positions in brackets and map keys after a dot. Box "1" is a key of
        // the inputStates map, so it appears as ".1" and not as "[1]".
        EXPECT_EQ(e.path(), "steps[0].inputStates.1.videoFiles[0].durationMs");
    }
}

TEST(ProjectFile, TextThatIsNotJsonFails)
{
    // The three texts fail at different points: there is nothing to parse, a number is beyond the
    // range of a double, and a valid document has a list where a map is needed.
    EXPECT_THROW(ProjectModel::parse(""), JsonReadError);
    EXPECT_THROW(ProjectModel::parse("{\"steps\": [1e400]}"), JsonReadError);
    EXPECT_THROW(ProjectModel::parse("[]"), JsonReadError);
    // Nesting deep enough to exhaust the stack is refused, not followed.
    const std::string deep = "{\"steps\": [], \"frameStudioJson\": {\"a\": " + std::string(200000, '[')
        + std::string(200000, ']') + "}}";
    EXPECT_THROW(ProjectModel::parse(deep), JsonReadError);
    // A hundred levels must still be read, so the depth limit has to lie somewhere between this
    // and the 200000 levels above.
    const std::string fine = "{\"steps\": [], \"frameStudioJson\": {\"a\": " + std::string(100, '[')
        + std::string(100, ']') + "}}";
    EXPECT_TRUE(ProjectModel::parse(fine).frameStudioJson);
}

// Every prefix of every fixture is either refused with a JsonReadError or read into a
// project: nothing else escapes and nothing crashes.
class Truncations : public ::testing::TestWithParam<const char*> {};
TEST_P(Truncations, NeverCrash)
{
    const std::string text = fixtureText(GetParam());
    ASSERT_FALSE(text.empty());
    int read = 0;
    // Each prefix is parsed from its start, so the work grows with the square of the length. Texts
    // over 4000 bytes are therefore tried at every third length.
    const std::size_t step = text.size() > 4000 ? 3 : 1;
    // Stops before the full length, since the whole text is valid and would be counted as read.
    for (std::size_t n = 0; n < text.size(); n += step) {
        try {
            ProjectModel::parse(text.substr(0, n));
            ++read;
        } catch (const JsonReadError&) {
        }
    }
    EXPECT_EQ(read, 0); // a cut document never parses as JSON
    // Values cut inside a number keep the document valid: flip digits into huge ones.
    std::string huge = text;
    // The search text is 13 characters long, so the digits land right after the colon and join the
    // old value: 5000 becomes a long run of nines ending in 5000. Moving on by 13 keeps the next
    // search from finding the same key again. Each fixture needs at least one durationMs, or
    // nothing changes and the expected throw doesn't come.
    for (std::size_t pos = 0; (pos = huge.find("\"durationMs\":", pos)) != std::string::npos; pos += 13)
        huge.insert(pos + 13, "9999999999999999999999");
    EXPECT_THROW(ProjectModel::parse(huge), JsonReadError);
}
INSTANTIATE_TEST_SUITE_P(Fixtures, Truncations,
                         ::testing::Values("project_steps.json", "project_older_form.json",
                                           "project_older_form.expected.json"),
                         fixtureTestName);

// Every value anywhere in the fixtures, replaced by a value of each other kind (or a
// huge or negative number), reads either into a project that writes itself again, or
// fails with a JsonReadError.
void mutateEachLeaf(const Json& root, Json& node, const std::function<void()>& check)
{
    // Maps and lists are only walked; replacing happens at the leaves. A leaf is changed in place
    // and put back before the loop moves on, so the containers being iterated keep their size and
    // order.
    if (node.is_object() || node.is_array()) {
        if (node.is_object()) {
            for (auto& [k, v] : node.items())
                mutateEachLeaf(root, v, check);
        } else {
            for (auto& v : node)
                mutateEachLeaf(root, v, check);
        }
        return;
    }
    const Json original = node;
    // Covers null, the basic JSON kinds and numbers at the edges: 1e300 fits no integer type, -1
    // is below zero, and the last one is above the signed 64-bit maximum.
    static const Json replacements[] = {nullptr, "x", "12", 1e300, -1, 2.5, true, Json::array(), Json::object(),
                                        Json(18446744073709551615ull)};
    for (const Json& r : replacements) {
        node = r;
        // The node is part of the document that the callback reads, so the callback sees exactly
        // one changed value at a time.
        check();
    }
    // Without this, changes would pile up and later leaves would be tested in a document that is
    // already broken.
    node = original;
}

class ValueMutations : public ::testing::TestWithParam<const char*> {};
TEST_P(ValueMutations, GiveADefaultOrAClearError)
{
    Json doc = fixture(GetParam());
    int accepted = 0;
    int refused = 0;
    // The lambda holds doc by reference, which is how it sees each change. An accepted project
    // must also be written and measured, because a bad value may do harm only after reading. An
    // exception of another type leaves the lambda and fails the test.
    mutateEachLeaf(doc, doc, [&] {
        try {
            const ProjectModel p = ProjectModel::fromJson(doc);
            (void)p.toJson().dump();
            (void)p.effectiveWidth();
            ++accepted;
        } catch (const JsonReadError& e) {
            EXPECT_NE(std::string(e.what()), "");
            ++refused;
        }
    });
    // Both counts must be above zero, or the sweep would also pass with a reader that accepts
    // everything or one that refuses everything.
    EXPECT_GT(accepted, 0);
    EXPECT_GT(refused, 0);
}
INSTANTIATE_TEST_SUITE_P(Fixtures, ValueMutations,
                         ::testing::Values("project_steps.json", "project_older_form.json"),
                         fixtureTestName);

// Removing any one key of the project map, or setting it to null, either reads with
// that key's default or fails with a JsonReadError.
TEST(ProjectFile, EachTopLevelKeyMissingOrNull)
{
    const Json full = fixture("project_steps.json");
    for (const auto& [key, value] : full.items()) {
        // Both variants start from a fresh copy, so one key is affected at a time and the map
        // being iterated stays unchanged.
        Json without = full;
        without.erase(key);
        Json nulled = full;
        nulled[key] = nullptr;
        for (const Json* doc : {&without, &nulled}) {
            try {
                const ProjectModel p = ProjectModel::fromJson(*doc);
                (void)p.toJson();
            } catch (const JsonReadError&) {
                EXPECT_EQ(key, "steps") << "only the step list is required";
            }
        }
    }
}

} // namespace
