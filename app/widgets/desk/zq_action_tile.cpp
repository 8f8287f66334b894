/*
 * Paints a compact icon-and-label button by hand on top of QAbstractButton, which supplies the
 * clicks and the pressed state. The active flag only changes colours, so setting it asks for a
 * repaint and no new layout.
 */
#include "app/widgets/desk/zq_action_tile.h"

#include <QPainter>

#include "app/config/zq_colors.h"
#include "app/widgets/desk/zq_text.h"

ZqActionTile::ZqActionTile(const ZqIcon& icon, const QString& label, QWidget* parent)
    : QAbstractButton(parent)
    , icon_(icon)
{
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ZqActionTile::setActive(bool active)
{
    active_ = active;
    update();
}

QSize ZqActionTile::sizeHint() const
{
    // Counts the icon and its gap even when the icon is null. With an icon, painting takes 27 px
    // off the width, so at this hint of 31 px plus the text the label has 4 px to spare.
    return {14 + 5 + QFontMetrics(ZqText::font(11, 600)).horizontalAdvance(text()) + 12, 26};
}

QSize ZqActionTile::minimumSizeHint() const
{
    return {24, 26};
}

void ZqActionTile::paintEvent(QPaintEvent*)
{
    const ZqColors& c = ZqColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(paintOpacity());
    const QColor ink = ZqText::color(active_ ? c.accent : c.text);
    p.setPen(QPen(ZqText::color(active_ ? c.accent : c.border), 1));
    QColor fill = active_ ? ZqText::color(c.accent, 0.12) : ZqText::color(c.panel);
    if (isDown())
        fill = fill.darker(110);
    p.setBrush(fill);
    // The half-pixel inset puts the 1 px outline on whole pixels and keeps it inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    const QFont font = ZqText::font(11, 600);
    const QFontMetrics fm(font);
    const int iconRoom = icon_.isNull() ? 0 : 14 + 5;
    const QString label = fm.elidedText(text(), Qt::ElideRight, std::max(0, width() - 8 - iconRoom));
    // Icon and label are centred as one block: at 100 px with a 41 px label, x is (100 - 19 - 41)
    // / 2 = 20 and the label starts at 39.
    int x = (width() - iconRoom - fm.horizontalAdvance(label)) / 2;
    if (!icon_.isNull()) {
        icon_.paint(p, QRectF(x, 0, 14, height()), 14, ink);
        x += iconRoom;
    }
    p.setFont(font);
    p.setPen(ink);
    p.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, label);
}
