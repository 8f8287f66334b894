#pragma once

#include <QColor>
#include <QSize>

#include <optional>

class QPainter;

// A checkerboard behind transparent content, so see-through areas read as transparent
// rather than as a colour. Square cells of one size from the top-left corner: cells
// whose row plus column is odd take the odd colour; even cells take the even colour
// where there is one and otherwise leave the background fill (or nothing) showing. The
// last row and column are whole cells and may reach past the area by less than a cell;
// the painter does not clip them (clip the painter for a hard edge).
class CheckerPainter {
public:
    CheckerPainter(int cellSize, std::optional<QColor> even, QColor odd,
                   std::optional<QColor> background = std::nullopt);

    // Two given colours in 12-pixel cells, no background: colour swatches and the text
    // sticker builder's transparent canvas.
    static CheckerPainter twoColour(QColor even, QColor odd);
    // The two-colour board in the current theme's colours, for transparent swatches.
    static CheckerPainter themeSwatch();
    // The frame studio's preview: 12-pixel cells of 0xFFC2C2C2 over 0xFFEDEDED.
    static CheckerPainter frameStudio();
    // The live studio's sticker builder: 12-pixel cells of 0xFFE0E0E0 and 0xFFBDBDBD.
    static CheckerPainter liveStickerBuilder();
    // The administrator catalogue's graphics thumbnails: 10-pixel cells of 0xFF6E7681
    // over 0xFFB9BDC4.
    static CheckerPainter catalogueThumbnail();

    static constexpr int kStandardCell = 12;

    void paint(QPainter& painter, QSize area) const;

    // Whether a widget that swaps `previous` for this painter has to draw again: only
    // when a colour or the cell size differs (the fixed variants never do).
    bool repaintsOver(const CheckerPainter& previous) const { return !(*this == previous); }

    int cellSize() const { return cell_; }
    std::optional<QColor> evenColour() const { return even_; }
    QColor oddColour() const { return odd_; }
    std::optional<QColor> background() const { return background_; }

    bool operator==(const CheckerPainter& other) const = default;

private:
    int cell_;
    std::optional<QColor> even_;
    QColor odd_;
    std::optional<QColor> background_;
};
