/*
 * Paints a dimmed layer with a fixed-size card in its middle from three stored values, and
 * swallows clicks and wheel turns. The setters only store and ask for a repaint, so quick progress
 * reports can merge into one paint.
 */
#include "app/screens/studio_editor/studio_busy_overlay.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include "app/utils/tolerant_clamp.h"

// Starts hidden; showing it and giving it its size are up to the owner.
StudioBusyOverlay::StudioBusyOverlay(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("studioBusyOverlay"));
    hide();
}

void StudioBusyOverlay::setTitle(const QString& title)
{
    title_ = title;
    update();
}

void StudioBusyOverlay::setProgress(double progress, const QString& label)
{
    progress_ = progress;
    label_ = label;
    update();
}

QString StudioBusyOverlay::labelText() const
{
    return label_.isEmpty() ? QStringLiteral("Working…") : label_;
}

// Not limited to 100, unlike the bar: a progress of 1.2 reads "120%" beside a full bar.
QString StudioBusyOverlay::percentText() const
{
    return QStringLiteral("%1%").arg(qRound(progress_ * 100));
}

void StudioBusyOverlay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(0, 0, 0, 150));
    const QRectF card(width() / 2.0 - 130, height() / 2.0 - 70, 260, 140);
    QPainterPath path;
    path.addRoundedRect(card, 14, 14);
    p.fillPath(path, QColor(0x22, 0x22, 0x22));
    p.setPen(QColor(0x4C, 0xAF, 0x50));
    QFont f = font();
    f.setPixelSize(26);
    p.setFont(f);
    p.drawText(QRectF(card.left(), card.top() + 8, card.width(), 34), Qt::AlignCenter, QStringLiteral("⬆"));
    f.setPixelSize(15);
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(card.left(), card.top() + 44, card.width(), 24), Qt::AlignCenter, title_);
    // 18 px in from each side of the 260 px card leaves a bar of 224 px, so a progress of 0.5
    // fills 112 px.
    const QRectF bar(card.left() + 18, card.top() + 78, card.width() - 36, 6);
    p.fillRect(bar, QColor(255, 255, 255, 40));
    p.fillRect(QRectF(bar.left(), bar.top(), bar.width() * tolerantClamp(progress_, 0.0, 1.0), bar.height()),
               QColor(0x4C, 0xAF, 0x50));
    f.setPixelSize(11);
    f.setWeight(QFont::Normal);
    p.setFont(f);
    p.setPen(QColor(255, 255, 255, 190));
    const QRectF row(bar.left(), bar.bottom() + 10, bar.width(), 18);
    const QString label = fontMetrics().elidedText(labelText(), Qt::ElideRight, int(row.width() - 50));
    p.drawText(row, Qt::AlignLeft | Qt::AlignVCenter, label);
    p.drawText(row, Qt::AlignRight | Qt::AlignVCenter, percentText());
}

// The base class is left out on purpose of the effect: QWidget's own handler ignores the press,
// which would pass it on to the parent.
void StudioBusyOverlay::mousePressEvent(QMouseEvent* e)
{
    e->accept();
}

// An ignored wheel event would go on to the parent and could scroll it.
void StudioBusyOverlay::wheelEvent(QWheelEvent* e)
{
    e->accept();
}
