// The template gate and the size classes of browsing screens.
#include <gtest/gtest.h>

#include <QSize>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "app/models/size_classifier.h"
#include "app/models/template_gate.h"

namespace {

using Json = nlohmann::ordered_json;

// Checks which template records the gate lets through, and how the classifier turns a record's
// body into a size, an aspect, a class and a screen's selection. Records are JSON wrapped here in
// a shared pointer to const, so lists hand on the same objects and the tests can compare addresses
// instead of contents. A classifier has to be loaded with a list before its chips, selection and
// filter mean anything; the static functions work on a single record or number without a load.
TemplateRecord rec(Json j)
{
    return std::make_shared<const Json>(std::move(j));
}

struct GateCase {
    const char* name;
    Json record;
    bool playable;
};

TEST(TemplateGate, KeepsOnlyTemplatesThatCanBePlayed)
{
    const Json video = {{"isvideo", true}};
    // A non-blank gfx_mp4 or a gfx_path with a still-picture extension is enough, even beside a
    // video body. Otherwise the body has to say that it is not a video: false, 0, "0" and "no"
    // pass, while a missing isvideo, a list or unreadable text does not. The extension is taken
    // from the raw path, so "a.png?x=1" fails and the dot in "g.v2/file" does not count.
    const std::vector<GateCase> cases = {
        {"blank gfx_mp4, video body", {{"gfx_mp4", "  "}, {"template_json", video}}, false},
        {"gfx_mp4 set", {{"gfx_mp4", "g/a.mp4"}, {"template_json", video}}, true},
        {"upper-case still extension", {{"gfx_path", "g/A.PNG"}, {"template_json", video}}, true},
        {"extension with query", {{"gfx_path", "g/a.png?x=1"}, {"template_json", video}}, false},
        {"dot only in a folder", {{"gfx_path", "g.v2/file"}, {"template_json", video}}, false},
        {"text body isvideo false", {{"template_json", "{\"isvideo\":false}"}}, true},
        {"text body isvideo text 0", {{"template_json", "{\"isvideo\":\"0\"}"}}, true},
        {"body isvideo number 0", {{"template_json", {{"isvideo", 0}}}}, true},
        {"body isvideo no", {{"template_json", {{"isvideo", "no"}}}}, true},
        {"body isvideo True", {{"template_json", {{"isvideo", "True"}}}}, false},
        {"body isvideo 1", {{"template_json", {{"isvideo", 1}}}}, false},
        {"null body falls back to json", {{"template_json", nullptr}, {"json", {{"isvideo", false}}}}, true},
        {"body not JSON", {{"template_json", "{oops"}}, false},
        {"empty text body", {{"template_json", ""}}, false},
        {"list body", {{"template_json", Json::array()}}, false},
        {"map without isvideo", {{"template_json", Json::object()}}, false},
        {"no body at all", Json::object(), false},
        {"gfx_mp4 of another type", {{"gfx_mp4", 5}}, true},
    };
    for (const GateCase& c : cases)
        EXPECT_EQ(TemplateGate::isTemplatePlayable(c.record), c.playable) << c.name;
}

// A hidden record between two playable ones shows that dropping it neither reorders nor copies the
// others.
TEST(TemplateGate, PlayableListKeepsOrderAndTheSameObjects)
{
    const TemplateRecord a = rec({{"gfx_mp4", "a.mp4"}});
    const TemplateRecord hidden = rec({{"template_json", {{"isvideo", true}}}});
    const TemplateRecord b = rec({{"gfx_path", "b.webp"}});
    const TemplateRecords in = {a, hidden, b};
    const TemplateRecords out = TemplateGate::playableTemplates(in);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].get(), a.get());
    EXPECT_EQ(out[1].get(), b.get());
    EXPECT_EQ(in.size(), 3u);
    EXPECT_TRUE(TemplateGate::playableTemplates({}).empty());
}

// The sides come in as JSON so that 1280, 1280.0 and text keep their kind, which decides the
// outcome in the size tests.
Json body(const Json& w, const Json& h)
{
    return Json{{"width", w}, {"height", h}};
}

TEST(SizeClasses, SizeRecordAndClassOfABody)
{
    struct Case {
        const char* name;
        Json templateJson;
        std::optional<SizeClassifier::SizeRecord> size;
        const char* sizeClass;
    };
    using SR = SizeClassifier::SizeRecord;
    // Width and height are looked up separately, in canvas first and then at the top level, so
    // they can come from different places. A size keeps the text of its JSON value: 1280.0 becomes
    // "1280.0", which matches no class row although 1280 does.
    const std::vector<Case> cases = {
        {"canvas wins over top level",
         {{"canvas", {{"width", 1280}, {"height", 720}}}, {"width", 1080}, {"height", 1080}},
         SR{"1280", "720"}, "16:9"},
        {"canvas width, top-level height", {{"canvas", {{"width", 1280}}}, {"height", 720}}, SR{"1280", "720"}, "16:9"},
        {"text of a map", "{\"width\":\"864\",\"height\":1080}", SR{"864", "1080"}, "4:5"},
        {"text with a blank before the brace", " {\"width\":1280,\"height\":720}", std::nullopt, ""},
        {"real width", body(1280.0, 720), SR{"1280.0", "720"}, ""},
        {"no row for 1920x1080", body(1920, 1080), SR{"1920", "1080"}, ""},
        {"height missing", {{"width", 720}}, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        const Json record = {{"id", 1}, {"template_json", c.templateJson}};
        const auto size = SizeClassifier::extractSize(record);
        EXPECT_EQ(size, c.size) << c.name;
        EXPECT_EQ(size ? SizeClassifier::classOfSize(*size) : QString(), QString::fromLatin1(c.sizeClass)) << c.name;
    }
}

TEST(SizeClasses, AspectClassesOfSearchAndHome)
{
    struct Case {
        int w, h;
        const char* search;
        const char* home;
    };
    // These classes come from the aspect, not the exact size: 1920x1080 has no row in the test
    // above, but its 1.78 is 16:9 here. 1850x1000 is 1.85, which home still takes as 16:9 and
    // search does not.
    for (const Case& c : std::vector<Case>{{1920, 1080, "16:9", "16:9"},
                                           {1850, 1000, "Other", "16:9"},
                                           {1080, 1350, "4:5", "4:5"},
                                           {720, 1280, "9:16", "9:16"},
                                           {2000, 500, "Other", "other"}}) {
        const double aspect = SizeClassifier::aspectOfRecord(Json{{"template_json", body(c.w, c.h)}});
        EXPECT_EQ(SizeClassifier::searchClass(aspect), QString::fromLatin1(c.search)) << c.w << "x" << c.h;
        EXPECT_EQ(SizeClassifier::homeClass(aspect), QString::fromLatin1(c.home)) << c.w << "x" << c.h;
    }
    // No size record: aspect 1.0, so "1:1" on both.
    EXPECT_EQ(SizeClassifier::aspectOfRecord(Json{{"id", 1}}), 1.0);
    // A width that is not a number and a height of zero also give 1.0 instead of an undefined
    // ratio.
    EXPECT_EQ(SizeClassifier::aspectOfRecord(Json{{"template_json", body("x", 0)}}), 1.0);
}

TemplateRecords sized(const std::vector<std::pair<int, int>>& sizes)
{
    TemplateRecords out;
    int id = 0;
    for (const auto& [w, h] : sizes)
        out.push_back(rec({{"id", ++id}, {"template_json", body(w, h)}}));
    return out;
}

TEST(SizeClasses, DefaultClassPerScreen)
{
    // "16:9" 5 and "4:5" 2.
    std::vector<std::pair<int, int>> sizes(5, {1280, 720});
    sizes.insert(sizes.end(), 2, {864, 1080});
    const TemplateRecords list = sized(sizes);
    struct Case {
        const char* screen;
        SizePolicy policy;
        const char* selected;
    };
    // With five records against two, grid and search start on the larger class while the free
    // screen starts on 4:5. The chips are the same for all three policies.
    for (const Case& c : {Case{"grid", SizePolicy::grid(), "16:9"}, Case{"free", SizePolicy::free(), "4:5"},
                          Case{"search", SizePolicy::search(), "16:9"}}) {
        SizeClassifier s(c.policy);
        s.load(list);
        EXPECT_EQ(s.selection(), QString::fromLatin1(c.selected)) << c.screen;
        ASSERT_EQ(s.chips().size(), 2u) << c.screen;
        EXPECT_EQ(s.chips()[0].label, QStringLiteral("16:9")) << c.screen;
        EXPECT_EQ(s.chips()[1].count, 2) << c.screen;
        EXPECT_TRUE(s.rowShown()) << c.screen;
    }
    // One class: no row on the grid screens, a row on the free screen.
    SizeClassifier grid(SizePolicy::grid());
    SizeClassifier free(SizePolicy::free());
    const TemplateRecords one = sized({{720, 1280}, {720, 1280}});
    grid.load(one);
    free.load(one);
    EXPECT_FALSE(grid.rowShown());
    EXPECT_TRUE(free.rowShown());
    EXPECT_EQ(grid.selection(), QStringLiteral("9:16"));
    EXPECT_EQ(grid.filter(one).size(), 2u);
}

TEST(SizeClasses, SelectionFiltersAndFallsBackWhenItsClassEmptied)
{
    SizeClassifier s(SizePolicy::grid());
    TemplateRecords list = sized({{1280, 720}, {720, 1280}, {1920, 1080}});
    list.push_back(rec({{"template_json", body(720, 1280)}})); // no id: never under a class
    s.load(list);
    s.select(QStringLiteral("9:16"));
    const TemplateRecords shown = s.filter(list);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].get(), list[1].get());

    // Nothing in the new list is 9:16, so the earlier choice cannot be kept. 16:9 and 1:1 have one
    // record each, and the grid policy settles on 1:1 although 16:9 comes first in the list.
    s.load(sized({{1280, 720}, {1080, 1080}}));
    EXPECT_EQ(s.selection(), QStringLiteral("1:1"));

    // No record has a class: the selection stays empty and everything is shown.
    SizeClassifier none(SizePolicy::grid());
    // 1000x1000 is square but has no row, so its shape alone gives it no class.
    const TemplateRecords odd = sized({{1920, 1080}, {1000, 1000}});
    none.load(odd);
    EXPECT_TRUE(none.selection().isEmpty());
    EXPECT_EQ(none.filter(odd).size(), 2u);
}

TEST(SizeClasses, ExactLockDropsOtherSizesAndRealWidths)
{
    SizeClassifier s(SizePolicy::grid());
    TemplateRecords list = sized({{1280, 720}, {1080, 1080}});
    list.push_back(rec({{"id", 9}, {"template_json", body(1280.0, 720)}}));
    list.push_back(rec({{"id", 10}}));
    // The lock goes by the size as stored: 1280.0 does not equal 1280, and a record without a size
    // cannot match.
    const TemplateRecords kept = s.load(list, QSize(1280, 720));
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].get(), list[0].get());
}

TEST(SizeClasses, DominantAspectAndGridCell)
{
    SizeClassifier s(SizePolicy::grid());
    const TemplateRecords list = sized({{1280, 720}, {720, 1280}, {720, 1280}, {1280, 720}});
    s.load(list);
    // The two shapes tie at two records each, and the wide one, which comes first, wins. 1280/720
    // is 1.777..., rounded to two decimals.
    EXPECT_DOUBLE_EQ(s.dominantAspect(list), 1.78);
    EXPECT_DOUBLE_EQ(s.dominantAspect({}), 1.0);
    // Extreme aspects are held at 2.5 and 0.4, but values between them can change too: 1.0 becomes
    // 0.93.
    EXPECT_DOUBLE_EQ(SizeClassifier::gridCellAspect(3.0), 2.5);
    EXPECT_DOUBLE_EQ(SizeClassifier::gridCellAspect(0.3), 0.4);
    EXPECT_DOUBLE_EQ(SizeClassifier::gridCellAspect(1.0), 0.93);
}

} // namespace
