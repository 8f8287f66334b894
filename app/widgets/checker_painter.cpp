/*
 * Paints an optional background and then a grid of cells in one or two colours; the named
 * factories only preset the cell size and the colours.
 */
#include "app/widgets/checker_painter.h"

#include "app/config/app_theme.h"

#include <QPainter>

#include <algorithm>

// A size below 1 becomes 1, since paint() divides by it.
CheckerPainter::CheckerPainter(int cellSize, std::optional<QColor> even, QColor odd,
                               std::optional<QColor> background)
    : cell_(std::max(1, cellSize)), even_(even), odd_(odd), background_(background)
{
}

CheckerPainter CheckerPainter::twoColour(QColor even, QColor odd)
{
    return CheckerPainter(kStandardCell, even, odd);
}

CheckerPainter CheckerPainter::themeSwatch()
{
    // The colours are copied now, so a painter made before a theme change keeps the old ones.
    const ThemeColors& c = AppTheme::current().colors;
    return twoColour(c.outlineVariant, c.surfaceContainerHigh);
}

CheckerPainter CheckerPainter::frameStudio()
{
    return CheckerPainter(kStandardCell, std::nullopt, QColor::fromRgba(0xFFC2C2C2u),
                          QColor::fromRgba(0xFFEDEDEDu));
}

CheckerPainter CheckerPainter::liveStickerBuilder()
{
    return twoColour(QColor::fromRgba(0xFFE0E0E0u), QColor::fromRgba(0xFFBDBDBDu));
}

CheckerPainter CheckerPainter::catalogueThumbnail()
{
    return CheckerPainter(10, std::nullopt, QColor::fromRgba(0xFF6E7681u),
                          QColor::fromRgba(0xFFB9BDC4u));
}

void CheckerPainter::paint(QPainter& painter, QSize area) const
{
    if (background_)
        painter.fillRect(QRect(QPoint(0, 0), area), *background_);
    if (area.width() <= 0 || area.height() <= 0)
        return;
    // Rounded up so that a partial cell counts: a width of 30 with 12-pixel cells gives (30 + 11)
    // / 12 = 3 columns.
    const int columns = (area.width() + cell_ - 1) / cell_;
    const int rows = (area.height() + cell_ - 1) / cell_;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const bool odd = (r + c) % 2 == 1;
            // Past this test even_ holds a colour whenever the cell is even.
            if (!odd && !even_)
                continue;
            painter.fillRect(QRect(c * cell_, r * cell_, cell_, cell_), odd ? odd_ : *even_);
        }
    }
}
