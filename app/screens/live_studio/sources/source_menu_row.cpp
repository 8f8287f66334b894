/*
 * Draws a single menu entry by hand and turns a left click on it into a callback. The constructor
 * fixes the height from the kind; painting then lays out icon, text, note and check mark from that
 * height and the current width. Hovering merely flips a flag and asks for a repaint, while the
 * mark and the enabled state stay as they were given at construction.
 */
#include "app/screens/live_studio/sources/source_menu_row.h"

#include "app/config/zq_colors.h"
#include "app/screens/live_studio/sources/dock_row.h"
#include "app/widgets/desk/zq_icon.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

SourceMenuRow::SourceMenuRow(Kind kind, const QString& text, const QString& note, const QString& icon, bool marked,
                             bool enabled, QWidget* parent)
    : QWidget(parent), kind_(kind), text_(text), note_(note), icon_(icon), marked_(marked), enabled_(enabled)
{
    setObjectName(QStringLiteral("sourceMenuRow"));
    setMouseTracking(true);
    setMinimumWidth(220);
    // What is neither an item nor a title, so the divider, gets one pixel; sizeHint() reads this
    // height back.
    setFixedHeight(kind == Kind::item ? kItemH : kind == Kind::title ? kTitleH : 1);
}

QSize SourceMenuRow::sizeHint() const
{
    return {260, height()};
}

void SourceMenuRow::paintEvent(QPaintEvent*)
{
    const ZqColors& c = ZqColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor muted = QColor::fromRgba(c.textMuted);
    if (kind_ == Kind::divider) {
        p.fillRect(rect(), QColor::fromRgba(c.border));
        return;
    }
    if (kind_ == Kind::title) {
        QFont f = font();
        f.setPixelSize(11);
        f.setBold(true);
        p.setFont(f);
        p.setPen(muted);
        p.drawText(rect().adjusted(12, 0, -12, 0), Qt::AlignVCenter | Qt::AlignLeft, text_);
        return;
    }
    if (hover_ && enabled_) {
        QColor tint = QColor::fromRgba(c.text);
        tint.setAlphaF(0.06);
        p.fillRect(rect(), tint);
    }
    const QColor accent = QColor::fromRgba(c.accent);
    // Disabled wins over marked: such a row has muted text, while its check mark is still drawn in
    // the accent.
    const QColor ink = !enabled_ ? muted : marked_ ? accent : QColor::fromRgba(c.text);
    int x = 12;
    if (!icon_.isEmpty()) {
        DockRow::paintIcon(p, icon_, QRectF(x, (height() - 16) / 2.0, 16, 16), 16, ink);
        x += 16 + 10;
    }
    const int checkW = marked_ ? 15 + 12 : 0;
    QFont noteFont = font();
    noteFont.setPixelSize(11);   // 10.5 px, the nearest whole pixel size
    const int noteW = note_.isEmpty() ? 0 : QFontMetrics(noteFont).horizontalAdvance(note_) + 8;
    QFont f = font();
    f.setPixelSize(13);   // 12.5 px
    f.setWeight(marked_ ? QFont::Bold : QFont::Medium);
    p.setFont(f);
    p.setPen(ink);
    // At a width of 260 with an icon, x is 38; a marked row without a note leaves 260 - 38 - 12 -
    // 27 = 183 px. The floor of 10 keeps the width positive when a long note takes the room.
    const int textW = std::max(10, width() - x - 12 - checkW - noteW);
    p.drawText(QRect(x, 0, textW, height()), Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(f).elidedText(text_, Qt::ElideRight, textW));
    if (!note_.isEmpty()) {
        p.setFont(noteFont);
        p.setPen(muted);
        p.drawText(QRect(x + textW + 8, 0, noteW, height()), Qt::AlignVCenter | Qt::AlignLeft, note_);
    }
    if (marked_)
        ZqIcon(ZqIcon::Glyph::check).paint(p, QRectF(width() - 12 - 15, (height() - 15) / 2.0, 15, 15), 15, accent);
}

void SourceMenuRow::mouseReleaseEvent(QMouseEvent* event)
{
    // The release must still lie inside the row, so dragging off before letting go cancels the
    // choice.
    if (kind_ == Kind::item && enabled_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())
        && onChoose)
        onChoose();
}

void SourceMenuRow::enterEvent(QEnterEvent*)
{
    hover_ = true;
    update();
}

void SourceMenuRow::leaveEvent(QEvent*)
{
    hover_ = false;
    update();
}
