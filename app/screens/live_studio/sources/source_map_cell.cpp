/*
 * Draws one cell of the scene map, either a box with its icon above its label or a text box with
 * both on one line, and reports a left click through onTap. The kind, label and dim ink are fixed
 * at construction; setEditing and setFaded change the state that paintEvent reads and ask for a
 * repaint.
 */
#include "app/screens/live_studio/sources/source_map_cell.h"

#include "app/config/zq_colors.h"
#include "app/screens/live_studio/sources/dock_row.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

SourceMapCell::SourceMapCell(Kind kind, const QString& icon, const QString& label, bool dim, QWidget* parent)
    : QWidget(parent), kind_(kind), icon_(icon), label_(label), dim_(dim)
{
    setObjectName(kind == Kind::box ? QStringLiteral("srcBoxCell") : QStringLiteral("srcTextCell"));
    setCursor(Qt::PointingHandCursor);
}

void SourceMapCell::setEditing(bool editing)
{
    editing_ = editing;
    update();
}

// Changes the look and the cursor alone: a click on a faded cell still calls onTap if one is set.
void SourceMapCell::setFaded(bool faded)
{
    faded_ = faded;
    setCursor(faded ? Qt::ArrowCursor : Qt::PointingHandCursor);
    update();
}

void SourceMapCell::paintEvent(QPaintEvent*)
{
    const ZqColors& c = ZqColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (faded_)
        p.setOpacity(0.6);
    // The 1 px inset leaves room for the outline: the 2 px pen of a text box being edited reaches
    // 1 px beyond this rectangle, just to the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    const QColor accent = QColor::fromRgba(c.accent);
    if (kind_ == Kind::box) {
        p.setPen(QPen(QColor::fromRgba(c.border), 1));
        p.setBrush(QColor::fromRgba(c.panelHi));
    } else {
        QColor fill = accent;
        fill.setAlphaF(editing_ ? 0.35 : 0.16);
        p.setPen(QPen(accent, editing_ ? 2.0 : 1.0));
        p.setBrush(fill);
    }
    p.drawRoundedRect(box, 4, 4);
    const QColor ink = dim_ ? QColor::fromRgba(c.textMuted) : QColor::fromRgba(c.text);
    // Icon and label shrink with the cell; a tiny cell keeps the icon alone.
    const double iconSize = std::clamp(std::min(box.width(), box.height()) * 0.3, 8.0, 22.0);
    // A 100 × 60 cell leaves a 98 × 58 box, so the icon is 17.4 px (58 × 0.3) and the font 9 px
    // (58 × 0.16 = 9.28, cut to a whole number).
    QFont f = font();
    f.setPixelSize(int(std::clamp(box.height() * 0.16, 8.0, 12.0)));
    f.setWeight(QFont::DemiBold);
    const QFontMetrics fm(f);
    if (kind_ == Kind::box) {
        // Icon, 4 px gap and text line are centred as one group, so the icon sits above the
        // middle.
        const double total = iconSize + 4 + fm.height();
        const double top = box.center().y() - total / 2;
        DockRow::paintIcon(p, icon_, QRectF(box.center().x() - iconSize / 2, top, iconSize, iconSize), iconSize, ink);
        p.setFont(f);
        p.setPen(ink);
        const QRectF text(box.left() + 3, top + iconSize + 4, box.width() - 6, fm.height());
        p.drawText(text, Qt::AlignCenter, fm.elidedText(label_, Qt::ElideRight, int(text.width())));
        return;
    }
    const double x = box.left() + 5;
    DockRow::paintIcon(p, icon_, QRectF(x, box.center().y() - iconSize / 2, iconSize, iconSize), iconSize, ink);
    p.setFont(f);
    p.setPen(ink);
    const QRectF text(x + iconSize + 4, box.top(), box.right() - (x + iconSize + 4) - 3, box.height());
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, fm.elidedText(label_, Qt::ElideRight, int(text.width())));
}

void SourceMapCell::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap)
        onTap();
}
