/*
 * Draws the tile by hand on a plain QAbstractButton, which supplies the text, the clicks and the
 * enabled state. The setters only store a flag and ask for a repaint, and the paint handler reads
 * flags, colours and enabled state afresh each time.
 */
#include "app/screens/live_studio/sources/chroma_key_tile.h"

#include "app/config/zq_colors.h"
#include "app/widgets/desk/zq_text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

ChromaKeyTile::ChromaKeyTile(const QString& label, std::optional<QColor> dot, const ZqIcon& icon, QWidget* parent)
    : QAbstractButton(parent), dot_(dot), icon_(icon)
{
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ChromaKeyTile::setSelected(bool selected)
{
    selected_ = selected;
    update();
}

void ChromaKeyTile::setIconLit(bool lit)
{
    iconLit_ = lit;
    update();
}

QSize ChromaKeyTile::sizeHint() const
{
    return {72, 52};
}

QSize ChromaKeyTile::minimumSizeHint() const
{
    return {40, 52};
}

void ChromaKeyTile::paintEvent(QPaintEvent*)
{
    const ZqColors& c = ZqColors::of(this);
    const QColor accent = ZqText::color(c.accent);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(isEnabled() ? 1.0 : 0.45);
    const double border = selected_ ? 2 : 1;
    // Insets by half the pen width, because a stroke is centred on its path: a 2 px border needs 1
    // px, or its outer half would be clipped.
    const QRectF frame = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    QPainterPath shape;
    shape.addRoundedRect(frame, 8, 8);
    QColor fill = selected_ ? accent : ZqText::color(c.control);
    if (selected_)
        fill.setAlphaF(0.10);
    p.fillPath(shape, fill);
    p.setPen(QPen(selected_ ? accent : ZqText::color(c.border), border));
    p.drawPath(shape);
    const QRectF picture(width() / 2.0 - 8, 9, 16, 16);
    // A dot wins over the icon, so a lit icon shows only on a tile without a dot.
    if (dot_) {
        p.setPen(QPen(QColor(255, 255, 255, 90), 1));
        p.setBrush(*dot_);
        p.drawEllipse(picture);
    } else {
        icon_.paint(p, picture, 16, iconLit_ ? accent : ZqText::color(c.text));
    }
    QFont font = ZqText::font(11, QFont::Bold);
    p.setFont(font);
    p.setPen(selected_ ? accent : ZqText::color(c.text));
    const QRectF line(4, 29, width() - 8, 16);
    p.drawText(line, Qt::AlignCenter, QFontMetricsF(font).elidedText(text(), Qt::ElideRight, line.width()));
}
