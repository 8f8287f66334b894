/*
 * Keeps the icon table and searches it from the top, from name to code point and back. The order
 * of the array is the order the gallery gets.
 */
#include "app/models/live/elements/icon_choices.h"

#include <array>

namespace {

// The size must match the rows: with too few, the remaining entries would be zero-filled and count
// as icons with a blank name and code point 0. Some code points, such as 0xF05A2, exceed 16 bits
// and need two QChars in a string.
constexpr std::array<IconChoice, 40> kIconChoices = {{
    {"Live", "fiber_manual_record", 0xE265},
    {"Breaking", "bolt", 0xE0EE},
    {"Location", "location_on", 0xE3AB},
    {"Time", "schedule", 0xE556},
    {"Date", "calendar_today", 0xE122},
    {"Mic", "mic", 0xE3E1},
    {"Camera", "videocam", 0xE6A8},
    {"Play", "play_arrow", 0xE4CB},
    {"Phone", "call", 0xE126},
    {"Mail", "mail", 0xE3C3},
    {"Web", "language", 0xE366},
    {"Flag", "flag", 0xE28E},
    {"Trophy", "emoji_events", 0xE22C},
    {"Star", "star", 0xE5F9},
    {"Heart", "favorite", 0xE25B},
    {"Like", "thumb_up", 0xE65B},
    {"Check", "check_circle", 0xE159},
    {"Cross", "cancel", 0xE139},
    {"Warning", "warning", 0xE6CB},
    {"Info", "info", 0xE33C},
    {"Up", "arrow_upward", 0xE0A0},
    {"Down", "arrow_downward", 0xE097},
    {"Right", "arrow_forward", 0xE09B},
    {"Left", "arrow_back", 0xE092},
    {"Trend up", "trending_up", 0xE67F},
    {"Trend down", "trending_down", 0xE67D},
    {"Chart", "bar_chart", 0xE0CC},
    {"Pie", "pie_chart", 0xE4C3},
    {"People", "groups", 0xE2EE},
    {"Person", "person", 0xE491},
    {"Vote", "how_to_vote", 0xE32C},
    {"Weather", "wb_sunny", 0xE6D9},
    {"Rain", "water_drop", 0xF05A2},
    {"Money", "currency_rupee", 0xF04E1},
    {"Cricket", "sports_cricket", 0xE5E7},
    {"Football", "sports_soccer", 0xE5F2},
    {"Fire", "local_fire_department", 0xE392},
    {"Police", "local_police", 0xE3A2},
    {"Hospital", "local_hospital", 0xE396},
    {"Share", "share", 0xE593},
}};

} // namespace

std::span<const IconChoice> iconChoices()
{
    // The span views the static table, so it stays valid after the call.
    return kIconChoices;
}

std::optional<QString> iconNameOf(std::int64_t codePoint)
{
    for (const IconChoice& c : kIconChoices) {
        // Gives the offered name, not the glyph's: 0xE265 yields "Live".
        if (c.codePoint == codePoint)
            return QString::fromLatin1(c.name);
    }
    return std::nullopt;
}

std::optional<std::int64_t> iconCodeOf(QStringView name)
{
    // Only the ends are trimmed and inner spaces count: " trend UP " finds 0xE67F, but "trendup"
    // finds nothing.
    const QString wanted = name.trimmed().toString().toLower();
    for (const IconChoice& c : kIconChoices) {
        if (wanted == QString::fromLatin1(c.name).toLower())
            return c.codePoint;
    }
    return std::nullopt;
}
