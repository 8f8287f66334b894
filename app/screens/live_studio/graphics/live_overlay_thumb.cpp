/*
 * Paints one library picture as a fixed square tile and turns a left click into one of two
 * signals, both carrying the picture's path. The picture is read and cropped once, on
 * construction, so painting only draws a ready pixmap. Painting and the click test both take the
 * badge's place from badgeRect, so moving it there moves both.
 */
#include "app/screens/live_studio/graphics/live_overlay_thumb.h"

#include "app/config/zq_colors.h"
#include "app/screens/live_studio/graphics/live_panel_parts.h"
#include "app/widgets/desk/zq_icon.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

LiveOverlayThumb::LiveOverlayThumb(const QString& path, bool active, QWidget* parent)
    : QWidget(parent)
    , path_(path)
    , active_(active)
    , picture_(LivePanelParts::coverPixmap(path, QSize(kSide, kSide)))
{
    setObjectName(QStringLiteral("liveOverlayThumb"));
    setFixedSize(kSide, kSide);
    setCursor(Qt::PointingHandCursor);
    setToolTip(path);
}

QRectF LiveOverlayThumb::badgeRect() const
{
    // With a side of 60 and a badge of 16 the left edge is 60 - 16 - 2 = 42, so the badge covers
    // 42 .. 58 across and 2 .. 18 down.
    return QRectF(kSide - kBadge - 2, 2, kBadge, kBadge);
}

void LiveOverlayThumb::paintEvent(QPaintEvent*)
{
    const ZqColors& c = ZqColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    QPainterPath clip;
    clip.addRoundedRect(box, 6, 6);
    p.fillPath(clip, QColor::fromRgba(c.panelHi));
    // A picture that could not be read leaves the plain tile with its border and badge, so the
    // entry can still be removed.
    if (!picture_.isNull()) {
        p.save();
        p.setClipPath(clip);
        p.drawPixmap(0, 0, picture_);
        p.restore();
    }
    const qreal border = active_ ? 2.5 : 1.0;
    p.setPen(QPen(QColor::fromRgba(active_ ? c.accent : c.border), border));
    p.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so the box shrinks by half the width, 1.25 for the active
    // tile, to keep the whole stroke inside the widget.
    p.drawRoundedRect(box.adjusted(border / 2, border / 2, -border / 2, -border / 2), 6, 6);
    const QRectF badge = badgeRect();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 170));
    p.drawEllipse(badge);
    ZqIcon(ZqIcon::Glyph::close).paint(p, badge, 10, Qt::white);
}

void LiveOverlayThumb::mouseReleaseEvent(QMouseEvent* event)
{
    // A release outside the tile cancels the click, as with a button.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    // The badge's box a little larger than drawn, for a small target.
    if (badgeRect().adjusted(-3, -3, 3, 3).contains(event->position()))
        emit removed(path_);
    else
        emit chosen(path_);
}
