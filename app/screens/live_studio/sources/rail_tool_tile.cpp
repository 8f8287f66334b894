/*
 * Paints a small icon-and-label tile and turns mouse input into a tap, a secondary click or a
 * drag. A left press arms the tile, and the release that follows taps it, unless the pointer has
 * first moved the system's drag distance, which disarms the press and hands over to startDrag.
 * That call waits in the drag's own event loop until the drop, while dragging_ makes paintEvent
 * draw the tile dimmed. Hovering runs a separate single-shot timer for the tip.
 */
#include "app/screens/live_studio/sources/rail_tool_tile.h"

#include "app/config/zq_colors.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QToolTip>

RailToolTile::RailToolTile(ZqIcon::Glyph icon, const QString& label, const QString& tip, Look look, QWidget* parent)
    : QWidget(parent), icon_(icon), label_(label), tip_(tip), look_(look)
{
    setFixedSize(kW, kH);
    setAccessibleName(label);
    setCursor(look.enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    tipTimer_.setSingleShot(true);
    tipTimer_.setInterval(kTipMs);
    connect(&tipTimer_, &QTimer::timeout, this, [this] {
        if (!tip_.isEmpty())
            QToolTip::showText(QCursor::pos(), tip_, this);
    });
}

// The first match wins: disabled, then active, then green. A tile that is both active and green
// gets accent ink.
QColor RailToolTile::inkColour() const
{
    const ZqColors& c = ZqColors::of(this);
    if (!look_.enabled)
        return QColor::fromRgba(c.textFaint);
    if (look_.active)
        return QColor::fromRgba(c.accent);
    if (look_.green)
        return QColor::fromRgba(c.green);
    return QColor::fromRgba(c.text);
}

void RailToolTile::paintEvent(QPaintEvent*)
{
    const ZqColors& c = ZqColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (dragging_)
        p.setOpacity(0.4);
    QColor back;
    if (look_.active) {
        back = QColor::fromRgba(c.accent);
        back.setAlphaF(0.14f);
    } else if (look_.green) {
        back = QColor::fromRgba(c.green);
        back.setAlphaF(0.12f);
    }
    // A tick takes 3 px off the right, so the content of a 34 px tile centres at 15.5 instead of
    // 17, further from the badge, which covers x 22 to 34.
    const QRectF box = QRectF(rect()).adjusted(0, 0, look_.tick ? -3 : 0, 0);
    if (back.isValid()) {
        p.setPen(Qt::NoPen);
        p.setBrush(back);
        p.drawRoundedRect(box, 4, 4);
    }
    const QColor ink = inkColour();
    icon_.paint(p, QRectF(box.left(), 3, box.width(), 18), 16, ink);
    QFont font = p.font();
    int px = 9;
    font.setPixelSize(px);
    // Shrunk until the label fits the tile on one line.
    while (px > 6 && QFontMetrics(font).horizontalAdvance(label_) > box.width() - 2) {
        --px;
        font.setPixelSize(px);
    }
    p.setFont(font);
    p.setPen(ink);
    p.drawText(QRectF(box.left(), 22, box.width(), 12), Qt::AlignHCenter | Qt::AlignVCenter, label_);
    if (look_.tick) {
        const QRectF badge(width() - 12, -0.0, 12, 12);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(c.green));
        p.drawEllipse(badge);
        ZqIcon(ZqIcon::Glyph::check).paint(p, badge, 9, Qt::white);
    }
}

void RailToolTile::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !look_.enabled)
        return;
    event->accept();
    pressed_ = true;
    pressAt_ = event->position().toPoint();
}

void RailToolTile::mouseMoveEvent(QMouseEvent* event)
{
    if (!pressed_ || dragText.isEmpty() || !look_.enabled)
        return;
    if ((event->position().toPoint() - pressAt_).manhattanLength() < QApplication::startDragDistance())
        return;
    // Disarmed before the drag starts, so that a release arriving during or after it finds
    // pressed_ false and does not count as a tap.
    pressed_ = false;
    startDrag(pressAt_);
}

void RailToolTile::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !std::exchange(pressed_, false))
        return;
    event->accept();
    if (look_.enabled && rect().contains(event->position().toPoint()) && onTap)
        onTap();
}

void RailToolTile::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    if (look_.enabled && onSecondary)
        onSecondary(event->globalPos());
}

void RailToolTile::enterEvent(QEnterEvent*)
{
    tipTimer_.start();
}

void RailToolTile::leaveEvent(QEvent*)
{
    tipTimer_.stop();
}

void RailToolTile::startDrag(const QPoint& grab)
{
    // exec() below runs an event loop in which a drop may delete this tile. The members may be
    // touched afterwards only if this pointer is still set.
    QPointer<RailToolTile> self(this);
    QPixmap picture(size() * devicePixelRatioF());
    picture.setDevicePixelRatio(devicePixelRatioF());
    picture.fill(Qt::transparent);
    // Rendered before dragging_ is set; otherwise the picture would take on the tile's dimmed look
    // as well as its own fading.
    render(&picture);
    QPixmap faded(picture.size());
    faded.setDevicePixelRatio(picture.devicePixelRatio());
    faded.fill(Qt::transparent);
    {
        QPainter p(&faded);
        p.setOpacity(0.85);
        p.drawPixmap(0, 0, picture);
    }
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(kDragMime), dragText.toUtf8());
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(faded);
    drag->setHotSpot(grab);
    dragging_ = true;
    update();
    drag->exec(Qt::CopyAction);
    if (!self)
        return;
    dragging_ = false;
    update();
}
