#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "live/engine/live_records.h"

namespace tarnwicklive {

// A broken-down local time as the stamp patterns read it.
struct LiveLocalTime {
    int year = 1970;
    int month = 1;     // 1..12
    int weekday = 4;   // 0 Sunday .. 6 Saturday
    int day = 1;
    int hour = 0;      // 0..23
    int minute = 0;
    int second = 0;
};

// The stamp's text at system time nowMs (ms since 1970 UTC): the custom word, the time,
// the date, or those in turn every alternateSec (3 s when 0.5 or less), in local time.
std::string formatStamp(const LiveStampStyle& style, int64_t nowMs);

// The stamp plate (rectColor over the whole bitmap) with the text centred on it; the
// width never drops below minWidth, so a ticking clock does not make the plate breathe.
bool renderStamp(const std::string& text, const LiveStampStyle& style, int32_t minWidth, std::vector<uint8_t>& pixels,
                 int32_t& outWidth, int32_t& outHeight);

// Replaces the tokens MMMM MMM EEE yyyy dd HH hh MM mm ss a (tried in that order at each
// position, case-sensitive, no quoting) with English names and numbers; every other
// character is copied. Never consults the locale.
std::string formatDatePattern(const LiveLocalTime& time, std::string_view pattern);

// text without blanks, tabs, carriage returns and line feeds at either end.
std::string trimBlanks(std::string_view text);

// Decimal text of n with a leading "0" when n is 9 or less.
std::string pad2(int n);

} // namespace tarnwicklive
