/*
 * Draws the switch and animates its knob. Clicks and keys merely emit toggled() with the opposite
 * value; setValue changes value_ at once and starts the slide. The track colour follows value_ and
 * so flips immediately, while knob_, a fraction from 0 (off) to 1 (on), catches up.
 */
#include "app/widgets/desk/zq_switch.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

#include "app/config/zq_colors.h"
#include "app/widgets/desk/zq_text.h"

namespace {

constexpr quint32 kSwitchDarkOffTrack = 0xFF3A4459;

// Converts an sRGB channel of 0..255 to linear light, as relative luminance requires.
double zqChannelLinear(int v)
{
    const double c = v / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

} // namespace

ZqSwitch::ZqSwitch(bool value, QWidget* parent)
    : QWidget(parent)
    , value_(value)
    , knob_(value ? 1.0 : 0.0)
    , slide_(new QVariantAnimation(this))
{
    setFixedSize(28, 16);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    slide_->setDuration(150);
    connect(slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        knob_ = v.toReal();
        update();
    });
}

quint32 ZqSwitch::offTrack(quint32 panelArgb, quint32 controlArgb)
{
    const double luminance = 0.2126 * zqChannelLinear(qRed(panelArgb)) + 0.7152 * zqChannelLinear(qGreen(panelArgb))
        + 0.0722 * zqChannelLinear(qBlue(panelArgb));
    // White has luminance 1 and takes the control colour; a mid grey of 128, 128, 128 is about
    // 0.22 and counts as dark.
    return luminance >= 0.3 ? controlArgb : kSwitchDarkOffTrack;
}

void ZqSwitch::setValue(bool value)
{
    if (value == value_)
        return;
    value_ = value;
    slide_->stop();
    // Starting from the knob's present place lets a reversal in mid-slide turn round without a
    // jump.
    slide_->setStartValue(knob_);
    slide_->setEndValue(value ? 1.0 : 0.0);
    slide_->start();
}

void ZqSwitch::setOnColor(std::optional<quint32> argb)
{
    onColor_ = argb;
    update();
}

void ZqSwitch::paintEvent(QPaintEvent*)
{
    const ZqColors& c = ZqColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(paintOpacity());
    p.setPen(Qt::NoPen);
    p.setBrush(ZqText::color(value_ ? onColor_.value_or(c.accent) : offTrack(c.panel, c.control)));
    p.drawRoundedRect(QRectF(0, 0, 28, 16), 8, 8);
    p.setBrush(Qt::white);
    // The left edge runs from 2 (off) to 14 (on), keeping a 2 px margin at both ends.
    const qreal x = 2 + knob_ * (28 - 4 - 12);
    p.drawEllipse(QRectF(x, 2, 12, 12));
}

void ZqSwitch::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing outside the switch cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit toggled(!value_);
}

void ZqSwitch::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return) {
        emit toggled(!value_);
        return;
    }
    QWidget::keyPressEvent(event);
}
