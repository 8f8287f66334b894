// The bounded reader every JSON text from outside goes through: nesting and size are
// refused before anything is built, brackets inside strings do not count, and the
// reason names the problem without the parser's text.
#include <gtest/gtest.h>

#include <QByteArray>

#include <nlohmann/json.hpp>

#include <string>

#include "app/utils/json_reader.h"

namespace {

std::string nested(int depth, const std::string& inner = "")
{
    return std::string(std::size_t(depth), '[') + inner + std::string(std::size_t(depth), ']');
}

std::string nestedMaps(int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "{\"a\":";
    return text + "1" + std::string(std::size_t(depth), '}');
}

struct ReaderCase {
    const char* name;
    std::string text;
    std::size_t cap;
    bool accepted;
    JsonReadFailure::Kind kind; // when refused
    const char* reason;         // when refused
};

TEST(JsonReader, RefusesDeepAndLargeTextBeforeBuildingAndNamesWhy)
{
    const std::size_t big = std::size_t(1) << 30;
    const std::string deepInString = "{\"s\":\"" + std::string(100000, '[') + "\\\"" + std::string(100000, '{') + "\"}";
    const std::vector<ReaderCase> cases = {
        {"depth 256", nested(256), big, true, {}, ""},
        {"depth 257", nested(257), big, false, JsonReadFailure::Kind::TooDeep, "nested more than 256 levels deep"},
        {"maps 256 deep", nestedMaps(256), big, true, {}, ""},
        {"maps 257 deep", nestedMaps(257), big, false, JsonReadFailure::Kind::TooDeep, "nested more than 256 levels deep"},
        {"100,000 deep", nested(100000), big, false, JsonReadFailure::Kind::TooDeep, "nested more than 256 levels deep"},
        {"100,000 deep, unclosed", std::string(100000, '{'), big, false, JsonReadFailure::Kind::TooDeep,
         "nested more than 256 levels deep"},
        {"deep text inside a string", deepInString, big, true, {}, ""},
        {"escaped quote does not end the string", "[\"\\\"[[[[\"]", big, true, {}, ""},
        {"at the cap", "[1,2]", 5, true, {}, ""},
        {"one byte over the cap", "[1,2] ", 5, false, JsonReadFailure::Kind::TooLarge, "larger than 5 bytes"},
        {"not JSON", "{\"a\":\n  nope}", big, false, JsonReadFailure::Kind::NotJson, "not valid JSON (line 2, column 4)"},
        {"cut short", "{\"id\": \"1\", \"na", big, false, JsonReadFailure::Kind::NotJson, "not valid JSON (line 1, column 16)"},
        {"empty", "", big, false, JsonReadFailure::Kind::NotJson, "not valid JSON (line 1, column 1)"},
        {"bad UTF-8", "[\"\xff\"]", big, false, JsonReadFailure::Kind::NotJson, "not valid JSON (line 1, column 3)"},
    };
    for (const ReaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        JsonReadFailure failure;
        const std::optional<nlohmann::ordered_json> doc = readJson(c.text, c.cap, &failure);
        EXPECT_EQ(doc.has_value(), c.accepted);
        if (c.accepted)
            continue;
        EXPECT_EQ(failure.kind, c.kind);
        EXPECT_EQ(failure.reason.toStdString(), c.reason);
        EXPECT_FALSE(failure.reason.contains(QStringLiteral("json.exception")));
        EXPECT_EQ(failure.detail.isEmpty(), c.kind != JsonReadFailure::Kind::NotJson);
    }
}

TEST(JsonReader, KeepsTheDocumentAndGivesPlainSentences)
{
    const std::optional<nlohmann::ordered_json> doc = readJson(QByteArray(R"({"b": 1, "a": [true, null, 2.5]})"), 64);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->dump(), R"({"b":1,"a":[true,null,2.5]})"); // key order kept

    JsonReadFailure failure;
    readJson(QByteArray("{\"id\": \"1\", \"na"), 64, &failure);
    EXPECT_EQ(jsonFailureSentence(QStringLiteral("This project's file"), failure),
              QStringLiteral("This project's file is damaged (line 1)."));
    readJson(QByteArray(nested(300).c_str()), 1000, &failure);
    EXPECT_EQ(jsonFailureSentence(QStringLiteral("This project's file"), failure),
              QStringLiteral("This project's file is damaged."));
    readJson(QByteArray("[]  "), 2, &failure);
    EXPECT_EQ(jsonFailureSentence(QStringLiteral("The reply"), failure), QStringLiteral("The reply is too large."));
}

} // namespace
