// The teleprompter script's markup, reading figures and raster geometry (computed, never
// allocated at full size), and the raster itself through its bytes: golden pictures of a
// short script and of an Arabic one, and the colours of the four styles.

#include "app/screens/teleprompter_pc_screen/tp_script_markup.h"
#include "app/screens/teleprompter_pc_screen/tp_script_pics.h"
#include "app/screens/teleprompter_pc_screen/tp_script_raster.h"

#include "support/golden_image.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPicture>

namespace {

TpBaseStyle tprBase()
{
    return {QStringLiteral("Noto Sans"), 40, 0xFFFFFFFF};
}

// The runs of a built script as (text, colour) pairs.
QList<std::pair<QString, quint32>> tprRuns(const TpBuiltScript& s)
{
    // Runs come from the format ranges alone, in stored order, so text without a format shows up
    // as a missing pair, and a newline with its own range counts as a run.
    QList<std::pair<QString, quint32>> runs;
    for (const QTextLayout::FormatRange& r : s.formats)
        runs.append({s.text.mid(r.start, r.length), r.format.foreground().color().rgba()});
    return runs;
}

struct TprRendered {
    TpLaidScript laid;
    QImage image;
};

// Records the layout into a QPicture, then replays that picture into bytes of the size the layout
// returned. layOut has to come first because it supplies both. The image stays null when
// rasterRgba returns nothing.
TprRendered tprRender(const QString& text, TpLook look)
{
    QPicture picture;
    TprRendered out;
    out.laid = TpScriptRaster::layOut(text, look, &picture);
    std::optional<std::vector<uint8_t>> bytes = TpScriptRaster::rasterRgba(picture, out.laid.width, out.laid.height);
    // A QImage built over existing bytes does not own them, and the vector dies when this function
    // returns, so copy() takes a deep copy.
    if (bytes)
        out.image = QImage(bytes->data(), out.laid.width, out.laid.height, out.laid.width * 4,
                           QImage::Format_RGBA8888)
                        .copy();
    return out;
}

// Fields not set here keep TpLook's defaults, so a change of those defaults can also change the
// golden pictures.
TpLook tprSmallLook()
{
    TpLook look;
    look.outW = 480;
    look.outH = 270;
    look.fontSize = 28;
    look.fontFamily = QStringLiteral("Noto Sans");
    return look;
}

// Compares red, green and blue separately and ignores alpha. For white with a tolerance of 24 each
// channel may be 231 to 255, which takes in lightly blended glyph edges.
int tprPixelsNear(const QImage& image, quint32 argb, int tolerance)
{
    const QColor want = QColor::fromRgba(argb);
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - want.red()) <= tolerance && std::abs(c.green() - want.green()) <= tolerance
                && std::abs(c.blue() - want.blue()) <= tolerance)
                ++n;
        }
    return n;
}

} // namespace

TEST(TeleprompterScriptMarkup, LinesTitlesNotesAndPauses)
{
    const quint32 base = 0xFFFFFFFF, title = TpScriptMarkup::kTitleColor, note = TpScriptMarkup::kNoteColor,
                  pause = TpScriptMarkup::kPauseColor;
    struct Case {
        const char* text;
        QList<std::pair<QString, quint32>> runs;
        QStringList sections;
        int pauses;
    };
    // A title needs a space after the hashes, and its brackets stay plain title text. An empty
    // title still makes a section, though it lays no run. Pause marks match in any case and with
    // inner spaces, other brackets become trimmed notes, and an unclosed bracket is ordinary text.
    // Each newline is a run of its own.
    const std::vector<Case> cases = {
        {"##x", {{"##x", base}}, {}, 0},
        {"   ##  Word  ", {{"Word", title}}, {"Word"}, 0},
        {"## ", {}, {""}, 0},
        {"## Weather [live]", {{"Weather [live]", title}}, {"Weather [live]"}, 0},
        {"Go [ pause ] on", {{"Go ", base}, {"\u25A0 PAUSE", pause}, {" on", base}}, {}, 1},
        {"[PAUSE]", {{"\u25A0 PAUSE", pause}}, {}, 1},
        {"a[]b", {{"a", base}, {"[]", note}, {"b", base}}, {}, 0},
        {"say [ smile  ] now", {{"say ", base}, {"[smile]", note}, {" now", base}}, {}, 0},
        {"[open bracket", {{"[open bracket", base}}, {}, 0},
        {"a [pause] b [Pause]", {{"a ", base}, {"\u25A0 PAUSE", pause}, {" b ", base}, {"\u25A0 PAUSE", pause}}, {}, 2},
        {"one\n\ntwo", {{"one", base}, {"\n", base}, {"\n", base}, {"two", base}}, {}, 0},
    };
    for (const Case& c : cases) {
        const TpBuiltScript built = TpScriptMarkup::build(QString::fromUtf8(c.text), tprBase());
        EXPECT_EQ(tprRuns(built), c.runs) << c.text;
        QStringList titles;
        for (const auto& s : built.sections)
            titles.append(s.second);
        EXPECT_EQ(titles, c.sections) << c.text;
        EXPECT_EQ(built.pauses.size(), c.pauses) << c.text;
    }
}

TEST(TeleprompterScriptMarkup, OffsetsCountUtf16UnitsOfTheLaidText)
{
    // The emoji takes two UTF-16 units; the title line's markup is not laid.
    const TpBuiltScript built
        = TpScriptMarkup::build(QString::fromUtf8("## Top\n\xF0\x9F\x98\x80 go [pause] x [PAUSE]"), tprBase());
    ASSERT_EQ(built.sections.size(), 1);
    EXPECT_EQ(built.sections.at(0).first, 0);
    ASSERT_EQ(built.pauses.size(), 2);
    // "Top" and its newline take 4 units, the emoji 2 and " go " 4, so the first mark starts at
    // 10.
    EXPECT_EQ(built.pauses.at(0), 4 + 2 + 4);
    EXPECT_EQ(built.text.mid(built.pauses.at(0), 7), QStringLiteral("\u25A0 PAUSE"));
    EXPECT_EQ(built.text.mid(built.pauses.at(1), 7), QStringLiteral("\u25A0 PAUSE"));
    // The laid mark is 7 units long and " x " adds 3, so the second one starts at 20. Offsets
    // follow the replaced text, not the "[pause]" that was typed.
    EXPECT_EQ(built.pauses.at(1), built.pauses.at(0) + 7 + 3);
}

TEST(TeleprompterScriptMarkup, WordsSpeedAndReadingTime)
{
    EXPECT_EQ(TpScriptMarkup::words(QStringLiteral("## Title\n[note] [PAUSE]\n   ## Other")), 0);
    // A script without words has no reading time to divide by, so its speed is 0.
    EXPECT_EQ(TpScriptMarkup::pixelsPerSecond(3000, 0, 150), 0);
    EXPECT_EQ(TpScriptMarkup::readingTime(0, 150), QStringLiteral("\u2014"));
    // The note is not counted but still separates the words around it: Good, evening, all, folks.
    EXPECT_EQ(TpScriptMarkup::words(QStringLiteral("## T\nGood[x]evening all [PAUSE] folks")), 4);
    // 300 words at 150 per minute last 120 seconds, and 3000 pixels over 120 seconds make 25 per
    // second.
    EXPECT_DOUBLE_EQ(TpScriptMarkup::pixelsPerSecond(3000, 300, 150), 25);
    EXPECT_EQ(TpScriptMarkup::readingTime(90, 120), QStringLiteral("45s"));
    // 250 words at 120 per minute take 125 seconds, shown as 2 minutes and 5 seconds.
    EXPECT_EQ(TpScriptMarkup::readingTime(250, 120), QStringLiteral("2m 5s"));
    EXPECT_EQ(TpScriptMarkup::readingTime(5, 0), QStringLiteral("\u2014"));
}

TEST(TeleprompterScriptRaster, GeometryByComputation)
{
    EXPECT_DOUBLE_EQ(TpScriptRaster::columnWidth(1920, 0.8), 1536);
    // The fraction would give 120. The column is raised towards a minimum of 200, but not beyond
    // the output's own 150. In the next case 88 is raised to the full 200.
    EXPECT_DOUBLE_EQ(TpScriptRaster::columnWidth(150, 0.8), 150);
    EXPECT_DOUBLE_EQ(TpScriptRaster::columnWidth(220, 0.4), 200);
    // At four bytes a pixel this is 805306368 bytes, the largest size accepted at this width; one
    // more row is refused.
    EXPECT_TRUE(TpScriptRaster::fits(1536, 131072));
    EXPECT_FALSE(TpScriptRaster::fits(1536, 131073));
    // Sizes whose product overflows 32 bits are refused, not wrapped.
    EXPECT_FALSE(TpScriptRaster::fits(65536, 65536));

    // The scale is 640 / 1536, so 5000 rows shrink to 2083.3 and round up to 2084, split into 2048
    // and 36. One full tile covers 2048 / scale = 4915.2 rows of the raster.
    const TpScriptPics::Geometry tiles = TpScriptPics::geometry(1536, 5000);
    EXPECT_EQ(tiles.tileWidth, 640);
    EXPECT_DOUBLE_EQ(tiles.tileRows, 4915.2);
    EXPECT_EQ(tiles.tileHeights, (QList<int>{2048, 36}));
    // A raster narrower than a tile is not enlarged, so its 100 rows stay 100.
    EXPECT_EQ(TpScriptPics::geometry(300, 100).tileHeights, QList<int>{100});
    EXPECT_EQ(TpScriptRaster::previewSize(1536, 20000), QSize(420, 5469));
    // At a width of 420 this preview would be 17920 high. The height is held at 8192 and the width
    // follows: 1536 * 8192 / 65536 = 192.
    EXPECT_EQ(TpScriptRaster::previewSize(1536, 65536), QSize(192, 8192));

    // The position is y plus the top margin less the cue's distance: 100 + 540 - 972 is negative
    // and becomes 0, while 500 + 540 - 432 gives 608.
    EXPECT_EQ(TpScriptRaster::scrollY(100, 540, 1080 * 0.9), 0);
    EXPECT_EQ(TpScriptRaster::scrollY(500, 540, 432), 608);
}

TEST(TeleprompterScriptRaster, NarrowOutputAndSectionPositions)
{
    TpLook look = tprSmallLook();
    look.outW = 150;
    look.outH = 100;
    look.cuePos = 0.9; // the cue below the top margin: the first title lies above it
    QPicture picture;
    const TpLaidScript laid = TpScriptRaster::layOut(QStringLiteral("## A\nline\n## B"), look, &picture);
    EXPECT_EQ(laid.width, 150);
    // The raster is one output height taller than the text, rounded up to whole rows.
    EXPECT_EQ(laid.height, int(std::ceil(laid.textHeight + 100)));
    ASSERT_EQ(laid.sections.size(), 2);
    EXPECT_EQ(laid.sections.at(0).y, 0);
    EXPECT_GT(laid.sections.at(1).y, 0);
}

TEST(TeleprompterScriptRaster, BytesAreRgbaInMemoryOrderAcrossBands)
{
    // 5000 rows cross a band boundary; the background shows through on both sides.
    QPicture picture;
    {
        // The painter has to be destroyed before the picture is replayed, since that ends the
        // recording; hence the inner block.
        QPainter p(&picture);
        p.fillRect(QRect(0, 0, 3, 5000), QColor(10, 20, 30));
        // The stripe covers rows 4095 and 4096, so a break at row 4096 falls inside it.
        p.fillRect(QRect(0, 4095, 3, 2), QColor(200, 100, 50));
    }
    const std::optional<std::vector<uint8_t>> bytes = TpScriptRaster::rasterRgba(picture, 3, 5000);
    ASSERT_TRUE(bytes);
    ASSERT_EQ(bytes->size(), size_t(3 * 5000 * 4));
    // Rows are packed without padding, so a pixel starts at (y * 3 + x) * 4; for (2, 4095) that is
    // byte 49148.
    auto at = [&](int x, int y) { return std::vector<uint8_t>(bytes->begin() + (y * 3 + x) * 4, bytes->begin() + (y * 3 + x) * 4 + 4); };
    EXPECT_EQ(at(0, 0), (std::vector<uint8_t>{10, 20, 30, 255}));
    EXPECT_EQ(at(2, 4095), (std::vector<uint8_t>{200, 100, 50, 255}));
    EXPECT_EQ(at(1, 4096), (std::vector<uint8_t>{200, 100, 50, 255}));
    EXPECT_EQ(at(1, 4999), (std::vector<uint8_t>{10, 20, 30, 255}));
    EXPECT_FALSE(TpScriptRaster::rasterRgba(picture, 0, 10));
}

TEST(TeleprompterScriptRaster, GoldenShortScriptWithTheFourStyles)
{
    const TprRendered r = tprRender(QStringLiteral("## Top story\nGood evening [smile]\nRivers rise [PAUSE] again"),
                                    tprSmallLook());
    ASSERT_FALSE(r.image.isNull());
    EXPECT_LT(testsupport::goldenImageDifference("tests/app/phone/golden", QStringLiteral("tp_short_script"), r.image),
              1.0);
    // The background, then each style's colour in enough pixels to be its glyphs.
    EXPECT_EQ(r.image.pixelColor(0, 0), QColor(0, 0, 0));
    for (quint32 colour : {0xFFFFFFFFu, TpScriptMarkup::kTitleColor, TpScriptMarkup::kNoteColor,
                           TpScriptMarkup::kPauseColor})
        EXPECT_GT(tprPixelsNear(r.image, colour, 24), 40) << std::hex << colour;
    ASSERT_EQ(r.laid.pauses.size(), 1);
    EXPECT_GT(r.laid.pauses.at(0), 0);
}

TEST(TeleprompterScriptRaster, GoldenArabicLaidRightToLeft)
{
    TpLook look = tprSmallLook();
    look.align = QStringLiteral("left");
    const TprRendered r = tprRender(QStringLiteral("مساء الخير\nهذه نشرة"), look);
    ASSERT_FALSE(r.image.isNull());
    EXPECT_LT(testsupport::goldenImageDifference("tests/app/phone/golden", QStringLiteral("tp_arabic_left"), r.image),
              1.0);
    // "Left" for right-to-left text is the start of the line: the right edge.
    int left = r.image.width(), right = -1;
    // Finds the horizontal extent of the bright pixels. The starting values are the wrong way
    // round on purpose: with nothing bright, right stays -1 and the check below fails.
    for (int y = 0; y < r.image.height(); ++y)
        for (int x = 0; x < r.image.width(); ++x)
            if (qGray(r.image.pixel(x, y)) > 128) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    EXPECT_GT(right, r.image.width() - 12);
    EXPECT_GT(left, r.image.width() / 4);

    // With the direction forced, the same text and alignment must start at the opposite edge.
    look.direction = QStringLiteral("ltr");
    const TprRendered ltr = tprRender(QStringLiteral("مساء الخير\nهذه نشرة"), look);
    int ltrLeft = ltr.image.width();
    for (int y = 0; y < ltr.image.height(); ++y)
        for (int x = 0; x < ltr.image.width(); ++x)
            if (qGray(ltr.image.pixel(x, y)) > 128)
                ltrLeft = std::min(ltrLeft, x);
    EXPECT_LT(ltrLeft, 12);
}

TEST(TeleprompterScriptRaster, TilesPaintTheRasterBackInPlace)
{
    // A red band in the second tile of a 1536 × 5000 raster, painted back at tile scale.
    QPicture picture;
    {
        QPainter p(&picture);
        p.fillRect(QRect(0, 0, 1536, 5000), Qt::black);
        p.fillRect(QRect(0, 4920, 1536, 60), Qt::red);
    }
    const std::optional<TpScriptPics> pics = TpScriptPics::make(picture, 1536, 5000);
    ASSERT_TRUE(pics);
    ASSERT_EQ(pics->tiles.size(), 2);
    EXPECT_EQ(pics->tiles.at(1).size(), QSize(640, 36));
    // 2084 rows hold both tiles, 2048 + 36. White occurs in neither tile, so it marks what was not
    // painted.
    QImage view(640, 2084, QImage::Format_RGB32);
    view.fill(Qt::white);
    {
        QPainter p(&view);
        // The painter is scaled so that paint() can work in raster rows while the view is in tile
        // pixels.
        p.scale(pics->scale, pics->scale);
        pics->paint(p, 4950, 5000); // only rows of the second tile are asked for
    }
    EXPECT_EQ(view.pixelColor(320, int(4950 * pics->scale)), QColor(Qt::red));
    // This is view row 2049, about raster row 4917.6: inside the second tile, which starts at
    // 4915.2, but above the red band at 4920.
    EXPECT_EQ(view.pixelColor(320, int(4917 * pics->scale) + 1), QColor(Qt::black));
    EXPECT_EQ(view.pixelColor(320, 100), QColor(Qt::white)) << "tiles outside the band are skipped";
}
