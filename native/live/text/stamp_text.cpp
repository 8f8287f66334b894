/*
 * Builds the text of a time, date or custom stamp and draws a ready text on a coloured plate.
 * formatStamp picks the moment to show, breaks it into local time, fills both patterns and chooses
 * among the results; renderStamp takes any text and does not call it. No state is kept between
 * calls: which entry of an alternating stamp is shown follows from nowMs alone.
 */
#include "live/text/stamp_text.h"

#include "live/common/live_numbers.h"
#include "live/text/text_bitmap.h"
#include "live/text/text_font.h"

#include <cairo.h>

#include <cmath>
#include <ctime>

namespace tarnwicklive {

namespace {

constexpr const char* kStampMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                          "July",    "August",   "September", "October", "November", "December"};
constexpr const char* kStampWeekdays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

bool toStampLocalTime(int64_t ms, LiveLocalTime& out)
{
    // Rounds towards the earlier second before 1970 too, where plain division would round towards
    // zero: -1 ms gives -1 s, and -1001 ms gives -2 s.
    const int64_t seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    if (!localtime_r(&t, &tm))
        return false;
    // The C library counts years from 1900 and months from 0.
    out.year = tm.tm_year + 1900;
    out.month = tm.tm_mon + 1;
    out.weekday = tm.tm_wday;
    out.day = tm.tm_mday;
    out.hour = tm.tm_hour;
    out.minute = tm.tm_min;
    out.second = tm.tm_sec;
    return true;
}

} // namespace

std::string pad2(int n)
{
    return n <= 9 ? "0" + std::to_string(n) : std::to_string(n);
}

std::string trimBlanks(std::string_view text)
{
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    size_t begin = 0, end = text.size();
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return std::string(text.substr(begin, end - begin));
}

// At 15:07 on 5 March 2024, "yyyy-MM-dd hh:mm a" gives "2024-03-05 03:07 PM". A month or weekday
// out of range is named January or Sun, while MM still prints the number as given.
std::string formatDatePattern(const LiveLocalTime& t, std::string_view pattern)
{
    const int monthIndex = (t.month >= 1 && t.month <= 12) ? t.month - 1 : 0;
    const std::string month = kStampMonths[monthIndex];
    const int weekday = (t.weekday >= 0 && t.weekday <= 6) ? t.weekday : 0;
    // Hours 0 and 12 both show as 12, and 13 shows as 1.
    const int hour12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
    // Longer tokens must come before their own prefixes; with MM first, "MMMM" would print the
    // month number twice.
    const std::pair<std::string_view, std::string> tokens[] = {
        {"MMMM", month},
        {"MMM", month.substr(0, 3)},
        {"EEE", kStampWeekdays[weekday]},
        {"yyyy", std::to_string(t.year)},
        {"dd", pad2(t.day)},
        {"HH", pad2(t.hour)},
        {"hh", pad2(hour12)},
        {"MM", pad2(t.month)},
        {"mm", pad2(t.minute)},
        {"ss", pad2(t.second)},
        {"a", t.hour < 12 ? "AM" : "PM"},
    };
    std::string out;
    size_t at = 0;
    while (at < pattern.size()) {
        bool matched = false;
        for (const auto& [token, value] : tokens) {
            // substr stops at the end of the pattern, so a token longer than what is left simply
            // does not match.
            if (pattern.substr(at, token.size()) == token) {
                out += value;
                at += token.size();
                matched = true;
                break;
            }
        }
        if (!matched)
            out.push_back(pattern[at++]);
    }
    return out;
}

std::string formatStamp(const LiveStampStyle& style, int64_t nowMs)
{
    const std::string custom = trimBlanks(style.customText);
    if (style.type == "custom")
        return custom.empty() ? std::string("Text") : custom;
    // A positive base time runs on from when it was received: base 10000 received at 5000 shows
    // 12000 at nowMs 7000. Zero or less shows nowMs itself.
    const int64_t shown = style.baseTimeMs <= 0 ? nowMs : style.baseTimeMs + (nowMs - style.baseReceivedMs);
    LiveLocalTime local;
    // If that moment cannot be converted, the current system time is shown.
    if (!toStampLocalTime(shown, local))
        toStampLocalTime(static_cast<int64_t>(std::time(nullptr)) * 1000, local);
    const std::string timeText = formatDatePattern(local, style.timeFormat);
    const std::string dateText = formatDatePattern(local, style.dateFormat);
    if (style.type == "time")
        return timeText;
    if (style.type == "date")
        return dateText;
    // Types other than those handled above alternate time and date; "all" adds the custom word
    // when it is not blank.
    std::vector<std::string> list{timeText, dateText};
    if (style.type == "all" && !custom.empty())
        list.push_back(custom);
    // NaN fails this comparison too, so it also gives 3 seconds.
    const double period = style.alternateSec > 0.5f ? static_cast<double>(style.alternateSec) : 3.0;
    // At nowMs 10000 with a period of 3 the quotient truncates to 3, which picks the date from two
    // entries and the time from three.
    const double quotient = static_cast<double>(nowMs) / 1000.0 / period;
    const int64_t n = static_cast<int64_t>(list.size());
    const int64_t index = std::isfinite(quotient) ? static_cast<int64_t>(std::trunc(quotient)) : 0;
    // Adding n keeps the index in range for negative times: with three entries, -1 becomes 2.
    return list[static_cast<size_t>(((index % n) + n) % n)];
}

bool renderStamp(const std::string& text, const LiveStampStyle& original, int32_t minWidth,
                 std::vector<uint8_t>& pixels, int32_t& outWidth, int32_t& outHeight)
{
    LiveStampStyle style = original;
    style.fontSize = std::isnan(style.fontSize) ? 6.0f : tolerantClamp(style.fontSize, 6.0f, 400.0f);
    const double fs = style.fontSize;
    const TextFont font(style.fontSpec, style.fakeBold, style.fontSize);
    const double tw = font.measure(text);
    // Half a font size is left on either side: size 20 and text 95.6 wide give 115. The cap of
    // 8192 is applied after minWidth and so wins over it.
    int w = static_cast<int>(fs + tw);
    if (w < minWidth)
        w = minWidth;
    w = tolerantClamp(w, 1, 8192);
    const int h = static_cast<int>(tolerantClamp(1.7 * fs, 1.0, 4096.0));

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    // Cairo returns an error surface rather than null, and that must be released as well.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return false;
    }
    cairo_t* cr = cairo_create(surface);
    auto source = [cr](uint32_t c) {
        cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                              ((c >> 24) & 0xFF) / 255.0);
    };
    cairo_rectangle(cr, 0, 0, w, h);
    source(style.plateColor);
    cairo_fill(cr);
    if (!text.empty()) {
        // Text wider than a capped plate starts at a negative x, so both ends are cut equally.
        font.addOutline(cr, text, (w - tw) / 2, (h - (font.ascent() + font.descent())) / 2 + font.ascent());
        source(style.color);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    const bool ok = readBitmapRgba(surface, pixels, outWidth, outHeight);
    cairo_surface_destroy(surface);
    return ok;
}

} // namespace tarnwicklive
