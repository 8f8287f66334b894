/*
 * Paints a source tile by hand and turns mouse events into its two callbacks. Hovering drives both
 * the fill colour and a single-shot timer that shows the tooltip; leaving stops the timer before
 * it can fire. The dimmed flag changes painting, cursor and taps, while right clicks and tooltips
 * work the same either way.
 */
#include "app/screens/live_studio/sources/source_picker_tile.h"

#include "app/config/zq_colors.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

SourcePickerTile::SourcePickerTile(const QString& label, const QString& hint, ZqIcon::Glyph icon, bool dimmed,
                                   QWidget* parent)
    : QWidget(parent), label_(label), hint_(hint), icon_(icon), dimmed_(dimmed)
{
    setFixedSize(kW, kH);
    setCursor(dimmed ? Qt::ArrowCursor : Qt::PointingHandCursor);
    setAccessibleName(label);
    tip_.setSingleShot(true);
    tip_.setInterval(kTipMs);
    connect(&tip_, &QTimer::timeout, this, [this] { QToolTip::showText(QCursor::pos(), tipText(), this); });
}

QString SourcePickerTile::tipText() const
{
    return hint_.isEmpty() ? label_ : label_ + QStringLiteral(" · ") + hint_;
}

void SourcePickerTile::paintEvent(QPaintEvent*)
{
    const ZqColors& c = ZqColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(dimmed_ ? 0.4 : 1.0);
    p.setPen(QPen(QColor::fromRgba(c.border), 1));
    p.setBrush(QColor::fromRgba(underMouse() && !dimmed_ ? c.panelHi : c.control));
    // The half-pixel inset puts the 1 px border on pixel centres, so antialiasing doesn't smear it
    // over two rows.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    const bool hinted = !hint_.isEmpty();
    // With a hint the icon spans 5 to 25, the label 27 to 41 and the hint 41 to 53 of the 56 px
    // height; without one, icon and label move down 4 px.
    const qreal iconTop = hinted ? 5 : 9;
    icon_.paint(p, QRectF(0, iconTop, width(), 20), 18, QColor::fromRgba(c.text));
    const QRectF labelBox(3, iconTop + 22, width() - 6, 14);
    QFont font = p.font();
    // Long labels ("Advertisement") shrink to stay whole on their one line.
    int px = 11;
    font.setPixelSize(px);
    // The label has 82 - 6 = 76 px. The size drops from 11 to 8 px at the least, and what is still
    // too wide gets elided.
    while (px > 8 && QFontMetrics(font).horizontalAdvance(label_) > labelBox.width()) {
        --px;
        font.setPixelSize(px);
    }
    p.setFont(font);
    p.setPen(QColor::fromRgba(c.text));
    p.drawText(labelBox, Qt::AlignHCenter | Qt::AlignVCenter,
               p.fontMetrics().elidedText(label_, Qt::ElideRight, int(labelBox.width())));
    if (hinted) {
        font.setPixelSize(9);
        p.setFont(font);
        p.setPen(QColor::fromRgba(c.textMuted));
        const QRectF hintBox(4, iconTop + 36, width() - 8, 12);
        p.drawText(hintBox, Qt::AlignHCenter | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(hint_, Qt::ElideRight, int(hintBox.width())));
    }
}

void SourcePickerTile::mouseReleaseEvent(QMouseEvent* event)
{
    // Letting go outside the tile cancels the tap.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    event->accept();
    if (!dimmed_ && onTap)
        onTap();
}

void SourcePickerTile::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    if (onSecondary)
        onSecondary(event->globalPos());
}

void SourcePickerTile::enterEvent(QEnterEvent*)
{
    tip_.start();
    update();
}

void SourcePickerTile::leaveEvent(QEvent*)
{
    tip_.stop();
    update();
}
