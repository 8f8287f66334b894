/*
 * Paints a translucent or solid colour over an area while leaving an optional rectangle unpainted,
 * and compares two such painters to tell whether a repaint is needed.
 */
#include "app/widgets/spotlight_scrim_painter.h"

#include <QPainter>
#include <QPainterPath>

SpotlightScrimPainter::SpotlightScrimPainter(std::optional<QRectF> spotlight, QColor colour)
    : spotlight_(spotlight), colour_(colour)
{
}

void SpotlightScrimPainter::paint(QPainter& painter, const QSize& size) const
{
    const QRectF whole(QPointF(0, 0), QSizeF(size));
    // An inverted rectangle counts as empty too: left must lie below right, top below bottom.
    const bool hasHole = spotlight_ && spotlight_->left() < spotlight_->right() && spotlight_->top() < spotlight_->bottom();
    if (!hasHole) {
        painter.fillRect(whole, colour_);
        return;
    }
    // Under the odd-even rule a point inside both rectangles is enclosed twice and so stays
    // unfilled, which cuts the hole without a second painting step.
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    path.addRect(whole);
    path.addRect(*spotlight_);
    painter.fillPath(path, colour_);
}

bool SpotlightScrimPainter::shouldRepaint(const SpotlightScrimPainter& previous) const
{
    return previous.spotlight_ != spotlight_ || previous.colour_ != colour_;
}
