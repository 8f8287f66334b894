// The native library's bounded JSON reader: the same rules as the application's.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "core/util/json_reader.h"

namespace {

using tarnwick::JsonReadFailure;

// Depth 3 gives "[[[]]]", valid JSON whose only difficulty is its nesting.
std::string nestedLists(int depth)
{
    return std::string(std::size_t(depth), '[') + std::string(std::size_t(depth), ']');
}

TEST(NativeJsonReader, RefusesDeepAndLargeTextBeforeBuildingAndNamesWhy)
{
    // `kind` and `reason` are compared only for refused texts, so accepted cases leave them empty.
    struct Case {
        const char* name;
        std::string text;
        std::size_t cap;
        bool accepted;
        JsonReadFailure::Kind kind;
        const char* reason;
    };
    // A cap of 1 GiB keeps the size rule out of the cases that test something else.
    const std::size_t big = std::size_t(1) << 30;
    // Brackets inside a string do not count as depth, and the escaped quote must not end that
    // string. "[1,2] " is six bytes, so the trailing space alone breaks the cap of 5. In "  nope}"
    // the parser accepts the "n" as the start of null and fails at "o", column 4.
    const std::vector<Case> cases = {
        {"depth 256", nestedLists(256), big, true, {}, ""},
        {"depth 257", nestedLists(257), big, false, JsonReadFailure::Kind::TooDeep, "nested more than 256 levels deep"},
        {"100,000 deep", nestedLists(100000), big, false, JsonReadFailure::Kind::TooDeep, "nested more than 256 levels deep"},
        {"deep text inside a string", "[\"" + std::string(100000, '[') + "\\\"{{\"]", big, true, {}, ""},
        {"one byte over the cap", "[1,2] ", 5, false, JsonReadFailure::Kind::TooLarge, "larger than 5 bytes"},
        {"not JSON", "{\"a\":\n  nope}", big, false, JsonReadFailure::Kind::NotJson, "not valid JSON (line 2, column 4)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JsonReadFailure failure;
        const auto doc = tarnwick::readJson(c.text, c.cap, &failure);
        EXPECT_EQ(doc.has_value(), c.accepted);
        if (c.accepted)
            continue;
        EXPECT_EQ(failure.kind, c.kind);
        EXPECT_EQ(failure.reason, c.reason);
        // Only a syntax error carries extra detail.
        EXPECT_EQ(failure.detail.empty(), c.kind != JsonReadFailure::Kind::NotJson);
    }
    const auto doc = tarnwick::readJson(R"({"b": 1, "a": [true]})", 64);
    ASSERT_TRUE(doc);
    // Keys stay in the order of the text, "b" before "a", where a plain nlohmann::json would sort
    // them.
    EXPECT_EQ(doc->dump(), R"({"b":1,"a":[true]})");
}

} // namespace
