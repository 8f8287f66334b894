/*
 * Checks the text of date and time stamps, then the bitmaps of stamps and scrolling strips. Text
 * cases pass a fixed time in milliseconds to formatStamp and pin TZ through StampZone wherever the
 * local time matters, so results do not depend on the machine. Bitmap cases render into a
 * LiveTextProbe and compare sizes, ink boxes and single pixels, taking expected widths from
 * TextFont at the same font size as the renderer.
 */
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>

#include "live/text/scroll_text_renderer.h"
#include "live/text/stamp_text.h"
#include "live/text/text_font.h"
#include "live_text_bitmap_probe.h"

using namespace tarnwicklive;
namespace fs = std::filesystem;

namespace {

constexpr int64_t kThursdayMs = 1772719629LL * 1000;   // 2026-03-05 14:07:09 UTC

// Sets TZ for one test and puts the previous value back.
class StampZone {
public:
    // TZ belongs to the whole process, so the guard must not overlap with other threads that read
    // the environment or local time.
    explicit StampZone(const char* zone)
    {
        // Copied into a string because setenv may invalidate the pointer that getenv returned.
        if (const char* old = std::getenv("TZ"))
            previous_ = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~StampZone()
    {
        // An unset TZ and an empty one mean different things to the C library, so the variable is
        // removed again if it was not there before. The tzset call then makes the library take up
        // the restored value.
        if (previous_)
            ::setenv("TZ", previous_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::optional<std::string> previous_;
};

LiveStampStyle stampStyle(const std::string& type, const std::string& timeFormat = "HH:mm:ss",
                          const std::string& dateFormat = "dd/MM/yyyy")
{
    LiveStampStyle s;
    s.type = type;
    s.timeFormat = timeFormat;
    s.dateFormat = dateFormat;
    return s;
}

} // namespace

TEST(LiveTextStamp, DatePatternsAndHelpers)
{
    // The third value is the weekday counted from Sunday as 0, the fourth the day of the month: 4
    // and 5 give "Thu" and "05".
    const LiveLocalTime t{2026, 3, 4, 5, 14, 7, 9};
    const std::pair<const char*, const char*> table[] = {
        {"hh:mm a", "02:07 PM"},
        {"HH:mm:ss", "14:07:09"},
        {"dd/MM/yyyy", "05/03/2026"},
        {"EEE, dd MMM yyyy", "Thu, 05 Mar 2026"},
        {"MMMM", "March"},
        {"yy", "yy"},
        {"EEEE", "ThuE"},
        {"M d h H E", "M d h H E"},
        {"Data", "DPMtPM"},
        {"", ""},
    };
    // Longer tokens win, so "MMMM" is one month name, and in "EEEE" the fourth E is left over as
    // text. Each "a" of the pattern turns into AM or PM, as "Data" shows, but the "a" inside an
    // inserted "Mar" or "March" must stay. Single letters and "yy" pass through unchanged.
    for (const auto& [pattern, text] : table)
        EXPECT_EQ(formatDatePattern(t, pattern), text) << pattern;

    // On the 12-hour clock hours 0 and 12 both show as 12, not 00.
    EXPECT_EQ(formatDatePattern({2026, 3, 4, 5, 0, 0, 0}, "hh a"), "12 AM");
    EXPECT_EQ(formatDatePattern({2026, 3, 4, 5, 12, 0, 0}, "hh a"), "12 PM");
    // Values out of range fall back to the first name. Weekday 9 gives "Sun", where wrapping by
    // seven would give "Tue".
    EXPECT_EQ(formatDatePattern({2026, 13, 9, 5, 23, 0, 0}, "MMMM EEE hh"), "January Sun 11");

    EXPECT_EQ(pad2(0), "00");
    EXPECT_EQ(pad2(9), "09");
    EXPECT_EQ(pad2(10), "10");
    // Pads to at least two digits and does not cut longer numbers.
    EXPECT_EQ(pad2(2026), "2026");
    EXPECT_EQ(trimBlanks(" \t\r\nword one\n "), "word one");
    EXPECT_EQ(trimBlanks(" \t \n"), "");
}

TEST(LiveTextStamp, StampTextsAlternationAndBaseTime)
{
    StampZone utc("UTC");
    EXPECT_EQ(formatStamp(stampStyle("time"), kThursdayMs), "14:07:09");
    EXPECT_EQ(formatStamp(stampStyle("date"), kThursdayMs), "05/03/2026");
    // The first time is midnight UTC of the same Thursday, the second is 43200 seconds later, at
    // noon.
    EXPECT_EQ(formatStamp(stampStyle("time", "hh:mm a"), 1772668800LL * 1000), "12:00 AM");
    EXPECT_EQ(formatStamp(stampStyle("time", "hh:mm a"), 1772712000LL * 1000), "12:00 PM");

    LiveStampStyle custom = stampStyle("custom");
    custom.customText = "   \t ";
    // Blanks alone count as no custom text, so the placeholder word appears.
    EXPECT_EQ(formatStamp(custom, kThursdayMs), "Text");
    custom.customText = "  BREAKING \n";
    EXPECT_EQ(formatStamp(custom, kThursdayMs), "BREAKING");

    // Alternation follows the system clock: index = trunc(now / 1000 / period) mod count.
    struct Case {
        const char* type;
        const char* customText;
        float alternateSec;
        int64_t now;
        const char* text;
    };
    // "both" switches between time and date: at 3000 ms with period 3 the index is 1, the date. A
    // period of 0.5 is raised: taken as it is, 2999 ms would give 5 mod 2 = 1, the date, yet the
    // time is expected. "all" adds the custom text as a third entry if there is one, so index 2 at
    // 6000 ms gives "News", or wraps to the time without it. An unknown type shows the time.
    const Case cases[] = {
        {"both", "", 3, 0, "00:00:00"},
        {"both", "", 3, 3000, "01/01/1970"},
        {"both", "", 0.5f, 2999, "00:00:02"},
        {"both", "", 0.5f, 3000, "01/01/1970"},
        {"all", "", 3, 6000, "00:00:06"},
        {"all", "News", 3, 6000, "News"},
        {"all", "News", 10, 25000, "News"},
        {"whatever", "News", 10, 25000, "00:00:25"},
    };
    for (const Case& c : cases) {
        LiveStampStyle s = stampStyle(c.type);
        s.customText = c.customText;
        s.alternateSec = c.alternateSec;
        EXPECT_EQ(formatStamp(s, c.now), c.text) << c.type << " " << c.now;
    }

    // A base time runs on with the system clock from its receipt.
    LiveStampStyle based = stampStyle("time");
    // The stamp shows the base time plus what has passed since receipt: 1005000 - 1000000 = 5000
    // ms, so 14:07:09 becomes 14:07:14. A base time of 0 means none, even with a receipt time
    // still set.
    based.baseTimeMs = kThursdayMs;
    based.baseReceivedMs = 1000000;
    EXPECT_EQ(formatStamp(based, 1000000 + 5000), "14:07:14");
    based.baseTimeMs = 0;
    EXPECT_EQ(formatStamp(based, kThursdayMs), "14:07:09");
}

TEST(LiveTextStamp, ZoneWithDaylightSavingChange)
{
    // A POSIX rule string carries its own change dates, so the test needs no zone database. Summer
    // time starts on the last Sunday of March at 02:00.
    StampZone berlin("CET-1CEST,M3.5.0,M10.5.0/3");
    // These two times are one hour apart, 00:30 and 01:30 UTC on 29 March 2026, but the local
    // clock moves by two hours because the change falls between them. The third time, on 5 March,
    // still has the winter offset of one hour.
    EXPECT_EQ(formatStamp(stampStyle("time"), 1774744200LL * 1000), "01:30:00");
    EXPECT_EQ(formatStamp(stampStyle("time"), 1774747800LL * 1000), "03:30:00");
    EXPECT_EQ(formatStamp(stampStyle("time"), kThursdayMs), "15:07:09");
}

TEST(LiveTextStamp, StampPlateSizeAndColours)
{
    LiveStampStyle s;
    s.fontSize = 20;
    const std::string text = "12:34 PM";
    const double tw = TextFont("", false, 20).measure(text);
    LiveTextProbe p;
    ASSERT_TRUE(renderStamp(text, s, 0, p.px, p.w, p.h));
    // At size 20 the plate is 20 pixels wider than the text, and the sum is cut to a whole number,
    // not rounded.
    EXPECT_EQ(p.w, static_cast<int>(20 + tw));
    EXPECT_EQ(p.h, 34);
    EXPECT_EQ(p.px[0], 0);
    EXPECT_EQ(p.px[3], 128);   // the default plate: half-transparent black
    // The threshold lies above the plate's alpha of 128, so the box holds glyph pixels and not the
    // plate.
    const LiveTextProbe::Box ink = p.ink(200);
    EXPECT_NEAR(ink.cx(), p.w / 2.0, 2);
    EXPECT_NEAR(ink.cy(), 17, 4);

    // The caller's widest width holds for a narrower text.
    const int wide = p.w;
    // A fixed width keeps the plate from changing size as the text changes.
    ASSERT_TRUE(renderStamp("1:00", s, wide, p.px, p.w, p.h));
    EXPECT_EQ(p.w, wide);
    ASSERT_TRUE(renderStamp("", s, 0, p.px, p.w, p.h));
    // Without text the side padding remains, and a maximum alpha of 128 shows that nothing was
    // drawn on the plate.
    EXPECT_EQ(p.w, 20);
    EXPECT_EQ(p.maxAlpha(), 128);

    s.fontSize = 2;
    ASSERT_TRUE(renderStamp("x", s, 0, p.px, p.w, p.h));
    EXPECT_EQ(p.h, 10);   // rendered at 6
}

TEST(LiveTextStamp, ScrollStripSizesPictureAndSlant)
{
    LiveScrollStyle s;
    LiveTextProbe p;
    int32_t keep = 3;
    std::vector<uint8_t> untouched;
    // Carriage returns are dropped first, so this text is as empty as the next one. Both calls
    // must fail and leave the sizes as they were.
    EXPECT_FALSE(renderScrollText("\r", s, untouched, keep, keep));
    EXPECT_FALSE(renderScrollText("", s, untouched, keep, keep));
    EXPECT_EQ(keep, 3);

    s.fontSize = 500;
    ASSERT_TRUE(renderScrollText("Hi", s, p.px, p.w, p.h));
    // The size is limited to 400. Each side gets half the font size plus 4 pixels, together 400 +
    // 8.
    EXPECT_EQ(p.w, static_cast<int>(TextFont("", false, 400).measure("Hi") + 400 + 8));
    EXPECT_EQ(p.h, 60);

    s.fontSize = 32;
    LiveTextProbe joined, fed;
    ASSERT_TRUE(renderScrollText("one two", s, joined.px, joined.w, joined.h));
    ASSERT_TRUE(renderScrollText("one\ntwo", s, fed.px, fed.w, fed.h));
    EXPECT_EQ(fed.w, joined.w);
    EXPECT_NEAR(fed.alphaSum(), joined.alphaSum(), joined.alphaSum() * 0.01);
    EXPECT_NEAR(joined.ink().minX, 0.5 * 32 + 4, 3);

    // Slanted: the top of an "I" leans right of its foot, the baseline stays.
    s.italic = true;
    LiveTextProbe slanted;
    ASSERT_TRUE(renderScrollText("I", s, slanted.px, slanted.w, slanted.h));
    s.italic = false;
    ASSERT_TRUE(renderScrollText("I", s, p.px, p.w, p.h));
    const LiveTextProbe::Box upright = p.ink(128);
    // Compares the top three rows of the upright letter, then its bottom three. The end row is
    // exclusive, hence the + 1 in the next check.
    EXPECT_GT(slanted.ink(128, upright.minY, upright.minY + 3).minX, upright.minX + 4);
    EXPECT_NEAR(slanted.ink(128, upright.maxY - 2, upright.maxY + 1).minX, upright.minX, 2);

    // A 200 × 100 picture in a strip 60 high: 96 × 48, before the text or after it.
    const fs::path picture = fs::temp_directory_path() / ("live_scroll_pic_" + std::to_string(::getpid()) + ".png");
    cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 100);
    cairo_t* cr = cairo_create(img);
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_write_to_png(img, picture.c_str());
    cairo_surface_destroy(img);
    s.picturePath = picture.string();
    const double tw = TextFont("", false, 32).measure("News");
    ASSERT_TRUE(renderScrollText("News", s, p.px, p.w, p.h));
    // 32 + 8 is the side padding, 12.8 the gap of 0.4 × 32 between picture and text, and 96 the
    // scaled picture width.
    EXPECT_EQ(p.w, static_cast<int>(tw + 32 + 8 + 12.8 + 96));
    EXPECT_EQ(p.h, 60);
    // The picture starts behind the left padding of 20 pixels and covers columns 20 to 115, so
    // column 50 is inside it and column 2 is not.
    const uint8_t* blue = p.at(50, 30);
    EXPECT_EQ(blue[2], 255);
    EXPECT_EQ(blue[3], 255);
    EXPECT_EQ(p.alpha(2, 30), 0);
    EXPECT_EQ(p.alpha(50, 3), 0);   // 48 high, centred: rows 6..53
    EXPECT_GT(p.ink(128, 0, 60).maxX, 100 + static_cast<int>(tw) / 2);
    s.pictureAtEnd = true;
    ASSERT_TRUE(renderScrollText("News", s, p.px, p.w, p.h));
    // At the end the picture stops 20 pixels before the right edge, so 40 from the edge hits it
    // and 2 from the edge is padding.
    EXPECT_EQ(p.at(p.w - 40, 30)[2], 255);
    EXPECT_EQ(p.alpha(p.w - 2, 30), 0);
    s.picturePath = "/no/such.png";
    ASSERT_TRUE(renderScrollText("News", s, p.px, p.w, p.h));
    // A picture that cannot be loaded takes neither its own width nor the gap.
    EXPECT_EQ(p.w, static_cast<int>(tw + 32 + 8));
    fs::remove(picture);

    // A ticker wider than the widest texture is cut there.
    s = LiveScrollStyle();
    ASSERT_TRUE(renderScrollText(std::string(1500, 'W'), s, p.px, p.w, p.h));
    EXPECT_EQ(p.w, kScrollStripMaxWidth);
}
