// The lenient argument readers shared by the native plug-ins.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "plugins/common/channel_args.h"
#include "test_values.h"

using namespace fftest;
using namespace tarnwick;

namespace {

struct IntCase {
    const char* name;
    EncodableValue value;
    int32_t expected; // with default 7
};

class MapGetIntTest : public ::testing::TestWithParam<IntCase> {};

TEST_P(MapGetIntTest, ReadsAs32BitInteger)
{
    const IntCase& c = GetParam();
    EncodableMap map = M({{"k", c.value}});
    EXPECT_EQ(mapGetInt(map, "k", 7), c.expected);
}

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
    EXPECT_DOUBLE_EQ(mapGetDouble(map, "l", 0), double(1LL << 40));
    EXPECT_DOUBLE_EQ(mapGetDouble(map, "s", -1), -1.0);
    EXPECT_EQ(mapGetString(map, "s", "x"), "text");
    EXPECT_EQ(mapGetString(map, "i", "x"), "x");
    EXPECT_EQ(mapGetString(map, "missing", "x"), "x");
}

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
    int32_t i = 42;
    EXPECT_FALSE(mapTryGetInt(map, "missing", i));
    EXPECT_FALSE(mapTryGetInt(map, "null", i));
    EXPECT_EQ(i, 42) << "absent or null leaves the out value untouched";
    EXPECT_TRUE(mapTryGetInt(map, "num", i));
    EXPECT_EQ(i, 3);
    EXPECT_TRUE(mapTryGetInt(map, "text", i));
    EXPECT_EQ(i, 0) << "another kind gives 0";

    double d = 1.5;
    EXPECT_TRUE(mapTryGetDouble(map, "flag", d));
    EXPECT_EQ(d, 0.0);
    bool b = true;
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
    std::vector<double> out{9.0};
    mapGetDoubleList(map, "times", out);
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
    EXPECT_EQ(mapGetMapList(map, "list").size(), 2u);
    EXPECT_TRUE(mapGetMapList(map, "map").empty());
    EXPECT_NE(mapGetMap(map, "map"), nullptr);
    EXPECT_EQ(mapGetMap(map, "list"), nullptr);
}

} // namespace
