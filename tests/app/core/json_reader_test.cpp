// The bounded reader every JSON text from outside goes through: nesting and size are
// refused before anything is built, brackets inside strings do not count, and the
// reason names the problem without the parser's text.
#include <gtest/gtest.h>

#include <QByteArray>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <istream>
#include <streambuf>
#include <string>

#include "app/utils/json_reader.h"

namespace {

// With an empty inner text the innermost brackets are themselves a level: nested(2) gives [[]],
// two levels deep.
std::string nested(int depth, const std::string& inner = "")
{
    return std::string(std::size_t(depth), '[') + inner + std::string(std::size_t(depth), ']');
}

// The innermost value is a number and adds no level: nestedMaps(2) gives {"a":{"a":1}}, two levels
// deep.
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
    // One GiB, far above the longest case, so the size cap plays no part where this is used.
    const std::size_t big = std::size_t(1) << 30;
    // The escaped quote in the middle is the trap. A scan that took it for the end of the string
    // would count the 100,000 braces after it and refuse the text as too deep.
    const std::string deepInString = "{\"s\":\"" + std::string(100000, '[') + "\\\"" + std::string(100000, '{') + "\"}";
    // Places count from 1 and name the byte where parsing stopped. In "  nope}" the "n" in column
    // 3 could still begin null, so the error is at the "o" in column 4. The text cut short has 15
    // bytes and fails at 16, just past its end. The unclosed braces are reported as too deep and
    // not as invalid, so depth is judged before syntax. The cap counts trailing spaces: "[1,2] "
    // is 6 bytes.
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
        // Only a parse error carries a detail, since depth and size are refused before the parser
        // has anything to say.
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
    // 600 bytes under a cap of 1000, so depth is the reason. Such a failure has no line to name,
    // and the sentence leaves the bracketed part out.
    readJson(QByteArray(nested(300).c_str()), 1000, &failure);
    EXPECT_EQ(jsonFailureSentence(QStringLiteral("This project's file"), failure),
              QStringLiteral("This project's file is damaged."));
    readJson(QByteArray("[]  "), 2, &failure);
    EXPECT_EQ(jsonFailureSentence(QStringLiteral("The reply"), failure), QStringLiteral("The reply is too large."));
}

TEST(JsonReader, BuildsWhatTheLibraryBuildsInOrderAndManyKeysLinearly)
{
    // Repeated keys keep the library's rule (the last value, in the first place), also
    // past the size where keys are found through an index.
    std::string manyRepeated = "{";
    // Forty entries over 25 names: k0 to k14 come twice. So k0 ends with the value 25 but keeps
    // the first place, while k15 to k24 keep their only value.
    for (int i = 0; i < 40; ++i)
        manyRepeated += "\"k" + std::to_string(i % 25) + "\":" + std::to_string(i) + ",";
    manyRepeated += "\"end\":{\"x\":[1,{\"y\":-2}],\"x\":\"again\"}}";
    for (const std::string& text : {std::string(R"({"b":1,"a":2,"b":3})"), manyRepeated,
                                    std::string(R"([1, -7, 18446744073709551615, 2.5e-3, "t\u00e9", false, {}, []])"),
                                    std::string("\"plain\""), std::string("{\"a\":{\"b\":{\"c\":[[]]}}}")}) {
        SCOPED_TRACE(text);
        const std::optional<nlohmann::ordered_json> doc = readJson(text, 1 << 20);
        ASSERT_TRUE(doc);
        // Comparing the dumped text also checks key order and how numbers are kept, such as
        // 18446744073709551615, the largest unsigned 64-bit value.
        EXPECT_EQ(doc->dump(), nlohmann::ordered_json::parse(text).dump());
    }
    // A map of 300,000 keys comes back in the order written.
    std::string wide = "{";
    // Keys run down from 299999 to 0 while values run up, so sorted keys would show at both ends.
    // The key 150000 is written at i = 149999, the value checked below. The text stays under 4.8
    // million bytes, and kJsonReplyCap has to leave room for it.
    for (int i = 0; i < 300000; ++i)
        wide += (i ? ",\"" : "\"") + std::to_string(299999 - i) + "\":" + std::to_string(i);
    wide += "}";
    const std::optional<nlohmann::ordered_json> doc = readJson(wide, kJsonReplyCap);
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->size(), 300000u);
    EXPECT_EQ(doc->begin().key(), "299999");
    EXPECT_EQ(std::prev(doc->end()).key(), "0");
    EXPECT_EQ(doc->at("150000").get<int>(), 149999);
}

TEST(JsonReader, ABuildBoundRefusesWhatTheSizeCapLetsThrough)
{
    struct Row {
        const char* name;
        std::string text;
        // The first number limits values, the second bytes of text, and reaching a limit exactly
        // is allowed. An array counts as a value itself, so [[],[],[]] makes four.
        JsonBuildBound bound;
        bool accepted;
    } rows[] = {
        {"four values within four", "[[],[],[]]", {4, 100}, true},
        {"four values over three", "[[],[],[]]", {3, 100}, false},
        {"keys count as text", R"({"abcdef":1})", {10, 5}, false},
        {"string values count as text", R"(["abc","def"])", {10, 6}, true},
        {"seven bytes of text over six", R"(["abc","defg"])", {10, 6}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        JsonReadFailure failure;
        // The size cap of 1 MiB is far above these rows, so a refusal can only come from the
        // bound. It still has the kind TooLarge, and callers show the same sentence for both.
        const auto doc = readJson(row.text, 1 << 20, row.bound, &failure);
        EXPECT_EQ(doc.has_value(), row.accepted);
        if (!row.accepted) {
            EXPECT_EQ(failure.kind, JsonReadFailure::Kind::TooLarge);
            EXPECT_EQ(jsonFailureSentence(QStringLiteral("The package"), failure),
                      QStringLiteral("The package is too large."));
        }
    }
}

} // namespace

namespace {

// Gives count zeros, at least one. The array around them is a value too, so manyZeros(1001) holds
// 1002 values.
std::string manyZeros(int count)
{
    std::string text = "[0";
    for (int i = 1; i < count; ++i)
        text += ",0";
    return text + "]";
}

// Text handed out in pieces of a few bytes, as a package's deciphered manifest is.
class PieceBuffer : public std::streambuf {
public:
    explicit PieceBuffer(std::string text) : _text(std::move(text)) {}

protected:
    // Called when the current piece is used up. Each piece is a window of up to 7 bytes into
    // _text, not a copy, so _text must not change while a stream reads from it. A text of 15 bytes
    // arrives as 7, 7 and 1, which cuts tokens in two. to_int_type keeps a 0xff byte apart from
    // the end-of-file value.
    int_type underflow() override
    {
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
        if (_at >= _text.size())
            return traits_type::eof();
        const std::size_t step = std::min<std::size_t>(7, _text.size() - _at);
        char* begin = _text.data() + _at;
        setg(begin, begin, begin + step);
        _at += step;
        return traits_type::to_int_type(*gptr());
    }

private:
    std::string _text;
    std::size_t _at = 0;
};

} // namespace

// Read as it streams in, the text gives the document the whole text gives, and every
// refusal has the same kind: nesting is counted while building, a place by byte.
TEST(JsonReader, StreamedTextReadsAsTheWholeTextDoes)
{
    const JsonBuildBound bound{1000, 1000};
    struct StreamCase {
        const char* name;
        std::string text;
        std::size_t cap;
        // The wording of the streamed read, which gives a place as a byte from the start: the "x"
        // in "[1] x" is byte 5. A number out of range has no place at all.
        const char* reason; // empty when accepted
    };
    const std::size_t big = 1 << 20;
    const StreamCase cases[] = {
        {"document", R"({"b":1,"a":[true,null,2.5,"t\u00e9"],"b":"again"})", big, ""},
        {"depth 256", nested(256), big, ""},
        {"depth 257", nested(257), big, "nested more than 256 levels deep"},
        {"maps 100,000 deep", nestedMaps(100000), 1 << 22, "nested more than 256 levels deep"},
        {"over the cap", "[1,2,3]", 6, "larger than 6 bytes"},
        {"too many values", manyZeros(1001), big, "more than 1000 values or 1000 bytes of text"},
        {"too much text", "[\"" + std::string(1001, 'a') + "\"]", big, "more than 1000 values or 1000 bytes of text"},
        {"cut short", "{\"id\": \"1\", \"na", big, "not valid JSON (byte 16)"},
        {"trailing text", "[1] x", big, "not valid JSON (byte 5)"},
        {"number out of range", "[1e999]", big, "not valid JSON"},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.name);
        PieceBuffer pieces(c.text);
        std::istream in(&pieces);
        JsonReadFailure streamed;
        const auto fromStream = readJson(in, c.text.size(), c.cap, bound, &streamed);
        JsonReadFailure whole;
        const auto fromText = readJson(std::string_view(c.text), c.cap, bound, &whole);
        // Must stop the test on a difference, because the lines below read both documents after
        // checking only the streamed one.
        ASSERT_EQ(fromStream.has_value(), fromText.has_value());
        if (fromStream) {
            EXPECT_EQ(*fromStream, *fromText);
            EXPECT_EQ(fromStream->dump(), fromText->dump()); // key order too
            continue;
        }
        EXPECT_EQ(streamed.reason.toStdString(), c.reason);
        // Only the kinds are compared, since the whole-text read names a line and column where the
        // streamed one names a byte.
        EXPECT_EQ(streamed.kind, whole.kind);
    }
}
