/*
 * Checks how stored colour text becomes a colour and is written back. Tables of inputs go through
 * ColorParser::parse, and the result is compared as packed ARGB, as the alpha it keeps or as rgba
 * text. Text that cannot be read gives fully transparent black, not an error.
 */
#include <gtest/gtest.h>

#include "app/utils/color_parser.h"

namespace {

TEST(ColorParser, ParsesEveryStoredForm)
{
    struct Case {
        const char* text;
        quint32 argb;
    };
    // Channels keep their low eight bits: 300 becomes 0x2C and -1 becomes 0xFF. An alpha that is
    // no number counts as opaque, and hex forms put alpha first, so #8f00 is 88 FF 00 00.
    const Case cases[] = {
        {"red", 0xFFF44336u},          {"  RED ", 0xFFF44336u},       {"dark red", 0u},
        {"transparent", 0u},           {"", 0u},                      {"   ", 0u},
        {"rgba(255, 0, 0, 0.5)", 0x80FF0000u}, {"rgba(255,0,0)", 0u},  {"rgb(1,2,3,4)", 0u},
        {"rgb(1,2,3)", 0xFF010203u},   {"rgba(300,0,0,x)", 0xFF2C0000u}, {"rgb(-1,256,0)", 0xFFFF0000u},
        {"#fff", 0xFFFFFFFFu},         {"#8f00", 0x88FF0000u},        {"#80ff0000", 0x80FF0000u},
        {"#0000", 0u},                 {"#12345", 0u},                {"#ggg", 0u},
        {"#+fffff", 0u},               {"#00FF00", 0xFF00FF00u},      {"blue", 0xFF2196F3u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColorParser::parse(QString::fromUtf8(c.text)).argb(), c.argb) << c.text;
}

TEST(ColorParser, AlphaIsKeptAsReadAndClampedWhenDrawn)
{
    const ParsedColor loud = ColorParser::parse(QStringLiteral("rgba(10,20,30,5)"));
    EXPECT_DOUBLE_EQ(loud.alpha, 5.0);
    EXPECT_EQ(ColorParser::toRgbaString(loud), QStringLiteral("rgba(10,20,30,5.00)"));
    EXPECT_EQ(loud.toQColor().alpha(), 255);
    EXPECT_EQ(ColorParser::parse(QStringLiteral("rgba(10,20,30,-2)")).toQColor().alpha(), 0);
    // 0x80 is 128 of 255, a little over one half, and is not rounded to 0.5.
    EXPECT_DOUBLE_EQ(ColorParser::parse(QStringLiteral("#80ff0000")).alpha, 128.0 / 255.0);
}

TEST(ColorParser, WritesRgbaText)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"red", "rgba(244,67,54,1.00)"},
        {"rgba(255, 0, 0, 0.5)", "rgba(255,0,0,0.50)"},
        {"rgba(1,2,3,0.333333)", "rgba(1,2,3,0.33)"},
        {"nothing", "rgba(0,0,0,0.00)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColorParser::toRgbaString(ColorParser::parse(QString::fromUtf8(c.in))), QString::fromUtf8(c.out)) << c.in;
}

} // namespace
