// Bulletins and their stories: what decoding keeps of odd input, the written form, slug
// lines and emptiness.

#include "app/models/live/bulletins.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Returns the keys in the order they are written. This can check the order only because Json keeps
// insertion order; a sorted map would give "items" before "open".
std::vector<std::string> bulletinKeys(const Json& map)
{
    std::vector<std::string> keys;
    for (auto it = map.begin(); it != map.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

// Lets errors through, both from parsing the text and from reading the story, which the checks for
// refused input depend on.
NewsStory storyOf(const char* json)
{
    return NewsStory::fromJson(Json::parse(json));
}

} // namespace

TEST(Bulletins, DecodeEdgeCases)
{
    // Each row goes through Bulletins::decode, which has to return a usable set for any value,
    // without throwing. The value is held as Json, not as text, so a bare null or number fits in
    // as well.
    const struct {
        const char* name;
        Json value;
        std::function<void(const Bulletins&)> check;
    } cases[] = {
        {"null", nullptr, [](const Bulletins& b) { EXPECT_TRUE(b.items.empty()); EXPECT_FALSE(b.openId); }},
        {"number", Json(3), [](const Bulletins& b) { EXPECT_TRUE(b.items.empty()); EXPECT_FALSE(b.openId); }},
        {"list", Json::array({1}), [](const Bulletins& b) { EXPECT_TRUE(b.items.empty()); }},
        {"empty map", Json::object(), [](const Bulletins& b) { EXPECT_TRUE(b.items.empty()); EXPECT_FALSE(b.open()); }},
        {"non-objects skipped, defaults", Json::parse(R"({"items":[1,"x",{},{"id":"bl_2","name":7}]})"),
         [](const Bulletins& b) {
             // The 1 and the "x" are dropped, while the empty object is kept and gets a generated
             // id and the default name. The name 7 is read as text, and with no "open" given the
             // first bulletin becomes the open one.
             ASSERT_EQ(b.items.size(), 2u);
             EXPECT_TRUE(b.items[0].id.startsWith("bl_"));
             EXPECT_EQ(b.items[0].name, "Bulletin");
             EXPECT_EQ(b.items[1].name, "7");
             EXPECT_EQ(b.openId, b.items[0].id);
         }},
        {"open names none", Json::parse(R"({"open":"gone","items":[{"id":"a"},{"id":"b"}]})"),
         [](const Bulletins& b) { EXPECT_EQ(b.openId, "a"); }},
        {"open kept", Json::parse(R"({"open":"b","items":[{"id":"a"},{"id":"b"}]})"),
         [](const Bulletins& b) { EXPECT_EQ(b.open()->id, "b"); }},
        {"open wrong type is missing", Json::parse(R"({"open":5,"items":[{"id":"a"}]})"),
         [](const Bulletins& b) { EXPECT_EQ(b.openId, "a"); }},
        {"open without items", Json::parse(R"({"open":"a","items":[]})"), [](const Bulletins& b) { EXPECT_FALSE(b.openId); }},
        {"a bad bulletin is skipped, not the set", Json::parse(R"({"items":[{"id":5},{"id":"ok"}]})"),
         [](const Bulletins& b) {
             // A number is accepted as a name but not as an id, and a refused id costs the whole
             // bulletin.
             ASSERT_EQ(b.items.size(), 1u);
             EXPECT_EQ(b.items[0].id, "ok");
         }},
        {"a bad story is skipped, not the bulletin",
         Json::parse(R"({"items":[{"id":"a","stories":[{"id":"s1","voiceOver":3},2,{"id":"s2","script":"Go"}]}]})"),
         [](const Bulletins& b) {
             // s1 falls to its numeric voiceOver and the 2 is no object, so s2 is the only story
             // left.
             ASSERT_EQ(b.items[0].stories.size(), 1u);
             EXPECT_EQ(b.items[0].stories[0].script, "Go");
         }},
        {"wrong-typed stories read as none", Json::parse(R"({"items":[{"id":"a","stories":{"x":1}}]})"),
         [](const Bulletins& b) {
             // Unlike a wrong id, a wrong-typed list of stories does not cost the bulletin; it
             // just has none.
             ASSERT_EQ(b.items.size(), 1u);
             EXPECT_TRUE(b.items[0].stories.empty());
         }},
        {"wrong-typed items read as none", Json::parse(R"({"items":{"a":1}})"),
         [](const Bulletins& b) { EXPECT_TRUE(b.items.empty()); }},
    };
    for (const auto& c : cases) {
        // An ASSERT inside a check leaves only that check, and the loop goes on, so the trace is
        // needed to tell which row failed.
        SCOPED_TRACE(c.name);
        c.check(Bulletins::decode(c.value));
    }
}

TEST(Bulletins, StoryFieldsReadAndWrite)
{
    const struct {
        const char* name;
        const char* json;
        std::function<void(const NewsStory&)> check;
    } cases[] = {
        {"older slug folds", R"({"slug":"  Flood\n  in   town \t"})",
         [](const NewsStory& s) { EXPECT_EQ(s.slugs, QStringList{"Flood in town"}); }},
        {"blank older slug", R"({"slug":"  \n "})", [](const NewsStory& s) { EXPECT_TRUE(s.slugs.isEmpty()); }},
        {"slugs untrimmed, blanks dropped", R"({"slugs":[" One\n two ", "  ", "Three"],"slug":"ignored"})",
         [](const NewsStory& s) {
             // The slugs are stored as typed, with their blanks and line breaks, and folded only
             // when read as lines. Entries that are wholly blank are dropped, and the older "slug"
             // does not count once a list is there.
             EXPECT_EQ(s.slugs, QStringList({" One\n two ", "Three"}));
             EXPECT_EQ(s.slugLines(), QStringList({"One two", "Three"}));
             EXPECT_EQ(s.slug(), "One two");
         }},
        {"no-break spaces fold", "{\"slugs\":[\"A\u00a0\u00a0B\u3000\"]}", [](const NewsStory& s) { EXPECT_EQ(s.slug(), "A B"); }},
        {"no slugs", R"({})", [](const NewsStory& s) {
             EXPECT_EQ(s.slug(), "");
             EXPECT_TRUE(s.slugLines().isEmpty());
             EXPECT_TRUE(s.id.startsWith("st_"));
         }},
        {"four visuals, second blank", R"({"visuals":["/a.mp4","  ","/c.mp4","/d.mp4"]})",
         [](const NewsStory& s) {
             // There are three places, so the fourth visual is cut. A blank one becomes empty but
             // keeps its place, written as null, so that the third does not slide into the second.
             EXPECT_EQ(s.visuals[0], "/a.mp4");
             EXPECT_FALSE(s.visuals[1]);
             EXPECT_EQ(s.visuals[2], "/c.mp4");
             EXPECT_EQ(s.toJson()["visuals"], Json::parse(R"(["/a.mp4",null,"/c.mp4"])"));
         }},
        {"one visual name", R"({"visualNames":["Aerial"]})",
         [](const NewsStory& s) {
             // Missing names are filled up to three. A name without a visual is not content, so
             // the story still counts as empty.
             EXPECT_EQ(s.visualNames, (NewsStory::Names{"Aerial", "", ""}));
             EXPECT_TRUE(s.isEmpty());
         }},
        {"names all empty are not written", R"({"visualNames":["","",""],"script":"x"})",
         [](const NewsStory& s) { EXPECT_FALSE(s.toJson().contains("visualNames")); }},
        {"one gallery picture is content", R"({"gallery":["/p.jpg"]})", [](const NewsStory& s) { EXPECT_FALSE(s.isEmpty()); }},
        {"wrong-typed lists read as empty", R"({"gallery":"x","visuals":{"a":1},"byteNames":3,"slugs":"A"})",
         [](const NewsStory& s) {
             // Lists of the wrong type read as empty, whereas a wrong-typed single field, as in
             // the loop at the end of this case, throws.
             EXPECT_TRUE(s.gallery.isEmpty());
             EXPECT_FALSE(s.visuals[0]);
             EXPECT_EQ(s.byteNames[0], "");
             EXPECT_TRUE(s.slugs.isEmpty());   // not a list: only the older "slug" would be read
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(storyOf(c.json));
    }
    // This exception is what makes Bulletins::decode skip one story and keep the rest of the
    // bulletin.
    for (const char* bad : {R"({"id":1})", R"({"reporterPhoto":[]})", R"({"voiceOver":true})"})
        EXPECT_THROW(storyOf(bad), JsonReadError) << bad;
}

TEST(Bulletins, WrittenFormKeepsTheKeyOrder)
{
    NewsStory::Fields f;
    f.id = QStringLiteral("st_1");
    f.slugs = {QStringLiteral("Flood")};
    f.location = QStringLiteral("Riverside");
    f.visuals = {QStringLiteral("/v.mp4")};
    f.visualNames = {QStringLiteral("Aerial")};
    f.script = QStringLiteral("Water rose overnight.");
    const NewsStory story(f);
    const Json written = story.toJson();
    // Only fields that hold something are written, so the list shows both the order and what is
    // left out.
    EXPECT_EQ(bulletinKeys(written), (std::vector<std::string>{"id", "slugs", "location", "visuals", "visualNames", "script"}));
    EXPECT_EQ(written["visualNames"], Json::parse(R"(["Aerial","",""])"));
    // Comparing the dumped text covers the key order as well as the values.
    EXPECT_EQ(NewsStory::fromJson(written).toJson().dump(), written.dump());

    Bulletins set;
    // The name comes first and the id second, the reverse of the order in which they are written.
    set.items.emplace_back(QStringLiteral("Morning"), QStringLiteral("bl_1"));
    const Json noOpen = set.toJson();
    // Without an open bulletin the key is left out, not written as null. An empty list of stories,
    // in contrast, is written.
    EXPECT_EQ(bulletinKeys(noOpen), (std::vector<std::string>{"items"}));
    EXPECT_EQ(noOpen["items"][0]["stories"], Json::array());
    set.openId = QStringLiteral("bl_1");
    set.items[0].stories.push_back(story);
    const Json full = set.toJson();
    EXPECT_EQ(bulletinKeys(full), (std::vector<std::string>{"open", "items"}));
    EXPECT_EQ(bulletinKeys(full["items"][0]), (std::vector<std::string>{"id", "name", "stories"}));
    // The round trip holds only because openId names a bulletin in the set; decode would replace
    // any other value with the first id.
    EXPECT_EQ(Bulletins::decode(Json::parse(full.dump())).toJson().dump(), full.dump());
}
