/*
 * Paints a rounded panel that looks like a text field but takes no typing. A left click released
 * inside the widget goes to open(), which finds the navigator of the page holding the widget and
 * pushes a SearchScreen; without a navigator nothing happens. The margins belong to the widget, so
 * the panel is painted inset while taps on the margins count too.
 */
#include "app/screens/search_box.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "app/config/app_theme.h"
#include "app/widgets/navigator.h"
#include "app/screens/search_screen.h"
#include "app/widgets/browse_icons.h"

SearchBox::SearchBox(QString hint, QMargins margin, QWidget* parent)
    : QWidget(parent), hint_(std::move(hint)), margin_(margin)
{
    setObjectName(QStringLiteral("searchBox"));
    setFixedHeight(44 + margin_.top() + margin_.bottom());
    setCursor(Qt::PointingHandCursor);
    setMaximumWidth(1400);
}

void SearchBox::open(QWidget* from)
{
    if (Navigator* nav = Navigator::of(Navigator::pageOf(from)))
        nav->push(new SearchScreen(QString()));
}

void SearchBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->pos()))
        open(this);
}

void SearchBox::paintEvent(QPaintEvent*)
{
    const ThemeColors& c = AppTheme::current().colors;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF panel = QRectF(rect()).marginsRemoved(margin_.toMarginsF());
    QPainterPath path;
    path.addRoundedRect(panel, 14, 14);
    p.fillPath(path, c.surfaceContainerHigh);
    p.setPen(QPen(c.outlineVariant, 1));
    p.drawPath(path);
    p.drawPixmap(QPointF(panel.left() + 14, panel.center().y() - 10),
                 BrowseIcons::line(BrowseIcons::Line::search, 20, c.onSurfaceVariant));
    QFont f = font();
    f.setPixelSize(14);
    p.setFont(f);
    p.setPen(c.onSurfaceVariant);
    // The text starts 44 in: 14 of padding, the 20 wide icon and a gap of 10.
    const QRectF textRect = panel.adjusted(44, 0, -14, 0);
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(f).elidedText(hint_, Qt::ElideRight, int(textRect.width())));
}
