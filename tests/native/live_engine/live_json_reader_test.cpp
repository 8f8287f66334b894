/*
 * Checks the JSON reader by parsing short texts and comparing the result with an expected text. A
 * table of pairs drives most of it: each row is parsed, the tree is turned back into text by a
 * recursive dump, and the two strings are compared. The same table runs twice, the second time
 * with German number formatting in force, so number reading may not depend on the locale. Two
 * further tests stand apart from the table: one parses buffers that end exactly at the last
 * character, the other covers the typed getters and their defaults.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "live/common/live_numbers.h"
#include "live/json/json_reader.h"
#include "live_test_locale.h"

using namespace tarnwicklive;

namespace {

// A canonical text of a parsed tree: strings with their bytes outside printable ASCII as
// \xHH, numbers in shortest form, members in the map's order.
std::string jsonDump(const JsonValue& v)
{
    // Only the field that belongs to the kind is read, so leftovers in the other fields of a
    // reused value do not show in the dump.
    switch (v.kind) {
    case JsonValue::kNull:
        return "null";
    case JsonValue::kBool:
        return v.flag ? "true" : "false";
    case JsonValue::kNumber:
        return writeShortest(v.number);
    case JsonValue::kString: {
        std::string out = "\"";
        for (unsigned char c : v.text) {
            // Quote and backslash go out as hex too, so a quote in the dump always marks a
            // string's end. The loop variable is unsigned so that bytes from 0x80 up compare as
            // large, not negative.
            if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') {
                char buf[8];
                // Four characters and the terminator, five of the eight bytes.
                std::snprintf(buf, sizeof buf, "\\x%02X", c);
                out += buf;
            } else {
                out.push_back(static_cast<char>(c));
            }
        }
        return out + "\"";
    }
    case JsonValue::kArray: {
        std::string out = "[";
        for (std::size_t i = 0; i < v.items.size(); ++i)
            out += (i ? "," : "") + jsonDump(v.items[i]);
        return out + "]";
    }
    // Objects land here. Names are written bare, without quotes or escapes, so {"a":1} dumps as
    // {a:1}.
    default: {
        std::string out = "{";
        bool first = true;
        for (const auto& [name, member] : v.members) {
            out += (first ? "" : ",") + name + ":" + jsonDump(member);
            first = false;
        }
        return out + "}";
    }
    }
}

// Levels must not be negative, as the cast would make a huge length. Two levels around "1" give
// [[1]].
std::string nestedArrays(int levels, const std::string& inner)
{
    return std::string(static_cast<std::size_t>(levels), '[') + inner + std::string(static_cast<std::size_t>(levels), ']');
}

struct JsonParseCase {
    std::string text;
    std::string expected; // "FAIL": parseJson answers false
};

std::vector<JsonParseCase> jsonParseCases()
{
    // Text after a complete top-level value is ignored, but inside a container it is an error:
    // "trueish" passes and "[trueish]" fails. A surrogate pair joins into one code point: d83d and
    // de00 give 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600, four bytes in UTF-8. A lone half is kept
    // as three bytes of its own.
    return {
        // Empty and blank texts, text after the first value.
        {"", "FAIL"},
        {" \t\r\n", "FAIL"},
        {"42 and more words", "42"},
        {"{} {", "{}"},
        {"\xEF\xBB\xBF{}", "FAIL"},
        // Separators.
        {"{\"a\":1,}", "FAIL"},
        {"[1,]", "FAIL"},
        {"[,1]", "FAIL"},
        {"{\"a\":1 \"b\":2}", "FAIL"},
        {"[1 2]", "FAIL"},
        {"{'a':1}", "FAIL"},
        {"{\"a\" : 1 , \"b\" :[ ] }", "{a:1,b:[]}"},
        {"[1,", "FAIL"},
        {"[1", "FAIL"},
        {"{\"a\":", "FAIL"},
        {"{\"a\"", "FAIL"},
        {"{", "FAIL"},
        // Duplicates and member order.
        {"{\"a\":1,\"a\":2}", "{a:2}"},
        {"{\"b\":1,\"a\":2}", "{a:2,b:1}"},
        // Numbers.
        {"-0.5e2", "-50"},
        {"+5", "5"},
        {".5", "0.5"},
        {"5.", "5"},
        {"007", "7"},
        {"0x1A", "26"},
        {"Infinity", "inf"},
        {"INF", "inf"},
        {"iNfInItY", "inf"},
        {"NaN", "nan"},
        {"nan", "FAIL"},
        {"1e999", "inf"},
        {"-1e999", "-inf"},
        {"-", "FAIL"},
        {"[0.25,-7]", "[0.25,-7]"},
        {"[1.5x]", "FAIL"},
        // Literals.
        {"tru", "FAIL"},
        {"trueish", "true"},
        {"[trueish]", "FAIL"},
        {"false", "false"},
        {"null", "null"},
        {"nul", "FAIL"},
        {"True", "FAIL"},
        // Strings and escapes.
        {"\"\\u00e9\"", "\"\\xC3\\xA9\""},
        {"\"\\u20AC\"", "\"\\xE2\\x82\\xAC\""},
        {"\"\\ud83d\\ude00\"", "\"\\xF0\\x9F\\x98\\x80\""},
        {"\"\\ud83dx\"", "\"\\xED\\xA0\\xBDx\""},
        {"\"\\ud83d\\u0041\"", "\"\\xED\\xA0\\xBDA\""},
        {"\"\\ud83d\\uZZZZ\"", "FAIL"},
        {"\"\\ude00\"", "\"\\xED\\xB8\\x80\""},
        {"\"\\u12", "FAIL"},
        {"\"\\u12G4\"", "FAIL"},
        {"\"\\q\"", "\"q\""},
        {"\"\\u0000z\"", "\"\\x00z\""},
        {"\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"", "\"\\x22\\x5C/\\x08\\x0C\\x0A\\x0D\\x09\""},
        {"\"raw\ttab\"", "\"raw\\x09tab\""},
        {"\"open", "FAIL"},
        {"\"\\", "FAIL"},
        {"\"\\\"", "FAIL"},
        {"{\"\\u0061\":1}", "{a:1}"},
        // Nesting: 32 levels with contents, a 33rd only when empty.
        {nestedArrays(32, "1"), nestedArrays(32, "1")},
        {nestedArrays(33, "1"), "FAIL"},
        {nestedArrays(33, ""), nestedArrays(33, "")},
        {nestedArrays(34, ""), "FAIL"},
        {std::string(31, '[') + "{\"a\":1}" + std::string(31, ']'), std::string(31, '[') + "{a:1}" + std::string(31, ']')},
        {std::string(32, '[') + "{\"a\":1}" + std::string(32, ']'), "FAIL"},
        {std::string(100000, '['), "FAIL"},
    };
}

void checkParseTable()
{
    for (const auto& c : jsonParseCases()) {
        // Cut to 80 characters, since the last row alone is 100000 brackets long.
        SCOPED_TRACE(c.text.substr(0, 80));
        JsonValue out;
        // Filled beforehand so that a failing row also proves the output is left alone, even when
        // the error comes deep inside the text.
        out.kind = JsonValue::kString;
        out.text = "untouched";
        const bool ok = parseJson(c.text, out);
        if (c.expected == "FAIL") {
            EXPECT_FALSE(ok);
            EXPECT_EQ(out.kind, JsonValue::kString);
            EXPECT_EQ(out.text, "untouched");
        } else {
            EXPECT_TRUE(ok);
            EXPECT_EQ(jsonDump(out), c.expected);
        }
    }
}

} // namespace

TEST(LiveJsonReader, EdgeTableInTheCLocale)
{
    checkParseTable();
}

TEST(LiveJsonReader, EdgeTableUnderADecimalCommaLocale)
{
    // Must outlive the table run. The dump writes its numbers under this locale too, so a comma
    // from either side would break rows such as "0.5".
    ScopedGermanNumbers german;
    // Stops here if the locale could not be set, as the rows would then prove nothing new.
    ASSERT_EQ(german.error(), "");
    checkParseTable();
}

TEST(LiveJsonReader, NeverReadsPastTheText)
{
    // Exactly sized buffers without a terminator: AddressSanitizer sees any read past them,
    // and the value shows that the digits after the view were not taken.
    const char digits[] = "12345";
    JsonValue v;
    ASSERT_TRUE(parseJson(std::string_view(digits, 2), v));
    EXPECT_EQ(v.number, 12);
    for (const char* text : {"0.5", "[1,2.5", "\"ab\\u00", "{\"a\":tr", "-1e9"}) {
        SCOPED_TRACE(text);
        // The length leaves out the terminator, so the heap block ends with the text's last
        // character.
        const std::size_t n = std::strlen(text);
        auto exact = std::make_unique<char[]>(n);
        std::memcpy(exact.get(), text, n);
        JsonValue out;
        const bool ok = parseJson(std::string_view(exact.get(), n), out);
        // Only the two bare numbers are complete; the other three stop inside an array, an escape
        // and a literal.
        EXPECT_EQ(ok, text[0] == '0' || text[0] == '-');
    }
    // A zero byte inside the text is a character like any other.
    const std::string withZero("[1,\0]", 5);
    JsonValue z;
    // The zero byte stands where a value is due, so the array is refused.
    EXPECT_FALSE(parseJson(withZero, z));
}

TEST(LiveJsonReader, GettersByKind)
{
    JsonValue o;
    ASSERT_TRUE(parseJson(R"({"zero":0.0,"negZero":-0.0,"two":2,"nan":NaN,"s":"true","t":true,"f29":2.9,
        "m29":-2.9,"wrap":4294967301,"col":4278255360,"high":2147483648,"huge":1e19,"inf":Infinity,
        "arr":["a",1,"b",null],"obj":{"k":"v"},"null":null})",
                          o));
    // As a flag, a number is false only at zero of either sign; NaN counts as true.
    EXPECT_FALSE(o.getBool("zero", true));
    EXPECT_FALSE(o.getBool("negZero", true));
    EXPECT_TRUE(o.getBool("two", false));
    EXPECT_TRUE(o.getBool("nan", false));
    // The text "true" is not converted: both calls return their default.
    EXPECT_TRUE(o.getBool("s", true));
    EXPECT_FALSE(o.getBool("s", false));
    EXPECT_TRUE(o.getBool("t", false));
    EXPECT_FALSE(o.getBool("null", false));
    EXPECT_FALSE(o.getBool("missing", false));

    // Fractions are cut toward zero, not rounded down.
    EXPECT_EQ(o.getInt("f29", 0), 2);
    EXPECT_EQ(o.getInt("m29", 0), -2);
    // 4294967301 is 2^32 + 5, and the low 32 bits are kept.
    EXPECT_EQ(o.getInt("wrap", 0), 5);
    EXPECT_EQ(static_cast<uint32_t>(o.getInt("col", 0)), 0xFF00FF00u);
    EXPECT_EQ(o.getInt("high", 0), INT32_MIN);
    // Beyond the signed 64-bit range, infinite or NaN gives 0 and not the default 7, which is kept
    // for members of another kind.
    EXPECT_EQ(o.getInt("huge", 7), 0);
    EXPECT_EQ(o.getInt("inf", 7), 0);
    EXPECT_EQ(o.getInt("nan", 7), 0);
    EXPECT_EQ(o.getInt("t", 7), 7);
    EXPECT_EQ(o.getInt("s", 7), 7);

    EXPECT_EQ(o.getDouble("t", 1.5), 1.5);
    EXPECT_EQ(o.getDouble("f29", 0), 2.9);
    EXPECT_EQ(o.getString("s", "d"), "true");
    EXPECT_EQ(o.getString("two", "d"), "d");
    // The number and the null are skipped here, while getArray below still counts all four items.
    EXPECT_EQ(o.getStringArray("arr"), (std::vector<std::string> {"a", "b"}));
    EXPECT_TRUE(o.getStringArray("obj").empty());
    EXPECT_TRUE(o.getStringArray("missing").empty());
    ASSERT_NE(o.getArray("arr"), nullptr);
    EXPECT_EQ(o.getArray("arr")->size(), 4u);
    EXPECT_EQ(o.getArray("obj"), nullptr);
    ASSERT_NE(o.getObject("obj"), nullptr);
    EXPECT_EQ(o.getObject("obj")->getString("k"), "v");
    EXPECT_EQ(o.getObject("arr"), nullptr);
    // A member holding null is found, unlike a missing one; names are case-sensitive.
    EXPECT_NE(o.find("null"), nullptr);
    EXPECT_EQ(o.find("Null"), nullptr);

    // Every getter on a value that is not an object finds nothing.
    for (const JsonValue* notObject : {&o.getArray("arr")->at(0), o.find("arr")}) {
        // Both pointers lead into o, so this loop has to run before o is moved from.
        EXPECT_EQ(notObject->find("a"), nullptr);
        EXPECT_TRUE(notObject->getBool("a", true));
        EXPECT_EQ(notObject->getInt("a", 9), 9);
        EXPECT_EQ(notObject->getDouble("a", 9.5), 9.5);
        EXPECT_EQ(notObject->getString("a", "d"), "d");
        EXPECT_EQ(notObject->getArray("a"), nullptr);
        EXPECT_EQ(notObject->getObject("a"), nullptr);
        EXPECT_TRUE(notObject->getStringArray("a").empty());
    }

    // A moved value gives up its contents.
    JsonValue taken = std::move(o);
    EXPECT_EQ(taken.members.size(), 16u);
    EXPECT_TRUE(o.members.empty());
}
