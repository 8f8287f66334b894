#include "app/screens/live_studio/sources/media_tile.h"

#include <QFileInfo>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include "app/config/zq_colors.h"
#include "app/screens/live_studio/base/pc_drop.h"
#include "app/screens/live_studio/sources/media_thumbs.h"
#include "app/screens/live_studio/sources/pc_draggable.h"
#include "app/widgets/desk/zq_icon.h"
#include "app/widgets/desk/zq_text.h"

namespace {
namespace media_tile_parts {

constexpr int kTileRadius = 8;
constexpr int kBadge = 22;
constexpr int kMore = 24;

ZqIcon kindIcon(bool video)
{
    return video ? ZqIcon(ZqIcon::Glyph::play) : ZqIcon(ZqIcon::Glyph::image);
}

} // namespace media_tile_parts
} // namespace

namespace mtp = media_tile_parts;

MediaTile::MediaTile(LiveMediaItem item, std::vector<LiveMediaFolder> folders, Actions actions, QWidget* parent)
    : QWidget(parent)
    , item_(std::move(item))
    , folders_(std::move(folders))
    , actions_(std::move(actions))
{
    setObjectName(QStringLiteral("pcMediaTile"));
    setToolTip(tr("Drag onto a box"));
    PcDrop drop;
    drop.kind = QStringLiteral("file");
    drop.path = item_.path;
    drop.video = item_.video;
    drop.id = item_.id;
    draggable_ = new PcDraggable(this, drop, item_.name(), mtp::kindIcon(item_.video), actions_.dragStarted);
    connect(&MediaThumbs::instance(), &MediaThumbs::ready, this, [this](const QString& path) {
        if (path == pictureFile())
            update();
    });
}

int MediaTile::heightFor(int width)
{
    return width * 9 / 16 + kNameLine;
}

QString MediaTile::pictureFile() const
{
    const QString file = item_.video ? item_.thumb.value_or(QString()) : item_.path;
    return !file.isEmpty() && QFileInfo::exists(file) ? file : QString();
}

QRect MediaTile::pictureRect() const
{
    return QRect(0, 0, width(), std::max(0, height() - kNameLine));
}

QRect MediaTile::moreRect() const
{
    const QRect picture = pictureRect();
    return QRect(picture.right() - 4 - mtp::kMore, picture.top() + 4, mtp::kMore, mtp::kMore);
}

void MediaTile::paintEvent(QPaintEvent*)
{
    const ZqColors& c = ZqColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect picture = pictureRect();
    QPainterPath clip;
    clip.addRoundedRect(QRectF(picture), mtp::kTileRadius, mtp::kTileRadius);
    p.fillPath(clip, QColor(0x14, 0x14, 0x16));
    const QString file = pictureFile();
    if (file.isEmpty()) {
        mtp::kindIcon(item_.video).paint(p, picture, 28, ZqText::color(c.textMuted));
    } else if (const std::optional<QImage> image = MediaThumbs::instance().picture(file); image && !image->isNull()) {
        // Cover the area: the picture scaled to fill it, the overflow cut off in the middle.
        const QSizeF scaled = QSizeF(image->size()).scaled(QSizeF(picture.size()), Qt::KeepAspectRatioByExpanding);
        const QRectF target(picture.left() + (picture.width() - scaled.width()) / 2,
                            picture.top() + (picture.height() - scaled.height()) / 2, scaled.width(), scaled.height());
        p.save();
        p.setClipPath(clip);
        p.drawImage(target, *image);
        p.restore();
    }
    // The kind badge and the "More" button on dark discs, readable over any picture.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 150));
    const QRectF badge(picture.left() + 5, picture.top() + 5, mtp::kBadge, mtp::kBadge);
    p.drawRoundedRect(badge, 5, 5);
    (item_.video ? ZqIcon(ZqIcon::Glyph::camera) : ZqIcon(ZqIcon::Glyph::image)).paint(p, badge, 14, Qt::white);
    const QRectF more(moreRect());
    p.setBrush(QColor(0, 0, 0, 150));
    p.drawEllipse(more);
    p.setBrush(Qt::white);
    for (int dot = -1; dot <= 1; ++dot)
        p.drawEllipse(QPointF(more.center().x() + dot * 5, more.center().y()), 1.6, 1.6);
    QFont font = this->font();
    font.setPixelSize(12);
    p.setFont(font);
    p.setPen(ZqText::color(c.text));
    const QRect name(0, picture.bottom() + 1, width(), kNameLine);
    p.drawText(name.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(font).elidedText(item_.name(), Qt::ElideRight, name.width() - 4));
}

void MediaTile::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && moreRect().contains(event->position().toPoint())) {
        QMenu* menu = moreMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(mapToGlobal(moreRect().bottomLeft()));
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

QMenu* MediaTile::moreMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("pcMediaTileMenu"));
    QPointer<MediaTile> self(this);
    for (const LiveMediaFolder& folder : folders_) {
        if (item_.folder && *item_.folder == folder.id)
            continue;
        // A folder's name as it stands: an ampersand is not a shortcut mark.
        menu->addAction(tr("Move to ") + QString(folder.name).replace(QLatin1Char('&'), QStringLiteral("&&")), [self, id = folder.id] {
            if (self && self->actions_.moveTo)
                self->actions_.moveTo(id);
        });
    }
    if (item_.folder)
        menu->addAction(tr("Take out of folder"), [self] {
            if (self && self->actions_.moveTo)
                self->actions_.moveTo(std::nullopt);
        });
    menu->addAction(tr("Remove from Media"), [self] {
        if (self && self->actions_.remove)
            self->actions_.remove();
    });
    return menu;
}
