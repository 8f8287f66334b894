/*
 * Draws an arrow glyph rotated by an animated angle: turnTo() starts the animation, which writes
 * the angle property through setAngle(), and that schedules a repaint. At 0 degrees the arrow
 * points right (closed), at 90 down (open).
 */
#include "app/widgets/turning_chevron.h"

#include "app/widgets/material_icon.h"

#include <QPainter>
#include <QPropertyAnimation>

TurningChevron::TurningChevron(bool open, QWidget* parent)
    : QWidget(parent)
    , angle_(open ? 90 : 0)
    , open_(open)
{
    setFixedSize(24, 24);
    turn_ = new QPropertyAnimation(this, "angle", this);
    turn_->setDuration(200);
}

void TurningChevron::setAngle(qreal angle)
{
    angle_ = angle;
    update();
}

void TurningChevron::turnTo(bool open)
{
    open_ = open;
    turn_->stop();
    // Starting from the current angle keeps an interrupted turn smooth: closing at 40 degrees runs
    // from 40 to 0, without a jump to 90.
    turn_->setStartValue(angle_);
    turn_->setEndValue(open ? 90.0 : 0.0);
    turn_->start();
}

void TurningChevron::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // With the origin at the centre, the rotation leaves the glyph in place.
    painter.translate(width() / 2.0, height() / 2.0);
    painter.rotate(angle_);
    QFont font(MaterialIcon::family());
    font.setPixelSize(20);
    painter.setFont(font);
    painter.setPen(QColor(0x75, 0x75, 0x75));
    painter.drawText(QRectF(-12, -12, 24, 24), Qt::AlignCenter, QStringLiteral("chevron_right"));
}
