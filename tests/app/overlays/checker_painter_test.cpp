// The checkerboard behind transparent content: which cells take which colour, whole
// cells past the area's edge, and the variants' colours.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "app/widgets/checker_painter.h"

namespace {

constexpr QRgb kUnpainted = 0x00000000u;

// Paints onto a transparent image larger than the area, so cells that reach past the
// area show.
QImage paintedChecker(const CheckerPainter& checker, QSize area, QSize canvas = {40, 40})
{
    QImage image(canvas, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    checker.paint(p, area);
    p.end();
    return image;
}

} // namespace

TEST(CheckerPainter, TwoColourCellsAlternateFromAnEvenTopLeft)
{
    const auto checker = CheckerPainter::twoColour(QColor(Qt::red), QColor(Qt::blue));
    const QImage img = paintedChecker(checker, {24, 24});
    EXPECT_EQ(img.pixel(0, 0), QColor(Qt::red).rgba());
    EXPECT_EQ(img.pixel(11, 11), QColor(Qt::red).rgba());
    EXPECT_EQ(img.pixel(12, 0), QColor(Qt::blue).rgba());
    EXPECT_EQ(img.pixel(0, 12), QColor(Qt::blue).rgba());
    EXPECT_EQ(img.pixel(12, 12), QColor(Qt::red).rgba());
    EXPECT_EQ(img.pixel(24, 0), kUnpainted); // nothing past the last whole cell
}

TEST(CheckerPainter, LastColumnIsAWholeCellPastTheArea)
{
    // 13 x 12 with 12 px cells: two columns, one row; the second reaches x = 24.
    const QImage img = paintedChecker(CheckerPainter::twoColour(Qt::red, Qt::blue), {13, 12});
    EXPECT_EQ(img.pixel(23, 0), QColor(Qt::blue).rgba());
    EXPECT_EQ(img.pixel(24, 0), kUnpainted);
    EXPECT_EQ(img.pixel(0, 12), kUnpainted); // one row only
}

TEST(CheckerPainter, EmptyAreaDrawsNoCells)
{
    EXPECT_EQ(paintedChecker(CheckerPainter::twoColour(Qt::red, Qt::blue), {0, 0}).pixel(0, 0), kUnpainted);
    EXPECT_EQ(paintedChecker(CheckerPainter::frameStudio(), {0, 0}).pixel(0, 0), kUnpainted);
}

TEST(CheckerPainter, VariantsWithABackgroundLeaveEvenCellsToIt)
{
    struct Case {
        const char* name;
        CheckerPainter checker;
        int cell;
        QRgb evenCell, oddCell;
    };
    const Case cases[] = {
        {"frame studio", CheckerPainter::frameStudio(), 12, 0xFFEDEDEDu, 0xFFC2C2C2u},
        {"live sticker builder", CheckerPainter::liveStickerBuilder(), 12, 0xFFE0E0E0u, 0xFFBDBDBDu},
        {"catalogue thumbnail", CheckerPainter::catalogueThumbnail(), 10, 0xFFB9BDC4u, 0xFF6E7681u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage img = paintedChecker(c.checker, {30, 30});
        EXPECT_EQ(c.checker.cellSize(), c.cell);
        EXPECT_EQ(img.pixel(0, 0), c.evenCell);
        EXPECT_EQ(img.pixel(c.cell, 0), c.oddCell);
        EXPECT_EQ(img.pixel(c.cell, c.cell), c.evenCell);
    }
}

TEST(CheckerPainter, OnlyAChangedPainterAsksToRepaint)
{
    EXPECT_FALSE(CheckerPainter::frameStudio().repaintsOver(CheckerPainter::frameStudio()));
    EXPECT_FALSE(CheckerPainter::twoColour(Qt::red, Qt::blue).repaintsOver(CheckerPainter::twoColour(Qt::red, Qt::blue)));
    EXPECT_TRUE(CheckerPainter::twoColour(Qt::red, Qt::blue).repaintsOver(CheckerPainter::twoColour(Qt::red, Qt::green)));
}
