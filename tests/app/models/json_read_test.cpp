/*
 * Checks the readers that turn JSON values into C++ values. The lenient number readers take a
 * pointer to a value and give nothing when it cannot be used. The strict readers take a map, a key
 * and usually a default, which stands in for an absent or null value, and throw JsonReadError when
 * the value has the wrong kind or range. parseDocument is held against the JSON library's own
 * callback parser, run on the same texts with the same depth limit.
 */
#include "app/models/json_read.h"
#include "model_test_util.h"

#include <gtest/gtest.h>

#include <optional>

using namespace jsonread;
using modeltest::j;

namespace {

// One JSON value with the answer of both lenient readers. An empty optional means the reader must
// refuse the value, not return zero.
struct LenientCase {
    const char* name;
    const char* value;  // JSON text
    std::optional<std::int64_t> asInt;
    std::optional<double> asReal;
};

class LenientNumbers : public ::testing::TestWithParam<LenientCase> {};

TEST_P(LenientNumbers, FollowTheNumberOrNumericTextRule)
{
    const LenientCase& c = GetParam();
    const Json v = Json::parse(c.value);
    // Both readers see the same value because their answers can differ: the number 2999.9 gives
    // the integer 2999, but the text "12.5" gives no integer at all, only a real.
    EXPECT_EQ(toIntLenient(&v), c.asInt);
    EXPECT_EQ(toRealLenient(&v), c.asReal);
}

// Values beyond the 64-bit signed range must give no integer instead of wrapping.
// 18446744073709551615 is the largest unsigned 64-bit number, so it parses as an integer and still
// has to be refused, while the real reader accepts it. The text "nan" is refused by both readers,
// so no NaN gets into a model this way.
INSTANTIATE_TEST_SUITE_P(
    Table, LenientNumbers,
    ::testing::Values(LenientCase{"integer", "1500", 1500, 1500.0},
                      LenientCase{"real_truncates_toward_zero", "2999.9", 2999, 2999.9},
                      LenientCase{"negative_real", "-7.8", -7, -7.8},
                      LenientCase{"integer_text", "\"1500\"", 1500, 1500.0},
                      LenientCase{"real_text", "\"12.5\"", std::nullopt, 12.5},
                      LenientCase{"padded_text", "\" 42 \"", 42, 42.0},
                      LenientCase{"word", "\"bold\"", std::nullopt, std::nullopt},
                      LenientCase{"empty_text", "\"\"", std::nullopt, std::nullopt},
                      LenientCase{"flag", "true", std::nullopt, std::nullopt},
                      LenientCase{"list", "[1]", std::nullopt, std::nullopt},
                      LenientCase{"huge_real", "1e300", std::nullopt, 1e300},
                      LenientCase{"huge_integer_text", "\"99999999999999999999999\"", std::nullopt, 1e23},
                      LenientCase{"unsigned_beyond_int64", "18446744073709551615", std::nullopt, 18446744073709551615.0},
                      LenientCase{"nan_text", "\"nan\"", std::nullopt, std::nullopt}),
    [](const ::testing::TestParamInfo<LenientCase>& info) { return std::string(info.param.name); });

TEST(LenientNumbers, AbsentValueGivesNothing)
{
    EXPECT_FALSE(toIntLenient(nullptr));
    EXPECT_FALSE(toRealLenient(nullptr));
    // A null QString and an empty one compare equal in Qt, so this holds for either.
    EXPECT_EQ(textForm(nullptr), QString());
}

TEST(StrictReaders, AbsentOrNullTakesTheDefault)
{
    // Key "a" is present with an explicit null and "b" is absent; both must lead to the default.
    const Json m = j(R"({"a": null})");
    EXPECT_EQ(string(m, "a", "d"), "d");
    EXPECT_EQ(real(m, "a", 2.5), 2.5);
    EXPECT_EQ(integer(m, "b", 7), 7);
    EXPECT_TRUE(flag(m, "a", true));
    EXPECT_FALSE(optString(m, "a"));
    EXPECT_EQ(colour(m, "a", 0xFF000000u), 0xFF000000u);
}

TEST(StrictReaders, RealsTakeAnyNumberAndIntegersTheirIntegerPart)
{
    const Json m = j(R"({"i": 45, "r": 1920.7, "n": -3.9})");
    EXPECT_DOUBLE_EQ(real(m, "i", 0), 45.0);
    EXPECT_EQ(integer(m, "r", 0), 1920);
    // The fraction is cut toward zero, so -3.9 gives -3, where rounding down would give -4.
    EXPECT_EQ(integer(m, "n", 0), -3);
    EXPECT_EQ(int32(m, "r", 0), 1920);
}

TEST(StrictReaders, IntegerOnlyKeysRefuseReals)
{
    // The parser keeps 700.0 as a real although its value is whole, so strictInteger refuses it by
    // kind and not by value.
    const Json m = j(R"({"w": 700.0, "ok": 700})");
    EXPECT_EQ(strictInteger(m, "ok", 0), 700);
    EXPECT_THROW(strictInteger(m, "w", 0), JsonReadError);
}

TEST(StrictReaders, WrongKindsFailWithTheKeyInTheMessage)
{
    // The text "20" would pass the lenient readers; here it is an error, as is 1 for a flag.
    const Json m = j(R"({"size": "20", "bold": 1, "name": 5, "map": [1]})");
    try {
        real(m, "size", 0);
        // Reached only when real() returns normally. The explicit try is used because the path and
        // message of the caught error are checked too.
        FAIL() << "no error";
    } catch (const JsonReadError& e) {
        EXPECT_EQ(e.path(), "size");
        EXPECT_NE(std::string(e.what()).find("expected a number"), std::string::npos);
    }
    EXPECT_THROW(flag(m, "bold", false), JsonReadError);
    EXPECT_THROW(string(m, "name"), JsonReadError);
    EXPECT_THROW(optMap(m, "map"), JsonReadError);
}

TEST(StrictReaders, HugeNumbersFailInsteadOfOverflowing)
{
    // The last value is 1000 times 2 to the 32nd, so its low 32 bits are zero: a plain narrowing
    // to int32 would silently give 0. It fits in 64 bits, so it is the int32 range check that has
    // to catch it.
    const Json m = j(R"({"a": 1e300, "b": 18446744073709551615, "c": 4294967296000})");
    EXPECT_THROW(integer(m, "a", 0), JsonReadError);
    EXPECT_THROW(integer(m, "b", 0), JsonReadError);
    EXPECT_THROW(int32(m, "c", 0), JsonReadError);
    EXPECT_DOUBLE_EQ(real(m, "a", 0), 1e300);
}

struct ColourCase {
    const char* name;
    const char* value;
    std::uint32_t expected;
};

class Colours : public ::testing::TestWithParam<ColourCase> {};

// Colours are 32-bit ARGB values that may be stored as signed, unsigned or real numbers. For
// example -16777216 and 4278190080.0 both end up as 0xFF000000, opaque black.
TEST_P(Colours, KeepTheLow32BitsOfTheIntegerPart)
{
    const Json m = Json::object({{"c", Json::parse(GetParam().value)}});
    EXPECT_EQ(colour(m, "c", 0), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, Colours,
                         ::testing::Values(ColourCase{"opaque_white", "4294967295", 0xFFFFFFFFu},
                                           ColourCase{"real_number", "4278190080.0", 0xFF000000u},
                                           ColourCase{"signed_argb", "-16777216", 0xFF000000u},
                                           ColourCase{"transparent_red", "16711680", 0x00FF0000u}),
                         [](const ::testing::TestParamInfo<ColourCase>& info) { return std::string(info.param.name); });

// What the reader answered before it was made linear: the library's callback parser with
// the same depth rule. The one-pass reader must give the same document (key order and
// repeated keys included) or the same error text.
std::string callbackParserOutcome(const std::string& text, int maxDepth)
{
    // A private type with no base class keeps the depth stop apart from the library's own
    // exceptions, which have a handler and message of their own.
    struct TooDeep {};
    try {
        return Json::parse(text, [maxDepth](int depth, Json::parse_event_t, Json&) {
                   // The library reports a container's opening with the depth of its parent. With
                   // a limit of 3, "[[[[]]]]" therefore passes, since the fourth bracket reports
                   // 3, but a value or key inside that fourth container reports 4 and stops the
                   // parse.
                   if (depth > maxDepth)
                       throw TooDeep{};
                   return true;
               }).dump();
    } catch (const TooDeep&) {
        return "error: not valid JSON: nested more than " + std::to_string(maxDepth) + " levels deep";
    } catch (const Json::exception& e) {
        return std::string("error: not valid JSON: ") + e.what();
    }
}

// Turns success and failure alike into one string, so a single comparison covers the document, its
// key order and the error text.
std::string readerOutcome(const std::string& text, int maxDepth)
{
    try {
        return parseDocument(text, maxDepth).dump();
    } catch (const JsonReadError& e) {
        return std::string("error: ") + e.what();
    }
}

TEST(ParseDocument, AnswersLikeTheCallbackParser)
{
    // Builds an object with 40 distinct keys, then repeats k5 and k0 and adds a new one, so
    // repeated keys are also tried in a large object. The comma left by the loop's last round
    // joins the two parts.
    std::string manyKeys = "{";
    for (int i = 0; i < 40; ++i)
        manyKeys += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ",";
    manyKeys += "\"k5\": \"again\", \"k0\": [1], \"new\": null}";
    const std::string cases[] = {
        "{\"b\": 1, \"a\": 2, \"b\": 3}",
        "{\"a\": {\"x\": 1}, \"a\": [2]}",
        manyKeys,
        "[[[]]]", "[[[1]]]", "[[[[]]]]", "[[[{}]]]", "[[{\"k\": 1}]]", "[[[{\"k\": 1}]]]",
        "{\"a\": {\"b\": {}}}", "{\"a\": {\"b\": {\"c\": 1}}}", "{\"a\": {\"b\": {\"c\": {}}}}",
        "[[[[[x", "[1, [2, [3]], {\"a\": [true, false, null]}, -0.5, 1e3, 18446744073709551615, \"t\\u00e9\"]",
        "", "  ", "[1, 2", "{\"a\" 1}", "{\"a\": [}", "[1e400]", "1 2", "{\"a\": 1,}", "\"\\ud800\"", "[1]]",
    };
    // The limit of 3 lets short texts fall on both sides of it. The list also holds empty, cut-off
    // and trailing input, where the error text must match as well.
    for (const std::string& text : cases)
        EXPECT_EQ(readerOutcome(text, 3), callbackParserOutcome(text, 3)) << text;
}

TEST(JsonReadError, NestedPathsJoin)
{
    const JsonReadError inner("fontSize", "expected a number, got text");
    // Each call to within puts one more level in front, so the error is extended from the
    // innermost key outward as it passes up through the callers.
    const JsonReadError outer = inner.within("stickers[1]").within("steps[0]");
    EXPECT_EQ(outer.path(), "steps[0].stickers[1].fontSize");
    EXPECT_EQ(std::string(outer.what()), "steps[0].stickers[1].fontSize: expected a number, got text");
}

} // namespace
