#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "live/common/live_numbers.h"
#include "live/web/live_player_page.h"
#include "live_test_locale.h"

using namespace tarnwicklive;

namespace {

struct ReadNumberCase {
    std::string text;
    double value; // NaN: the result must be NaN
    std::size_t consumed;
};

// What strtod takes in the "C" locale, whatever the process locale is.
void checkNumberReading()
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const ReadNumberCase cases[] = {
        {"0.5", 0.5, 3},    {"+5", 5, 2},         {".5", 0.5, 2},    {"5.", 5, 2},
        {"007", 7, 3},      {"0x1A", 26, 4},      {"-0.5e2", -50, 6}, {"Infinity", inf, 8},
        {"INF", inf, 3},    {"NaN", nan, 3},      {"1e999", inf, 5}, {"-1e999", -inf, 6},
        {"1,5", 1, 1},      {"12]", 12, 2},       {"-", 0, 0},       {"x", 0, 0},
        {"", 0, 0},         {"3.25 tail", 3.25, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::size_t consumed = 99;
        const double v = readDouble(c.text, consumed);
        EXPECT_EQ(consumed, c.consumed);
        if (std::isnan(c.value))
            EXPECT_TRUE(std::isnan(v));
        else
            EXPECT_EQ(v, c.value);
    }
    // A view that ends inside a longer number stops at its own end.
    std::size_t consumed = 0;
    EXPECT_EQ(readDouble(std::string_view("12345", 2), consumed), 12);
    EXPECT_EQ(consumed, 2u);

    EXPECT_EQ(writeFixed(1.7777778), "1.777778");
    EXPECT_EQ(writeFixed(29.97, 3), "29.970");
    EXPECT_EQ(writeFixed(-0.5, 2), "-0.50");
    EXPECT_EQ(writeFixed(3.0, 0), "3");
    EXPECT_EQ(writeFixed(1e300, 1).size(), 303u);
    EXPECT_EQ(writeShortest(0.5), "0.5");
}

} // namespace

TEST(LiveNumbers, ReadAndWriteInTheCLocale)
{
    checkNumberReading();
}

TEST(LiveNumbers, ReadAndWriteUnderADecimalCommaLocale)
{
    ScopedGermanNumbers german;
    ASSERT_EQ(german.error(), "");
    // The fault the helpers guard against: the process locale's strtod stops at ".".
    ASSERT_EQ(std::strtod("0.5", nullptr), 0.0);
    checkNumberReading();
}

// The page player's state line and its command scripts, whose numbers a decimal-comma
// locale once refused ("%lf" stopped at the full stop) or wrote with a comma.
TEST(LiveNumbers, PagePlayerStateLinesAndScriptsUnderADecimalCommaLocale)
{
    ScopedGermanNumbers german;
    ASSERT_EQ(german.error(), "");
    namespace pp = tarnwicklive::playerpage;
    PagePlayerState state;
    ASSERT_TRUE(pp::readStateLine("tkestate:12.50,300.00,1,0,0.800", state));
    EXPECT_DOUBLE_EQ(state.timeSec, 12.5);
    EXPECT_DOUBLE_EQ(state.durationSec, 300);
    EXPECT_TRUE(state.paused);
    EXPECT_FALSE(state.live);
    EXPECT_DOUBLE_EQ(state.volume, 0.8);
    for (const char* bad : {"tkestate:12,5,300,0,0,1", "tkestate:1.0,x,1,1,0.1", "tkestate:1,2,3,4", "tkestate:nan,1,0,0,1"})
        EXPECT_FALSE(pp::readStateLine(bad, state)) << bad;
    EXPECT_EQ(pp::seekScript(2.5), "try{window.tkeSeek&&tkeSeek(2.500)}catch(e){}");
    EXPECT_EQ(pp::volumeScript(0.25), "try{window.tkeVol&&tkeVol(0.250)}catch(e){}");
}

TEST(LiveNumbers, SaturatingIntAndTolerantClamp)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double in;
        int32_t out;
    } cases[] = {
        {2.9, 2},
        {-2.9, -2},
        {std::nan(""), 0},
        {inf, std::numeric_limits<int32_t>::max()},
        {-inf, std::numeric_limits<int32_t>::min()},
        {1e99, std::numeric_limits<int32_t>::max()},
        {-3e9, std::numeric_limits<int32_t>::min()},
        {2147483646.9, 2147483646},
        {-2147483648.0, std::numeric_limits<int32_t>::min()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(saturatingInt(c.in), c.out);
    }
    EXPECT_EQ(tolerantClamp(5, 0, 3), 3);
    EXPECT_EQ(tolerantClamp(-1, 0, 3), 0);
    EXPECT_EQ(tolerantClamp(2, 4, 1), 4); // crossed bounds give the lower one
    EXPECT_TRUE(std::isnan(tolerantClamp(std::nan(""), 0.0, 1.0)));
}
