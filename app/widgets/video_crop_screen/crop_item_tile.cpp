/*
 * Draws one numbered tile and reports clicks on it. setState takes in the picture and the flags,
 * decodes the bytes and asks for a repaint; paintEvent then draws from the kept values alone. The
 * index passed at construction is what tapped sends back, and the number drawn is one higher.
 */
#include "app/widgets/video_crop_screen/crop_item_tile.h"

#include "app/config/app_theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

CropItemTile::CropItemTile(int index, QWidget* parent)
    : QWidget(parent)
    , index_(index)
{
    setFixedSize(kWidth, kHeight);
    setCursor(Qt::PointingHandCursor);
}

void CropItemTile::setState(const QByteArray& thumbnail, bool isImage, bool current, bool visited)
{
    // Decoding is skipped when the bytes are the same, which matters because the screen calls this
    // for its tiles at each refresh. Empty or undecodable bytes leave a null image, and the mark
    // is drawn instead.
    if (thumbnail != thumbBytes_) {
        thumbBytes_ = thumbnail;
        thumb_ = thumbnail.isEmpty() ? QImage() : QImage::fromData(thumbnail);
    }
    isImage_ = isImage;
    current_ = current;
    visited_ = visited;
    update();
}

void CropItemTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath clip;
    clip.addRoundedRect(box, 6, 6);
    p.save();
    p.setClipPath(clip);
    p.fillRect(box, QColor(0x42, 0x42, 0x42));
    if (!thumb_.isNull()) {
        // Cover the tile: scale up until both sides are filled, crop the middle.
        const QSizeF scaled = QSizeF(thumb_.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        // The target may reach past the box and the clip cuts it: a 160 x 90 thumbnail in the 50 x
        // 46 box is drawn about 82 x 46, losing 16 on either side.
        const QRectF target(box.center().x() - scaled.width() / 2, box.center().y() - scaled.height() / 2,
                            scaled.width(), scaled.height());
        p.drawImage(target, thumb_);
    } else {
        QFont markFont = font();
        markFont.setPixelSize(18);
        p.setFont(markFont);
        p.setPen(QColor(255, 255, 255, 150));
        p.drawText(box.adjusted(0, 0, 0, -14), Qt::AlignCenter,
                   isImage_ ? QStringLiteral("🖼") : QStringLiteral("📹"));
    }
    QFont f = font();
    f.setBold(true);
    f.setPixelSize(11);
    p.setFont(f);
    p.setPen(current_ ? Qt::white : QColor(255, 255, 255, 200));
    p.drawText(box.adjusted(0, 0, 0, -2), Qt::AlignHCenter | Qt::AlignBottom, QString::number(index_ + 1));
    // Drops the clip, so that the border's outer half and the badge, which reaches past the
    // rounded corner, are drawn whole.
    p.restore();

    const QColor primary = AppTheme::current().colors.primary;
    const QColor green(0x4C, 0xAF, 0x50);
    p.setBrush(Qt::NoBrush);
    if (current_)
        p.setPen(QPen(primary, 2));
    else if (visited_)
        p.setPen(QPen(green, 1));
    else
        p.setPen(QPen(QColor(0x75, 0x75, 0x75), 1));
    p.drawRoundedRect(box, 6, 6);
    if (visited_ && !current_) {
        const QRectF badge(width() - 15, 1, 14, 14);
        p.setPen(Qt::NoPen);
        p.setBrush(green);
        p.drawEllipse(badge);
        p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF a = badge.topLeft();
        p.drawPolyline(QPolygonF({a + QPointF(3.5, 7.5), a + QPointF(6, 10), a + QPointF(10.5, 4.5)}));
    }
}

void CropItemTile::mouseReleaseEvent(QMouseEvent* event)
{
    // A press dragged off the tile before release does not count as a tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT tapped(index_);
}
