/*
 * Paints the kit's push button from a few flags over QAbstractButton, which handles clicks and the
 * pressed state. The colour getters work out fill, label and border from the flags and the current
 * look, and paintEvent draws with those same getters. Setters that change the size hint also call
 * updateGeometry(); those that change only colours just repaint.
 */
#include "app/widgets/desk/zq_button.h"

#include <QPainter>

#include "app/config/zq_colors.h"
#include "app/widgets/desk/zq_text.h"

namespace {

QFont zqButtonFont()
{
    return ZqText::font(11.5, 600);
}

} // namespace

ZqButton::ZqButton(const QString& label, QWidget* parent)
    : QAbstractButton(parent)
{
    setText(label);
    setCursor(Qt::PointingHandCursor);
    // Takes focus by click as well as by Tab, whatever the platform style's default for buttons
    // is.
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ZqButton::setIcon(const ZqIcon& icon)
{
    icon_ = icon;
    // An icon adds 19 px to the hinted width, so the layout has to ask again.
    updateGeometry();
    update();
}

void ZqButton::setPrimary(bool primary)
{
    primary_ = primary;
    update();
}

void ZqButton::setDanger(bool danger)
{
    danger_ = danger;
    update();
}

void ZqButton::setSmall(bool small)
{
    small_ = small;
    updateGeometry();
    update();
}

QColor ZqButton::fillColor() const
{
    const ZqColors& c = ZqColors::of(this);
    return primary_ ? ZqText::fillUnderWhite(c.red) : ZqText::color(c.panel);
}

QColor ZqButton::labelColor() const
{
    const ZqColors& c = ZqColors::of(this);
    if (primary_)
        return Qt::white;
    return ZqText::color(danger_ ? c.redText : c.text);
}

QColor ZqButton::borderColor() const
{
    const ZqColors& c = ZqColors::of(this);
    // The same colour as the fill, so a primary button shows no separate edge until it is pressed,
    // when only the fill darkens.
    if (primary_)
        return ZqText::fillUnderWhite(c.red);
    return ZqText::color(danger_ ? c.redText : c.border);
}

QSize ZqButton::sizeHint() const
{
    const int label = QFontMetrics(zqButtonFont()).horizontalAdvance(text());
    // The final 2 px are spare: painting reserves 16 px and the icon room, so at this width the
    // label is not cut.
    return {8 + (icon_.isNull() ? 0 : 14 + 5) + label + 8 + 2, small_ ? 24 : 28};
}

QSize ZqButton::minimumSizeHint() const
{
    // Leaves 12 px for the label, which is elided when the button is squeezed this far.
    return {8 + (icon_.isNull() ? 0 : 14 + 5) + 8 + 12, small_ ? 24 : 28};
}

void ZqButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(paintOpacity());
    p.setPen(QPen(borderColor(), 1));
    p.setBrush(isDown() ? fillColor().darker(110) : fillColor());
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    const QFont font = zqButtonFont();
    const QFontMetrics fm(font);
    const int iconRoom = icon_.isNull() ? 0 : 14 + 5;
    // Kept from going negative when the button is narrower than its padding and icon.
    const int room = std::max(0, width() - 16 - iconRoom);
    const QString label = fm.elidedText(text(), Qt::ElideRight, room);
    const int content = iconRoom + fm.horizontalAdvance(label);
    int x = (width() - content) / 2;
    if (!icon_.isNull()) {
        icon_.paint(p, QRectF(x, 0, 14, height()), 14, labelColor());
        x += iconRoom;
    }
    p.setFont(font);
    p.setPen(labelColor());
    p.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, label);
}
