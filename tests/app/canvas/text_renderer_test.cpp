// Text pictures for the native compositors: squeezing, wrapping, outline and shadow,
// right-to-left and Indic scripts, ticker strips and the size cap. Golden pictures live
// in golden/; TARNWICK_UPDATE_GOLDENS=1 writes them anew (look at them before committing).
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <cstdlib>

#include "app/models/template_json.h"
#include "app/services/text_renderer.h"
#include "support/run_task.h"
#include "support/test_paths.h"

using testsupport::run;

namespace {

// The path leads into the source tree, so a run that rewrites the goldens changes the files under
// version control and not copies in the build folder.
QString goldenPath(const QString& name)
{
    return QString::fromStdString((testsupport::sourceDir() / "tests/app/canvas/golden").string()) + QLatin1Char('/') + name
           + QStringLiteral(".png");
}

// Same size, and at most 1 % of the pixels differ by more than 48 in some channel.
void expectLikeGolden(const QImage& picture, const QString& name)
{
    // Both pictures are brought to the same 32-bit format without premultiplied alpha. The scan
    // lines can then be read as QRgb values, and the channels compared number by number.
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    // The variable counts as set whatever its value, even when empty, because the test is for a
    // null pointer. The helper then returns before the old golden is read, so nothing is compared
    // in such a run.
    if (std::getenv("TARNWICK_UPDATE_GOLDENS")) {
        ASSERT_TRUE(image.save(goldenPath(name)));
        return;
    }
    const QImage golden = QImage(goldenPath(name)).convertToFormat(QImage::Format_ARGB32);
    // A missing or unreadable file loads as a null image. The assertion leaves this helper but not
    // the test that called it, so the caller's later checks still run.
    ASSERT_FALSE(golden.isNull()) << name.toStdString();
    ASSERT_EQ(image.size(), golden.size()) << name.toStdString();
    qint64 off = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* a = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        const QRgb* b = reinterpret_cast<const QRgb*>(golden.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // The largest difference of the four channels decides, so a pixel counts once however
            // many channels are off. Alpha 255 against 200 differs by 55 and counts; a difference
            // of exactly 48 does not.
            const int d = std::max({std::abs(qAlpha(a[x]) - qAlpha(b[x])), std::abs(qRed(a[x]) - qRed(b[x])),
                                    std::abs(qGreen(a[x]) - qGreen(b[x])), std::abs(qBlue(a[x]) - qBlue(b[x]))});
            off += d > 48;
        }
    }
    // This is the one per cent rule without a division: a picture of 400 by 300 has 120000 pixels
    // and passes with up to 1200 of them off. The 64-bit product keeps large pictures from
    // overflowing.
    EXPECT_LE(off * 100, qint64(image.width()) * image.height()) << name.toStdString() << ": " << off << " pixels differ";
}

// The bounding box of the pixels with some alpha.
QRect ink(const QImage& image, int minAlpha = 40)
{
    // The null rectangle is neutral in united(), so the first inked pixel sets the box by itself.
    // An image without ink returns the null rectangle, which the tests ask for with isNull(). The
    // right and bottom edges are inclusive: they name the last inked column and row.
    QRect r;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) >= minAlpha)
                r = r.united(QRect(x, y, 1, 1));
    return r;
}

// Base style for the tests; whatever is not set here keeps the default of TextStyle. Tests for
// other scripts replace the font family afterwards.
TextStyle latin(const QString& text, double w, double h)
{
    TextStyle s;
    s.fontFamily = QStringLiteral("DejaVu Sans, sans-serif");
    s.fontWeight = 700;
    s.fontSize = 40;
    s.boxWidth = w;
    s.boxHeight = h;
    s.text = text;
    return s;
}

} // namespace

TEST(TextRenderer, ALineTwiceTheBoxWidthIsSqueezedToHalfAtFullHeight)
{
    // The box is far wider than the text, so this first rendering shows the line at its natural
    // width. Left alignment makes the distance from column 0 to the last ink the length of the
    // line.
    TextStyle wide = latin(QStringLiteral("Parliament votes tonight"), 2000, 80);
    wide.align = QStringLiteral("left");
    const QRect natural = ink(TextRenderer::renderImage(wide));
    ASSERT_GT(natural.width(), 200);
    TextStyle narrow = wide;
    // right() is inclusive, hence the added 1: ink ending in column 599 is 600 wide and gives a
    // box of 300.
    narrow.boxWidth = (natural.right() + 1) / 2.0;
    narrow.align = QStringLiteral("center");
    const QImage squeezed = TextRenderer::renderImage(narrow);
    const QRect r = ink(squeezed);
    EXPECT_NEAR(r.width(), natural.width() / 2.0, 4);
    EXPECT_NEAR(r.height(), natural.height(), 1); // glyph heights unchanged
    EXPECT_EQ(r.top(), natural.top());
    // Together with the next check this says that the squeezed line fills its box: at most three
    // empty columns on either side. The last column is width - 1, so width - 4 leaves three.
    EXPECT_LE(r.left(), 3);
    EXPECT_GE(r.right(), squeezed.width() - 4);
    expectLikeGolden(squeezed, QStringLiteral("squeezed_line"));
}

TEST(TextRenderer, TwoWordsAndABlankLineGiveThreeCentredLines)
{
    TextStyle s = latin(QStringLiteral("ALPHA\n\nBETA"), 400, 300);
    s.multiLine = true;
    const QImage image = TextRenderer::renderImage(s);
    // Baselines at (300 - 3 * 40) / 2 + 32 = 122, 162 and 202: ink in the first and third band only.
    const QRect alpha = ink(image.copy(0, 80, 400, 60));
    // Rows 135 to 154 lie below the first baseline and above the capitals of the third line, so
    // ink here would mean that the blank line had been dropped or filled. Each copy counts its
    // rows from 0 again.
    const QRect middle = ink(image.copy(0, 135, 400, 20));
    const QRect beta = ink(image.copy(0, 160, 400, 55));
    ASSERT_FALSE(alpha.isNull());
    ASSERT_FALSE(beta.isNull());
    EXPECT_TRUE(middle.isNull());
    EXPECT_NEAR(alpha.center().x(), 200, 3);
    EXPECT_NEAR(beta.center().x(), 200, 3);
    // Adding 80 and 160 turns rows of the two crops back into rows of the whole picture; the other
    // 80 is two pitches of 40. A last inked row of 41 in the first crop is row 121 and expects row
    // 201, which is row 41 of the third crop.
    EXPECT_NEAR((alpha.bottom() + 80) + 80, beta.bottom() + 160, 3); // two pitches apart
    expectLikeGolden(image, QStringLiteral("three_lines"));

    // A word wider than the box keeps its own line, unbroken and unsqueezed.
    s.text = QStringLiteral("Extraordinarily long");
    // The style is still multi-line and centred, so a word too wide for 120 pixels runs over both
    // sides and leaves ink in column 0.
    s.boxWidth = 120;
    const QImage wrapped = TextRenderer::renderImage(s);
    EXPECT_EQ(ink(wrapped).left(), 0);
}

TEST(TextRenderer, OutlineUnderTheFillWithItsShadowBehind)
{
    // Fill, outline and shadow get three pure colours, so that each layer can be counted by colour
    // alone.
    TextStyle s = latin(QStringLiteral("LIVE"), 240, 100);
    s.fontSize = 60;
    s.color = 0xFFFFFFFFu;
    s.strokeEnabled = true;
    s.strokeColor = 0xFFFF0000u;
    s.strokeWidth = 3;
    s.shadowEnabled = true;
    s.shadowColor = 0xFF0000FFu;
    s.shadowBlur = 2;
    s.shadowDx = 6;
    s.shadowDy = 6;
    const QImage image = TextRenderer::renderImage(s);
    int white = 0, red = 0, blue = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = QColor::fromRgba(image.pixel(x, y));
            // Soft shadow edges and smoothed contours are skipped here. An opaque blend such as
            // (255, 128, 128), between fill and outline, meets none of the three conditions and is
            // not counted either.
            if (c.alpha() < 250)
                continue;
            white += c.red() > 240 && c.green() > 240 && c.blue() > 240;
            red += c.red() > 200 && c.green() < 60 && c.blue() < 60;
            blue += c.blue() > 200 && c.red() < 60 && c.green() < 60;
        }
    EXPECT_GT(white, 300);
    EXPECT_GT(red, 300); // the outer half of a 6-pixel stroke
    EXPECT_GT(blue, 50); // the shadow of the outline shows below and to the right
    const QRect all = ink(image);
    TextStyle plain = s;
    plain.strokeEnabled = plain.shadowEnabled = false;
    const QRect fill = ink(TextRenderer::renderImage(plain));
    // The outline adds 3 pixels and the shadow moves it 6 further; asking for 8 in all leaves one
    // pixel for rounding.
    EXPECT_GE(all.right(), fill.right() + 3 + 5); // stroke and shadow offset
    expectLikeGolden(image, QStringLiteral("outline_shadow"));
}

TEST(TextRenderer, RightToLeftAndIndicScripts)
{
    // One right-to-left letter in a mixed text is enough. Devanagari needs shaping but runs left
    // to right, so it must not count.
    EXPECT_TRUE(TextRenderer::containsRtl(QStringLiteral("breaking خبر")));
    EXPECT_TRUE(TextRenderer::containsRtl(QStringLiteral("שלום")));
    EXPECT_FALSE(TextRenderer::containsRtl(QStringLiteral("नमस्ते")));
    EXPECT_FALSE(TextRenderer::containsRtl(QString()));

    TextStyle arabic = latin(QStringLiteral("أخبار عاجلة"), 420, 90);
    arabic.fontFamily = QStringLiteral("Noto Naskh Arabic");
    arabic.align = QStringLiteral("right");
    const QImage rtl = TextRenderer::renderImage(arabic);
    const QRect r = ink(rtl);
    ASSERT_FALSE(r.isNull());
    EXPECT_GE(r.right(), rtl.width() - 4);
    expectLikeGolden(rtl, QStringLiteral("arabic_rtl"));
    // The first letter of the text lies at the right end: the text without its last word
    // keeps the right edge and loses ink on the left.
    arabic.text = QStringLiteral("أخبار");
    const QRect first = ink(TextRenderer::renderImage(arabic));
    EXPECT_NEAR(first.right(), r.right(), 3);
    EXPECT_GT(first.left(), r.left() + 40);

    TextStyle hindi = latin(QStringLiteral("ताज़ा ख़बर"), 420, 90);
    hindi.fontFamily = QStringLiteral("Noto Sans Devanagari");
    const QImage indic = TextRenderer::renderImage(hindi);
    EXPECT_FALSE(ink(indic).isNull());
    expectLikeGolden(indic, QStringLiteral("devanagari"));
}

TEST(TextRenderer, TickerStripsAndTheSizeCap)
{
    QTemporaryDir dir;
    ScrollTextStyle empty;
    // A fractional height goes up to 48, not to the nearest 47. An empty text still gives a strip
    // one pixel wide, so the file holds a valid picture.
    empty.stripHeight = 47.2;
    const QString path = run(TextRenderer::renderScrollTextPng(dir.path(), empty));
    EXPECT_TRUE(path.endsWith(QLatin1String("/scroll_text.png")));
    const QImage strip(path);
    EXPECT_EQ(strip.size(), QSize(1, 48));
    EXPECT_TRUE(ink(strip, 1).isNull());

    ScrollTextStyle ticker;
    ticker.fontFamily = QStringLiteral("DejaVu Sans");
    ticker.text = QStringLiteral("Breaking: the council votes tonight");
    ticker.fontSize = 28;
    ticker.stripHeight = 48;
    const QImage line = TextRenderer::renderScrollImage(ticker);
    EXPECT_EQ(line.height(), 48);
    EXPECT_GT(line.width(), 400);
    const QRect text = ink(line);
    // The text starts half a font size plus 4 pixels in: 28 / 2 + 4 = 18. The tolerance leaves
    // room for the blank space in front of the first letter.
    EXPECT_NEAR(text.left(), 28 / 2 + 4, 3);

    struct Case {
        double w, h;
        int maxW;
        QSize expected;
    };
    // Box sides are rounded to the nearest pixel but are at least 1: 300.4 becomes 300, 80.6
    // becomes 81 and 0.4 becomes 1. The width is then cut to the limit passed in, so 200000 with a
    // limit of 1280 gives 1280.
    for (const Case& c : {Case{100000, 40, TextRenderer::kMaxSide, {8192, 40}}, Case{200000, 40, 1280, {1280, 40}},
                          Case{0.4, 0.4, TextRenderer::kMaxSide, {1, 1}}, Case{300.4, 80.6, 1920, {300, 81}}})
        EXPECT_EQ(TextRenderer::renderImage(latin(QStringLiteral("Capped"), c.w, c.h), c.maxW).size(), c.expected) << c.w;
    // An empty text is a fully transparent box.
    EXPECT_TRUE(ink(TextRenderer::renderImage(latin(QString(), 50, 20)), 1).isNull());
}

TEST(TextRenderer, WeightsItemsAndWholeTemplates)
{
    // Weights go down to the full hundred and stay between 100 and 900: 999 gives 900 where
    // rounding would give 1000.
    for (const auto& [in, out] : std::vector<std::pair<int, int>>{{450, 400}, {0, 100}, {-5, 100}, {1000, 900}, {700, 700}, {999, 900}})
        EXPECT_EQ(TextRenderer::fontWeightFromInt(in), out) << in;
    EXPECT_EQ(TextRenderer::primaryFamily(QStringLiteral(" Roboto , sans-serif")), QStringLiteral("Roboto"));

    TemplateJson body;
    body.width = 640;
    body.height = 360;
    TemplateInput clip;
    clip.type = InputType::video;
    TemplateInput headline;
    headline.type = InputType::textInput;
    headline.position = {300, 60, 20, 280};
    TextDataItem first, blank, third;
    first.text = QStringLiteral("First");
    first.fontFamily = QStringLiteral("DejaVu Sans");
    blank.text = QStringLiteral("   ");
    third = first;
    third.text = QStringLiteral("Third");
    // The blank item gets no picture, yet it keeps its place in the numbering.
    headline.textItems = {first, blank, third};
    body.inputs = {clip, headline};
    QTemporaryDir dir;
    const TextRenderResult result = run(TextRenderer::renderAllTextInputs(dir.path(), body, 2.0, 2.0));
    // The paths are keyed by the input's index. The video at index 0 has no entry, so the single
    // entry is found under 1.
    ASSERT_EQ(result.paths.size(), 1u);
    const QStringList paths = result.paths.at(1);
    ASSERT_EQ(paths.size(), 2);
    EXPECT_TRUE(paths[0].endsWith(QLatin1String("text_1_0.png")));
    // The file name carries the input's index and then the item's, so the third item stays number
    // 2 although the second was skipped.
    EXPECT_TRUE(paths[1].endsWith(QLatin1String("text_1_2.png")));
    // The first two numbers of the position are the width and height: 300 by 60, scaled by 2 in
    // both directions.
    EXPECT_EQ(QImage(paths[1]).size(), QSize(600, 120)); // the scaled box
    EXPECT_TRUE(run(TextRenderer::renderAllStickerTexts()).isEmpty());
}
