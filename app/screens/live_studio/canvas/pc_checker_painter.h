#pragma once
// The work area's checkerboard: the base colour, then 12 × 12 squares every 24 px, rows
// of 12 px starting at 0 on even rows and at 12 on odd ones. Light greys on a light desk
// panel (luminance ≥ 0.3), dark blue-greys otherwise; the squares a little off the base.

#include <QColor>

class QPainter;
class QRectF;

class PcCheckerPainter {
public:
    static constexpr int kSquare = 12;

    PcCheckerPainter(QColor base, QColor square);
    // The pair for the desk's panel colour.
    static PcCheckerPainter forPanel(QColor panel);

    void paint(QPainter& painter, const QRectF& area) const;
    bool shouldRepaint(const PcCheckerPainter& previous) const;
    QColor base() const { return base_; }
    QColor square() const { return square_; }

private:
    QColor base_;
    QColor square_;
};
