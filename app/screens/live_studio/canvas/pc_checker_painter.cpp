/*
 * Paints a two-colour checkerboard over a rectangle, using a light or a dark colour pair picked
 * from the panel behind it.
 */
#include "app/screens/live_studio/canvas/pc_checker_painter.h"

#include <QPainter>
#include <QRectF>

#include <cmath>

PcCheckerPainter::PcCheckerPainter(QColor base, QColor square)
    : base_(base)
    , square_(square)
{
}

PcCheckerPainter PcCheckerPainter::forPanel(QColor panel)
{
    // An even grey of 0x4D gives 0.302 and takes the light pair; 0x4C gives 0.298 and takes the
    // dark one.
    const double luminance = (0.2126 * panel.redF() + 0.7152 * panel.greenF() + 0.0722 * panel.blueF());
    if (luminance >= 0.3)
        return {QColor(0xE6, 0xE8, 0xEC), QColor(0xD8, 0xDB, 0xE0)};
    return {QColor(0x14, 0x18, 0x20), QColor(0x1B, 0x20, 0x2A)};
}

void PcCheckerPainter::paint(QPainter& painter, const QRectF& area) const
{
    painter.fillRect(area, base_);
    const int width = static_cast<int>(std::ceil(area.width()));
    const int height = static_cast<int>(std::ceil(area.height()));
    for (int y = 0; y < height; y += kSquare) {
        const int row = y / kSquare;
        // Odd rows start one square in and every row steps two squares, so the base fill shows in
        // the gaps.
        for (int x = row % 2 ? kSquare : 0; x < width; x += 2 * kSquare)
            painter.fillRect(QRectF(area.left() + x, area.top() + y, kSquare, kSquare), square_);
    }
}

bool PcCheckerPainter::shouldRepaint(const PcCheckerPainter& previous) const
{
    return base_ != previous.base_ || square_ != previous.square_;
}
