/*
 * Holds the last painter it was given and draws it over the widget's whole area, asking Qt for a
 * new paint only when the picture would differ.
 */
#include "app/screens/live_studio/canvas/pc_aids_layer.h"

#include <QPainter>

PcAidsLayer::PcAidsLayer(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

void PcAidsLayer::setPainter(PcAidsPainter painter)
{
    // Compared before the assignment below, which overwrites the old painter.
    const bool repaint = painter.shouldRepaint(painter_);
    painter_ = std::move(painter);
    if (repaint)
        update();
}

void PcAidsLayer::paintEvent(QPaintEvent*)
{
    if (painter_.paintsNothing())
        return;
    QPainter painter(this);
    painter_.paint(painter, QSizeF(size()));
}
