// The lenient argument readers shared by the native plug-ins.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "plugins/common/channel_args.h"
#include "plugins/common/channel_guard.h"
#include "test_values.h"

using namespace fftest;
using namespace tarnwick;

namespace {

struct IntCase {
    // Used as the suffix of the generated test name, so it must be unique and hold only letters,
    // digits and underscores.
    const char* name;
    EncodableValue value;
    // The distinct default shows whether a reader fell back: 7 is not what any convertible row
    // yields.
    int32_t expected; // with default 7
};

class MapGetIntTest : public ::testing::TestWithParam<IntCase> {};

TEST_P(MapGetIntTest, ReadsAs32BitInteger)
{
    // The value sits under a key that is present, so a result of 7 comes from its kind or its NaN,
    // not from a missing key.
    const IntCase& c = GetParam();
    EncodableMap map = M({{"k", c.value}});
    EXPECT_EQ(mapGetInt(map, "k", 7), c.expected);
}

// Wide integers wrap while doubles saturate. 0x1'0000'0005 keeps its low 32 bits and reads 5, and
// 0xFF00FF00 keeps its bit pattern as -16711936, which lets packed colours through. 1e12 stops at
// 2147483647 instead.
INSTANTIATE_TEST_SUITE_P(
    Values, MapGetIntTest,
    ::testing::Values(
        IntCase{"Int32", EncodableValue(int32_t(-12)), -12},
        IntCase{"Int64ArgbKeepsLow32Bits", I64(0xFF00FF00LL), int32_t(0xFF00FF00u)},
        IntCase{"Int64Large", I64(0x1'0000'0005LL), 5},
        IntCase{"DoubleTruncatesTowardZero", EncodableValue(1280.9), 1280},
        IntCase{"NegativeDoubleTruncatesTowardZero", EncodableValue(-2.7), -2},
        IntCase{"HugeDoubleSaturates", EncodableValue(1e12), std::numeric_limits<int32_t>::max()},
        IntCase{"NaNGivesDefault", EncodableValue(std::nan("")), 7},
        IntCase{"TextGivesDefault", EncodableValue("25"), 7},
        IntCase{"BoolGivesDefault", EncodableValue(true), 7},
        IntCase{"NullGivesDefault", EncodableValue(), 7}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChannelArgs, ScalarReadersTakeOnlyTheirKinds)
{
    EncodableMap map = M({{"b", EncodableValue(true)},
                          {"one", EncodableValue(int32_t(1))},
                          {"d", EncodableValue(2.5)},
                          {"i", EncodableValue(int32_t(12))},
                          {"l", I64(1LL << 40)},
                          {"s", EncodableValue("text")}});
    EXPECT_TRUE(mapGetBool(map, "b", false));
    EXPECT_FALSE(mapGetBool(map, "one", false)) << "an integer is not a bool";
    EXPECT_DOUBLE_EQ(mapGetDouble(map, "d", 0), 2.5);
    EXPECT_DOUBLE_EQ(mapGetDouble(map, "i", 0), 12.0);
    // 2^40 is below 2^53, so the double holds it exactly, and a reader that went through 32 bits
    // would give 0.
    EXPECT_DOUBLE_EQ(mapGetDouble(map, "l", 0), double(1LL << 40));
    EXPECT_DOUBLE_EQ(mapGetDouble(map, "s", -1), -1.0);
    EXPECT_EQ(mapGetString(map, "s", "x"), "text");
    EXPECT_EQ(mapGetString(map, "i", "x"), "x");
    EXPECT_EQ(mapGetString(map, "missing", "x"), "x");
}

// Keys match by kind as well as by content: the integer key 1 is not found under the text "1", so
// the reader falls back to 9.
TEST(ChannelArgs, KeysOfOtherKindsNeverMatch)
{
    EncodableMap map;
    map[EncodableValue(int32_t(1))] = EncodableValue(int32_t(5));
    EXPECT_EQ(findMapValue(map, "1"), nullptr);
    EXPECT_EQ(mapGetInt(map, "1", 9), 9);
}

TEST(ChannelArgs, TryGetReadersTellAbsentFromWrongKind)
{
    EncodableMap map = M({{"null", EncodableValue()},
                          {"text", EncodableValue("x")},
                          {"num", EncodableValue(3.9)},
                          {"flag", EncodableValue(true)}});
    // A starting value that no reader would produce here, so an unwanted write shows.
    int32_t i = 42;
    EXPECT_FALSE(mapTryGetInt(map, "missing", i));
    EXPECT_FALSE(mapTryGetInt(map, "null", i));
    EXPECT_EQ(i, 42) << "absent or null leaves the out value untouched";
    EXPECT_TRUE(mapTryGetInt(map, "num", i));
    EXPECT_EQ(i, 3);
    // True means the key was present and not null, not that its value was usable. The caller's old
    // value is then overwritten, so an unsuitable kind resets a setting, while an absent key keeps
    // it.
    EXPECT_TRUE(mapTryGetInt(map, "text", i));
    EXPECT_EQ(i, 0) << "another kind gives 0";

    double d = 1.5;
    EXPECT_TRUE(mapTryGetDouble(map, "flag", d));
    EXPECT_EQ(d, 0.0);
    bool b = true;
    // Starts as true so that the reset to false can be seen.
    EXPECT_TRUE(mapTryGetBool(map, "num", b));
    EXPECT_FALSE(b);
    std::string s = "keep";
    EXPECT_FALSE(mapTryGetString(map, "null", s));
    EXPECT_EQ(s, "keep");
    EXPECT_TRUE(mapTryGetString(map, "num", s));
    EXPECT_EQ(s, "");
}

TEST(ChannelArgs, DoubleListAppendsNumbersAndSkipsTheRest)
{
    EncodableMap map = M({{"times", L({EncodableValue(0.5), EncodableValue(int32_t(2)), EncodableValue("x"),
                                       I64(3), EncodableValue()})},
                          {"notList", EncodableValue(1.0)}});
    // The 9.0 already in the list shows that the reader appends and does not clear first, so a
    // caller reusing a list has to empty it itself.
    std::vector<double> out{9.0};
    mapGetDoubleList(map, "times", out);
    // Of five elements the text and the null drop out, and both integer widths become doubles. The
    // result closes up, so positions no longer match the source list.
    EXPECT_EQ(out, (std::vector<double>{9.0, 0.5, 2.0, 3.0}));
    mapGetDoubleList(map, "notList", out);
    mapGetDoubleList(map, "missing", out);
    EXPECT_EQ(out.size(), 4u) << "a value that is not a list leaves the list unchanged";
}

TEST(ChannelArgs, MapListSkipsEntriesThatAreNotMaps)
{
    EncodableMap map = M({{"list", L({EncodableValue(M({{"a", EncodableValue(1)}})), EncodableValue("x"),
                                      EncodableValue(M({}))})},
                          {"map", EncodableValue(M({}))}});
    // An empty map still counts as a map, so two of the three entries remain.
    EXPECT_EQ(mapGetMapList(map, "list").size(), 2u);
    EXPECT_TRUE(mapGetMapList(map, "map").empty());
    EXPECT_NE(mapGetMap(map, "map"), nullptr);
    // A pointer result lets a caller tell a value of another kind, which gives null, from a map
    // that is merely empty.
    EXPECT_EQ(mapGetMap(map, "list"), nullptr);
}

} // namespace

namespace {

// The edge every plug-in channel runs its handlers behind.
struct GuardedAnswer {
    std::string code, message;
    // Counts success, error and not-implemented alike, so a second answer of whichever kind shows
    // as 2.
    int answers = 0;
};

// The callbacks hold the answer by reference, so it must outlive the result and whatever keeps
// that result.
std::unique_ptr<engine::MethodResult> recordingResult(GuardedAnswer& answer)
{
    return std::make_unique<engine::MethodResultFunctions>(
        [&answer](const EncodableValue&) { ++answer.answers; },
        [&answer](const std::string& code, const std::string& message, const EncodableValue&) {
            answer.code = code;
            answer.message = message;
            ++answer.answers;
        },
        [&answer] { ++answer.answers; });
}

TEST(ChannelGuard, AThrowingHandlerIsAnsweredOnceWithAnErrorAndItsMethodLogged)
{
    GuardedAnswer thrown;
    ::testing::internal::CaptureStderr();
    // The handler lets go of its result unanswered as the exception unwinds, so the error has to
    // come from the guard.
    runGuardedCall("Test", "FAILED", "startPreview", recordingResult(thrown),
                   [](std::unique_ptr<engine::MethodResult>) { throw std::length_error("vector::_M_default_append"); });
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(thrown.answers, 1);
    EXPECT_EQ(thrown.code, "FAILED");
    // The caller learns just the method's name; the exception's own text goes to the log checked
    // below.
    EXPECT_EQ(thrown.message, "startPreview failed");
    EXPECT_NE(log.find("[Test] startPreview failed: vector::_M_default_append"), std::string::npos) << log;

    // A handler that answered before it threw keeps its answer; one that kept its result for
    // later answers through it.
    GuardedAnswer answered;
    ::testing::internal::CaptureStderr();
    // Throwing an int covers exceptions that do not derive from std::exception and so carry no
    // text.
    runGuardedCall("Test", "FAILED", "grab", recordingResult(answered), [](std::unique_ptr<engine::MethodResult> r) {
        r->success();
        throw 7;
    });
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(answered.answers, 1);
    // An empty code shows that the one answer was the success and no error replaced it.
    EXPECT_TRUE(answered.code.empty());

    GuardedAnswer later;
    // Declared after the answer it reports to, so it is destroyed first and its callbacks never
    // refer to a dead object.
    std::unique_ptr<engine::MethodResult> kept;
    runGuardedCall("Test", "FAILED", "offer", recordingResult(later),
                   [&kept](std::unique_ptr<engine::MethodResult> r) { kept = std::move(r); });
    // Returning without an answer is no failure: the guard must stay silent while the handler
    // still holds the result.
    EXPECT_EQ(later.answers, 0);
    kept->error("BUSY", "later");
    EXPECT_EQ(later.code, "BUSY");
    EXPECT_EQ(later.answers, 1);
}

TEST(ChannelGuard, PictureSizesAndFiniteNumbersAreBounded)
{
    const PictureSizeBounds bounds{16, 7680, int64_t(7680) * 4320};
    EXPECT_EQ(pictureSizeRefusal("The canvas", 1920, 1080, bounds), "");
    // Both sides share one range, so portrait passes too. Its area is exactly 33177600, which
    // shows that the limit is inclusive.
    EXPECT_EQ(pictureSizeRefusal("The canvas", 4320, 7680, bounds), "");
    EXPECT_EQ(pictureSizeRefusal("The canvas", 100000, 100000, bounds),
              "The canvas must be 16 to 7680 pixels a side and at most 33177600 pixels, not 100000x100000");
    // Each pair breaks a bound of its own: 7681x16 has a small area but too long a side, while
    // 7680x7680 has allowed sides but 58982400 pixels. The last pair's product does not fit in 32
    // bits.
    for (const auto& [w, h] : {std::pair{-5, 0}, {15, 100}, {7681, 16}, {7680, 7680}, {2147483647, 2147483647}})
        EXPECT_NE(pictureSizeRefusal("The canvas", w, h, bounds), "") << w << "x" << h;

    // NaN and infinity give the fallback 0.4, not the nearest bound; finite numbers are clamped,
    // so 1e300 becomes 1.0.
    EXPECT_EQ(finiteWithin(std::nan(""), 0.0, 1.0, 0.4), 0.4);
    EXPECT_EQ(finiteWithin(std::numeric_limits<double>::infinity(), 0.0, 1.0, 0.4), 0.4);
    EXPECT_EQ(finiteWithin(1e300, 0.0, 1.0, 0.4), 1.0);
    EXPECT_EQ(finiteWithin(-1e300, 0.0, 1.0, 0.4), 0.0);
    EXPECT_EQ(finiteWithin(0.25, 0.0, 1.0, 0.4), 0.25);
}

} // namespace
