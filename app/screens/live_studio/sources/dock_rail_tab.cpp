/*
 * Paints a rail tab by hand on top of a plain button, which supplies the clicks, while the icon
 * comes from DockRow's shared painter. Whether the tab is current is fixed at construction, so a
 * change of tab needs new widgets.
 */
#include "app/screens/live_studio/sources/dock_rail_tab.h"

#include "app/config/zq_colors.h"
#include "app/screens/live_studio/sources/dock_row.h"

#include <QPainter>

DockRailTab::DockRailTab(const QString& key, const QString& label, bool current, QWidget* parent)
    : QAbstractButton(parent), key_(key), current_(current)
{
    setObjectName(QStringLiteral("dockTab.") + key);
    setText(label);
    setFixedHeight(kHeight);
    setCursor(Qt::PointingHandCursor);
}

void DockRailTab::paintEvent(QPaintEvent*)
{
    const ZqColors& c = ZqColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = QColor::fromRgba(c.accent);
    // The current tab's look wins over hover, so pointing at it changes nothing.
    if (current_) {
        QColor tint = accent;
        tint.setAlphaF(0.12);
        p.fillRect(rect(), tint);
        p.fillRect(QRect(0, 0, 3, height()), accent);
    } else if (underMouse()) {
        QColor hover = QColor::fromRgba(c.text);
        hover.setAlphaF(0.05);
        p.fillRect(rect(), hover);
    }
    const QColor ink = current_ ? accent : QColor::fromRgba(c.text);
    DockRow::paintIcon(p, key_, QRectF(12, (height() - 16) / 2.0, 16, 16), 16, ink);
    QFont f = font();
    f.setPixelSize(12);
    f.setBold(current_);
    p.setFont(f);
    p.setPen(current_ ? QColor::fromRgba(c.text) : QColor::fromRgba(c.textMuted));
    // The text starts 8 px after the icon, which spans 12 to 28, and ends 4 px before the right
    // edge: 36 + (width - 40). It is measured with the font set above, so the wider bold label is
    // shortened correctly.
    const QRect textBox(36, 0, width() - 40, height());
    p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft, QFontMetrics(f).elidedText(text(), Qt::ElideRight, textBox.width()));
}
