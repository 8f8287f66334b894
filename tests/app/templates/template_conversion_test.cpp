// Server records to project source maps: golden files of every record shape the backend
// sends, the fallbacks between record and body, malformed records (one warning each, no
// exception), blank sources for the four sizes, and the recent-subcategory file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

#include "app/config/env.h"
#include "app/models/project_type_config.h"
#include "app/models/template_model.h"
#include "app/utils/app_dirs.h"
#include "app/services/template_converter.h"
#include "support/isolated_home.h"
#include "support/test_paths.h"

using Json = nlohmann::ordered_json;

namespace {

std::string readText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::filesystem::path fixture(const std::string& name)
{
    return testsupport::sourceDir() / "tests" / "fixtures" / "templates" / name;
}

Json record(const std::string& name)
{
    return Json::parse(readText(fixture(name + ".json")));
}

class Conversion : public ::testing::Test {
protected:
    void SetUp() override { Env::setOverrides(QStringLiteral("https://backend.test"), std::nullopt); }
    void TearDown() override { Env::clearOverrides(); }

    // Converts a small record whose body is `body`.
    static Json json(const Json& body, std::vector<std::string>* warnings = nullptr)
    {
        return TemplateConverter::convert(Json{{"id", 9}, {"name", "R"}, {"template_json", body}}, warnings)["json"];
    }

    testsupport::IsolatedHome home;
};

} // namespace

TEST_F(Conversion, GoldenRecordsGiveTheStoredSourceMaps)
{
    for (const char* name : {"body_as_text", "body_as_map", "generated_by_editor", "older_wire_form", "agency_frame",
                             "still_gfx", "wipe", "string_box"}) {
        SCOPED_TRACE(name);
        const Json expected = Json::parse(readText(fixture(std::string(name) + ".expected.json")));
        const Json source = TemplateConverter::convert(record(name));
        EXPECT_EQ(source.dump(), expected.dump());
    }
    // The body as text and as a map are one template.
    EXPECT_EQ(TemplateConverter::convert(record("body_as_text")), TemplateConverter::convert(record("body_as_map")));
}

TEST_F(Conversion, MalformedRecordsGiveTheTabledResultWithOneWarningEach)
{
    struct Row {
        const char* fixture;
        const char* warningPath; // key path the single warning names
        std::size_t inputs;
        const char* width;
        const char* height;
    };
    const Row rows[] = {
        {"bad_body_text", "template 1: template_json:", 0, "1280", "720"},
        {"body_is_list", "template 2: template_json:", 0, "1280", "720"},
        {"inputs_is_map", "template 3: template_json.inputs:", 0, "1280", "720"},
        {"string_box", "template 4: template_json.inputs[1]:", 2, "1280", "720"},
        {"wipeinfo_number", "template 5: template_json.wipeinfo:", 0, "1280", "720"},
        {"canvas_list", "template 6: template_json.canvas:", 0, "640", "360"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fixture);
        const Json input = record(row.fixture);
        const Json before = input;
        std::vector<std::string> warnings;
        Json source;
        ASSERT_NO_THROW(source = TemplateConverter::convert(input, &warnings));
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0].rfind(row.warningPath, 0), 0u) << warnings[0];
        EXPECT_EQ(source["json"]["input"].size(), row.inputs);
        EXPECT_EQ(source["json"]["width"], row.width);
        EXPECT_EQ(source["json"]["height"], row.height);
        EXPECT_EQ(source["json"]["wipeinfo"], (Json{{"wipetime", 0}, {"videotime", 10}}));
        EXPECT_EQ(input, before);
    }
    // The boxes around a string keep their order.
    const Json kept = TemplateConverter::convert(record("string_box"))["json"]["input"];
    EXPECT_EQ(kept[0]["diplayname"], "A");
    EXPECT_EQ(kept[1]["diplayname"], "B");
    // An unreadable body: defaults with the record's own paths.
    const Json broken = TemplateConverter::convert(
        Json{{"id", 1}, {"template_json", "{not json"}, {"gfx_path", "g.mp4"}, {"image_path", "t.png"}})["json"];
    EXPECT_EQ(broken["size"], "1280");
    EXPECT_EQ(broken["isvideo"], "true");
    EXPECT_EQ(broken["audio"], "no");
    EXPECT_EQ(broken["path"], "g.mp4");
    EXPECT_EQ(broken["img"], "t.png");
    // A record that is not a map converts like an empty one.
    EXPECT_EQ(TemplateConverter::convert(Json::array())["id"], "");
}

TEST_F(Conversion, FallbacksBetweenRecordAndBody)
{
    // Size from the canvas width; whole reals print without a fraction.
    EXPECT_EQ(json(Json{{"canvas", {{"width", 1080}, {"height", 1920}}}})["size"], "1080");
    EXPECT_EQ(json(Json{{"canvas", {{"width", 1280.0}, {"height", 720.5}}}})["height"], "720.5");
    EXPECT_EQ(json(Json{{"canvas", {{"width", 1280.0}, {"height", 720.5}}}})["width"], "1280");
    EXPECT_EQ(json(Json::object())["width"], "1280");
    // Loop length: integers only, at least 10 s, rounded up; a stored videotime wins.
    const Json longBox = {{"texttime", {{"intime", 1500}, {"staytime", 12000}}}};
    const Json textBox = {{"texttime", {{"intime", "5000"}, {"staytime", 9000.0}}}};
    EXPECT_EQ(json(Json{{"inputs", {longBox}}})["wipeinfo"]["videotime"], 14);
    EXPECT_EQ(json(Json{{"inputs", {textBox}}})["wipeinfo"]["videotime"], 10);
    EXPECT_EQ(json(Json{{"inputs", {longBox}}, {"wipeinfo", {{"videotime", 7}}}})["wipeinfo"]["videotime"], 7);
    EXPECT_EQ(json(Json{{"wipeinfo", {{"timing", 3}}}})["wipeinfo"]["wipetime"], 3);
    // Audio: only the boolean or the text "yes".
    EXPECT_EQ(json(Json{{"hasAudio", true}})["audio"], "yes");
    EXPECT_EQ(json(Json{{"hasAudio", "true"}})["audio"], "no");
    // A present empty path wins over the body's.
    const Json src = TemplateConverter::convert(Json{{"gfx_path", ""}, {"template_json", {{"path", "body.mp4"}}}});
    EXPECT_EQ(src["json"]["path"], "");
    // A graphics video stored only as gfx_path (as the template editor's saves come back)
    // is the graphics video too; a still, a stored gfx_mp4 or no path leave gfx_mp4 alone.
    struct GfxRow {
        Json record;
        const char* gfxMp4;
    };
    for (const GfxRow& row : {GfxRow{{{"gfx_path", "files/9/gfx_1.mp4"}}, "files/9/gfx_1.mp4"},
                              GfxRow{{{"gfx_path", "g/Frame.WEBP?v=2"}}, ""}, GfxRow{{{"gfx_path", "g/a.png"}}, ""},
                              GfxRow{{{"gfx_path", "g/a.mov"}, {"gfx_mp4", "g/v.mp4"}}, "g/v.mp4"},
                              GfxRow{Json::object(), ""}}) {
        const Json converted = TemplateConverter::convert(row.record)["json"];
        EXPECT_EQ(converted["gfx_mp4"], row.gfxMp4) << row.record.dump();
        EXPECT_EQ(TemplateModel::fromJson(TemplateConverter::convert(row.record)).isGfxMissing(), row.record.empty())
            << row.record.dump();
    }
    // isvideo: JSON booleans as text, "true" when missing.
    EXPECT_EQ(json(Json{{"isvideo", false}})["isvideo"], "false");
    EXPECT_EQ(json(Json::object())["isvideo"], "true");
    // The source map reads back as a step template.
    const Json source = TemplateConverter::convert(record("body_as_map"));
    const TemplateModel model = TemplateModel::fromJson(source);
    EXPECT_EQ(model.json.inputs.size(), 2u);
    EXPECT_EQ(model.json.width, 1280);
}

TEST_F(Conversion, BlankSourcesOfTheFourSizes)
{
    for (const ProjectTypeConfig& row : ProjectTypeConfig::all()) {
        SCOPED_TRACE(row.label);
        const Json expected = Json::parse(readText(fixture(std::string("blank_") + row.label + ".expected.json")));
        EXPECT_EQ(TemplateConverter::blankSource(row).dump(), expected.dump());
    }
    const Json portrait = TemplateConverter::blankSource(*ProjectTypeConfig::lookup(720, 1280));
    EXPECT_EQ(portrait["json"]["size"], "720");
    EXPECT_EQ(portrait["json"]["input"][0]["postions"], (Json{{"w", 720.0}, {"h", 1280.0}, {"x", 0.0}, {"y", 0.0}}));
}

TEST_F(Conversion, RecentSubcategoryIsRememberedOnlyWithANumberAndAName)
{
    struct Row {
        Json id;
        const char* name;
        bool stored;
    };
    const Row rows[] = {{"12", "Weather", true}, {12, "Weather", true},    {"abc", "Weather", false},
                        {0, "Weather", false},   {"0", "Weather", false},  {12, "", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id.dump() + " " + row.name);
        QFile::remove(TemplateConverter::recentSubcategoryFile());
        QFile::remove(TemplateConverter::recentSubcategoryFile() + ".bak");
        TemplateConverter::serverToSource(Json{{"subcategory_id", row.id}, {"subcategory_name", row.name}});
        const auto recent = TemplateConverter::loadRecentSubcategory();
        ASSERT_EQ(recent.has_value(), row.stored);
        if (row.stored) {
            EXPECT_EQ(*recent, (Json{{"id", 12}, {"name", "Weather"}}));
        }
    }
    // convert() alone remembers nothing.
    QFile::remove(TemplateConverter::recentSubcategoryFile());
    QFile::remove(TemplateConverter::recentSubcategoryFile() + ".bak");
    TemplateConverter::convert(Json{{"subcategory_id", 5}, {"subcategory_name", "News"}});
    EXPECT_FALSE(TemplateConverter::loadRecentSubcategory());
}

TEST_F(Conversion, RecentFileFallsBackToItsCopyAndNeverDeletesEither)
{
    const QString main = TemplateConverter::recentSubcategoryFile();
    const QString bak = main + QStringLiteral(".bak");
    QDir().mkpath(AppDirs::files());
    auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    write(main, "{\"id\": 4, \"na");
    write(bak, R"({"id":4,"name":"Sports"})");
    const auto fromCopy = TemplateConverter::loadRecentSubcategory();
    ASSERT_TRUE(fromCopy);
    EXPECT_EQ((*fromCopy)["name"], "Sports");

    write(main, "garbage");
    write(bak, "more garbage");
    EXPECT_FALSE(TemplateConverter::loadRecentSubcategory());
    EXPECT_TRUE(QFile::exists(bak));
    // The damaged main file is kept, in place or set aside under its own name.
    const QStringList kept = QDir(AppDirs::files()).entryList({QStringLiteral("tarnwick_recent_subcat.json*")});
    EXPECT_TRUE(QFile::exists(main) || kept.size() > 1) << kept.join(QLatin1Char(' ')).toStdString();

    // Stored maps without a name or an id read as none.
    write(main, R"({"id":4,"name":""})");
    QFile::remove(bak);
    EXPECT_FALSE(TemplateConverter::loadRecentSubcategory());
    write(main, R"({"id":null,"name":"X"})");
    EXPECT_FALSE(TemplateConverter::loadRecentSubcategory());
}
