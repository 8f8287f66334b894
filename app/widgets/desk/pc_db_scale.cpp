/*
 * Draws a decibel ruler in two passes, ticks first and then the numbers under them. Both passes
 * place a value with the same linear mapping, so a number is centred on its tick unless labelLeft
 * pushes it inward at an end.
 */
#include "app/widgets/desk/pc_db_scale.h"

#include "app/utils/tolerant_clamp.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <QSizeF>

double PcDbScale::labelLeft(double x, double textWidth, double width)
{
    // The bounds cross when the label is wider than the scale: it then sits at 0.
    return tolerantClamp(x - textWidth / 2, 0.0, width - textWidth);
}

void PcDbScale::paint(QPainter& painter, const QSizeF& size) const
{
    const double w = size.width();
    painter.save();
    painter.setPen(QPen(QColor::fromRgba(tick_), 1));
    for (int db = -60; db <= 0; db += 5) {
        // The last pixel column is w - 1, so the 0 dB tick stays visible: on a 121 px scale -60
        // falls at 0, -30 at 60 and 0 at 120.
        const double x = (db + 60) / 60.0 * (w - 1);
        painter.drawLine(QPointF(x, 0), QPointF(x, db % 10 == 0 ? 3 : 2));
    }
    QFont font = painter.font();
    font.setPixelSize(int(kFontPx));
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    painter.setPen(QColor::fromRgba(label_));
    for (int db = -60; db <= 0; db += 10) {
        const QString text = QString::number(db);
        const double x = (db + 60) / 60.0 * (w - 1);
        const double textW = metrics.horizontalAdvance(text);
        // drawText at a point takes the baseline, hence the ascent added to the 2.5 px top.
        painter.drawText(QPointF(labelLeft(x, textW, w), 2.5 + metrics.ascent()), text);
    }
    painter.restore();
}

bool PcDbScale::shouldRepaint(const PcDbScale& old) const
{
    return label_ != old.label_ || tick_ != old.tick_;
}
