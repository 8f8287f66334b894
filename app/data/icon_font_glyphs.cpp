#include "app/data/icon_font_glyphs.h"

#include <QFontDatabase>
#include <QStringList>

#include <array>
#include <mutex>
#include <utility>

namespace {

// Stored code point (as the icon choices give it) -> the code point of the same glyph
// name in MaterialIcons-Regular.ttf of the Debian package.
constexpr std::array<std::pair<std::int64_t, char32_t>, 40> kIconFontGlyphs = {{
    {0xE265, 0xE061},  // fiber_manual_record
    {0xE0EE, 0xEA0B},  // bolt
    {0xE3AB, 0xE0C8},  // location_on
    {0xE556, 0xE8B5},  // schedule
    {0xE122, 0xE935},  // calendar_today
    {0xE3E1, 0xE029},  // mic
    {0xE6A8, 0xE04B},  // videocam
    {0xE4CB, 0xE037},  // play_arrow
    {0xE126, 0xE0B0},  // call
    {0xE3C3, 0xE158},  // mail
    {0xE366, 0xE894},  // language
    {0xE28E, 0xE153},  // flag
    {0xE22C, 0xEA23},  // emoji_events
    {0xE5F9, 0xE838},  // star
    {0xE25B, 0xE87D},  // favorite
    {0xE65B, 0xE8DC},  // thumb_up
    {0xE159, 0xE86C},  // check_circle
    {0xE139, 0xE5C9},  // cancel
    {0xE6CB, 0xE002},  // warning
    {0xE33C, 0xE88E},  // info
    {0xE0A0, 0xE5D8},  // arrow_upward
    {0xE097, 0xE5DB},  // arrow_downward
    {0xE09B, 0xE5C8},  // arrow_forward
    {0xE092, 0xE5C4},  // arrow_back
    {0xE67F, 0xE8E5},  // trending_up
    {0xE67D, 0xE8E3},  // trending_down
    {0xE0CC, 0xE26B},  // bar_chart
    {0xE4C3, 0xE6C4},  // pie_chart
    {0xE2EE, 0xF233},  // groups
    {0xE491, 0xE7FD},  // person
    {0xE32C, 0xE175},  // how_to_vote
    {0xE6D9, 0xE430},  // wb_sunny
    {0xF05A2, 0xE798}, // water_drop
    {0xF04E1, 0xEAF7}, // currency_rupee
    {0xE5E7, 0xEA27},  // sports_cricket
    {0xE5F2, 0xEA2F},  // sports_soccer
    {0xE392, 0xEF55},  // local_fire_department
    {0xE3A2, 0xEF56},  // local_police
    {0xE396, 0xE548},  // local_hospital
    {0xE593, 0xE80D},  // share
}};

constexpr const char* kIconFontFile = "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";

} // namespace

std::optional<char32_t> iconFontCodePoint(std::int64_t storedCodePoint)
{
    for (const auto& [stored, font] : kIconFontGlyphs) {
        if (stored == storedCodePoint)
            return font;
    }
    return std::nullopt;
}

QString iconFontFamily()
{
    static std::once_flag once;
    static QString family;
    std::call_once(once, [] {
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(kIconFontFile));
        const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        if (!families.isEmpty())
            family = families.first();
    });
    return family;
}
