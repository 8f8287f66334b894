/*
 * Paints an icon and label beside a child ZqSwitch and makes the whole row one click target. The
 * row answers the mouse itself, while keys go to the focused switch, whose toggled() is passed on
 * as the row's own. Neither path changes the value; setValue updates the row and the switch
 * together.
 */
#include "app/widgets/desk/zq_switch_row.h"

#include <QMouseEvent>
#include <QPainter>

#include "app/config/zq_colors.h"
#include "app/widgets/desk/zq_switch.h"
#include "app/widgets/desk/zq_text.h"

ZqSwitchRow::ZqSwitchRow(const QString& label, bool value, QWidget* parent)
    : QWidget(parent)
    , label_(label)
    , value_(value)
    , switch_(new ZqSwitch(value, this))
{
    setMinimumHeight(26);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    // The row takes the switch's clicks, so a tap anywhere does the same.
    switch_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Mouse transparency does not affect the keyboard, so Space and Return arrive this way.
    connect(switch_, &ZqSwitch::toggled, this, &ZqSwitchRow::toggled);
}

QSize ZqSwitchRow::sizeHint() const
{
    return {160, 26};
}

void ZqSwitchRow::setValue(bool value)
{
    value_ = value;
    switch_->setValue(value);
    // The icon's colour depends on value_, so the row repaints along with the switch.
    update();
}

void ZqSwitchRow::setIcon(const ZqIcon& icon)
{
    icon_ = icon;
    update();
}

void ZqSwitchRow::resizeEvent(QResizeEvent*)
{
    switch_->move(width() - switch_->width(), (height() - switch_->height()) / 2);
}

void ZqSwitchRow::paintEvent(QPaintEvent*)
{
    const ZqColors& c = ZqColors::of(this);
    QPainter p(this);
    int left = 0;
    if (!icon_.isNull()) {
        icon_.paint(p, QRectF(0, 0, 14, height()), 14, ZqText::color(value_ ? c.accent : c.textMuted));
        left = 14 + 7;
    }
    // Measured from the switch's real position: at 160 px with an icon, 132 - 8 - 21 = 103 px
    // remain for the label.
    const int room = std::max(0, switch_->x() - 8 - left);
    const ZqTextStyle style = ZqText::label(c);
    p.setFont(style.font);
    p.setPen(style.color);
    p.drawText(QRect(left, 0, room, height()), Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(style.font).elidedText(label_, Qt::ElideRight, room));
}

void ZqSwitchRow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit toggled(!value_);
}
