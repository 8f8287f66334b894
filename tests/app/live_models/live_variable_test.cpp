// Live variables: the seeded system set, reading a stored set (samples seeded once, bad
// variables skipped), lookups, the desk group and fresh names.

#include "app/models/live/live_variable.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// Returns the whole decode result, not just the set, because the tests also look at the failed
// flag and the skipped positions.
LiveVariables::Decoded decodedVars(const char* text)
{
    return LiveVariables::decode(Json::parse(text));
}

// Reduces variables to their names in stored order, so that order and count can be checked with
// one comparison.
QStringList varNames(const std::vector<LiveVariable>& items)
{
    QStringList out;
    for (const LiveVariable& v : items)
        out << v.name;
    return out;
}

} // namespace

// The order is part of what is tested: later checks rely on these 29 names coming first and on
// "byte_name_3" ending them.
TEST(LiveVariables, FreshHoldsTheSystemVariablesInSeedOrder)
{
    const LiveVariables set = LiveVariables::fresh();
    EXPECT_TRUE(set.sampleWords);
    const QStringList expected = {
        "slug", "headline", "breaking_title", "topband", "location", "script", "counting", "ticker",
        "scroll", "speed_news_text", "reporter_name", "reporter_photo", "panel_name", "phono_name",
        "phono_photo", "voiceover", "image_gallery", "video_1", "video_2", "video_3", "visual_name_1",
        "visual_name_2", "visual_name_3", "byte_1", "byte_2", "byte_3", "byte_name_1", "byte_name_2",
        "byte_name_3"};
    ASSERT_EQ(varNames(set.items), expected);
    for (const LiveVariable& v : set.items)
        EXPECT_TRUE(v.system) << v.name.toStdString();

    struct Row {
        const char* name;
        LiveVarType type;
        QStringList values;
    };
    // Text variables start with sample words, while picture, video and audio variables start
    // empty, as there is no sample media to point to.
    const Row rows[] = {
        {"headline", LiveVarType::singleLine, {"Headline goes here", "Second headline goes here"}},
        {"script", LiveVarType::multiLine, {"Script text goes here. Type the full story in this box."}},
        {"ticker", LiveVarType::singleLine, {"Ticker line one here", "Ticker line two here", "Ticker line three here"}},
        {"reporter_photo", LiveVarType::image, {}},
        {"voiceover", LiveVarType::audioVideo, {}},
        {"byte_3", LiveVarType::video, {}},
        {"byte_name_3", LiveVarType::singleLine, {"Byte name three"}},
    };
    for (const Row& row : rows) {
        const LiveVariable* v = set.byName(row.name);
        // byName() returns a null pointer for an unknown name, so the assert has to come before
        // the pointer is used.
        ASSERT_NE(v, nullptr) << row.name;
        EXPECT_EQ(v->type, row.type) << row.name;
        EXPECT_EQ(v->values, row.values) << row.name;
    }
    // The JSON form, one variable and the set's keys.
    EXPECT_EQ(set.items[11].toJson().dump(), R"({"name":"reporter_photo","type":"image","values":[],"system":true})");
    // Writing and reading a seeded set gives an equal one, so decode() adds nothing to a set that
    // is already complete. A set that was not seeded omits the sampleWords key.
    EXPECT_EQ(LiveVariables::decode(set.toJson()).set, set);
    EXPECT_EQ(LiveVariables().toJson().dump(), R"({"items":[]})");
}

TEST(LiveVariables, TypesReadAndWriteByTheirJsonNames)
{
    const std::pair<const char*, LiveVarType> names[] = {
        {"single", LiveVarType::singleLine}, {"multi", LiveVarType::multiLine}, {"image", LiveVarType::image},
        {"video", LiveVarType::video},        {"av", LiveVarType::audioVideo},
    };
    for (const auto& [name, type] : names) {
        EXPECT_EQ(liveVarTypeFromName(name), type);
        EXPECT_EQ(liveVarTypeName(type), QString::fromLatin1(name));
    }
    // An unknown type name falls back to single line, and names and values of other types become
    // text. The null turns into an empty string so that the later values keep their positions.
    const LiveVariable odd = LiveVariable::fromJson(Json::parse(R"({"name":7,"type":"movie","values":[1,"a",null]})"));
    EXPECT_EQ(odd.name, "7");
    EXPECT_EQ(odd.type, LiveVarType::singleLine);
    EXPECT_EQ(odd.values, QStringList({"1", "a", ""}));
    EXPECT_FALSE(odd.system);
}

// The sampleWords flag records that samples were given once. Without it, blank values count as
// unfilled and are replaced; with it, they are taken as the user's own choice and left blank.
TEST(LiveVariables, SampleWordsAreSeededOnlyOnce)
{
    // The %1 stands after the list, so the same stored text can be used once without the flag and
    // once with it.
    const char* stored = R"({"items":[{"name":"headline","type":"single","values":["","  "],"system":true}]%1})";
    const auto old = LiveVariables::decode(Json::parse(QString::fromLatin1(stored).arg("").toStdString()));
    EXPECT_FALSE(old.failed);
    EXPECT_TRUE(old.set.sampleWords);
    EXPECT_EQ(old.set.byName("headline")->values, QStringList({"Headline goes here", "Second headline goes here"}));
    // The stored list holds one variable; the other 28 system variables are added while reading.
    EXPECT_EQ(old.set.items.size(), 29u);

    const auto saved = LiveVariables::decode(
        Json::parse(QString::fromLatin1(stored).arg(R"(,"sampleWords":true)").toStdString()));
    EXPECT_EQ(saved.set.byName("headline")->values, QStringList({"", "  "}));
    EXPECT_EQ(saved.set.toJson()["sampleWords"], true);

    // ensureSamples on a set that was seeded already leaves blanks alone.
    LiveVariables set = saved.set;
    set.ensureSamples();
    EXPECT_EQ(set.byName("headline")->values, QStringList({"", "  "}));
    // Clearing the flag makes the same blank values eligible again, which shows that the flag, and
    // not the values, held the samples back.
    set.sampleWords = false;
    set.ensureSamples();
    EXPECT_EQ(set.byName("headline")->values.size(), 2);
    EXPECT_EQ(set.byName("headline")->values[0], "Headline goes here");
}

// A variable without the system flag belongs to the user, even when its name matches a system one
// apart from case. The entry with an empty name is dropped.
TEST(LiveVariables, FoundVariablesKeepTheirKindAndUsersFollowTheSystemSet)
{
    const auto read = decodedVars(R"({"items":[
        {"name":"zeta","values":["z"]},
        {"name":"Slug","type":"multi","values":[]},
        {"name":"","values":["dropped"]},
        {"name":"alpha"},
        {"name":"script","type":"image","values":[],"system":true}
    ]})");
    const LiveVariables& set = read.set;
    EXPECT_EQ(set.items.size(), 28u + 3u);   // no system slug: the user's Slug stands for it
    const LiveVariable* slug = set.byName("slug");
    ASSERT_NE(slug, nullptr);
    EXPECT_EQ(slug->name, "Slug");
    EXPECT_FALSE(slug->system);
    EXPECT_TRUE(slug->values.isEmpty());   // a user variable is never filled with samples
    EXPECT_EQ(slug->type, LiveVarType::multiLine);
    // A found system variable keeps its stored type; it is filled since it was empty.
    EXPECT_EQ(set.byName("script")->type, LiveVarType::image);
    // The samples are chosen by the variable's name and not by its stored type, so even this image
    // variable receives the script's one sample.
    EXPECT_EQ(set.byName("script")->values.size(), 1);
    // User variables come last, in the order the user had them.
    const QStringList names = varNames(set.items);
    EXPECT_EQ(names.mid(28), QStringList({"zeta", "Slug", "alpha"}));
    // The list starts at "headline" because the system "slug", normally first, was not added
    // beside the user's "Slug".
    EXPECT_EQ(names[0], "headline");
    EXPECT_EQ(names[27], "byte_name_3");
}

// One bad entry costs just that entry, but an items value that is not a list fails the whole read.
TEST(LiveVariables, ABadVariableIsSkippedAndABadListFailsTheRead)
{
    const auto read = decodedVars(R"({"items":[
        {"name":"before","values":["a"]},
        {"name":"typed","type":5},
        {"name":"listed","values":"x"},
        {"name":"flagged","system":"yes"},
        7,
        {"name":"after"}
    ],"sampleWords":true})");
    EXPECT_FALSE(read.failed);
    // The numbers are positions in the stored list, counted from 0. The bare 7 at position 4 is
    // passed over without being reported, since it is not a map at all.
    EXPECT_EQ(read.skipped, std::vector<int>({1, 2, 3}));
    EXPECT_EQ(varNames(read.set.items).mid(29), QStringList({"before", "after"}));

    // Not a list: nothing read, and the caller is told so it does not save over the store.
    const auto bad = decodedVars(R"({"items":{"name":"x"},"sampleWords":true})");
    EXPECT_TRUE(bad.failed);
    EXPECT_FALSE(bad.error.isEmpty());
    // Even after a failed read the result holds the full system set, so the desk has something to
    // work with.
    EXPECT_EQ(bad.set.items.size(), 29u);

    // Not a map at all reads as an empty set, seeded.
    const auto none = LiveVariables::decode(Json::array());
    EXPECT_FALSE(none.failed);
    EXPECT_EQ(none.set, LiveVariables::fresh());
}

// Names are compared without regard to case in lookups, in the desk filter and when a free name is
// sought.
TEST(LiveVariables, LookupsDeskAndFreeNames)
{
    LiveVariables set = LiveVariables::fresh();
    EXPECT_EQ(set.byName(""), nullptr);
    EXPECT_TRUE(set.has("HEADLINE"));
    EXPECT_FALSE(set.has("headlines"));

    // Variables starting with "el_" in any case are kept off the desk. "elder" lacks the
    // underscore and stays, so the desk has 29 + 1 = 30 names. Adding items can move the vector's
    // storage, so a pointer from byName() must not be kept across this loop.
    for (const char* name : {"el_party_1", "EL_TOTAL", "elder"})
        set.items.emplace_back(name);
    const QStringList desk = varNames(set.desk());
    EXPECT_EQ(desk.size(), 30);
    EXPECT_EQ(desk.last(), "elder");
    EXPECT_FALSE(desk.contains("el_party_1"));
    EXPECT_FALSE(desk.contains("EL_TOTAL"));

    // A wish is put in lower case, each run of other characters becomes one underscore, and
    // underscores at the ends are removed. The "Ü" counts as such a character, so "Über Name"
    // gives "ber_name". A result starting with "el_" gets "my_" in front, one with nothing left
    // becomes "field", and a name already taken gets a number from 2 up.
    const std::pair<const char*, const char*> wishes[] = {
        {"  Top Band!! ", "top_band"},
        {"El_Votes", "my_el_votes"},
        {"***", "field"},
        {"__a--b__", "a_b"},
        {"Slug", "slug_2"},
        {"Über Name", "ber_name"},
    };
    for (const auto& [wish, expected] : wishes)
        EXPECT_EQ(set.freeName(wish), expected) << wish;

    // freeName() just proposes a name and does not reserve it, so the test adds each one itself.
    // "Field_2" then blocks "field_2" despite its capital letter, and the count goes on to 3.
    set.items.emplace_back("field");
    EXPECT_EQ(set.freeName("***"), "field_2");
    set.items.emplace_back("Field_2");
    EXPECT_EQ(set.freeName("***"), "field_3");
}
