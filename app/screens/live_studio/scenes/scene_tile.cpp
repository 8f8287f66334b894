/*
 * Shows one scene as a fixed-width card with a picture, a short name, an on-air tag and a Sources
 * button. The name, tag and button are child widgets laid out in the lower part, while
 * paintEvent() draws the card and picture behind and above them. Both halves read the same look_
 * and share kThumbH, so the picture and the layout have to agree on that height. Clicks leave as
 * signals: tapped for the card and sourcesToggled for the button.
 */
#include "app/screens/live_studio/scenes/scene_tile.h"

#include "app/config/zq_colors.h"
#include "app/screens/live_studio/base/desk_kit.h"
#include "app/screens/live_studio/base/scene_words.h"
#include "app/widgets/desk/zq_button.h"
#include "app/widgets/desk/zq_icon.h"
#include "app/widgets/desk/zq_tag.h"

#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

SceneTile::SceneTile(Look look, QWidget* parent) : QFrame(parent), look_(std::move(look))
{
    // `look` has been moved from by now, so the code below must read look_.
    setObjectName(QStringLiteral("sceneTile.") + look_.id);
    setFixedWidth(kWidth);
    setCursor(Qt::PointingHandCursor);
    auto* column = new QVBoxLayout(this);
    // The picture is painted from 6 pixels down over kThumbH, so this top margin leaves 4 pixels
    // between it and the name row.
    column->setContentsMargins(6, kThumbH + 10, 6, 6);
    column->setSpacing(4);
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    auto* name = new QLabel(SceneWords::shortName(look_.name), this);
    name->setObjectName(QStringLiteral("sceneTileName"));
    name->setToolTip(look_.name);
    const ZqColors& c = ZqColors::of(this);
    name->setStyleSheet(QStringLiteral("color: %1; font-weight: 600; font-size: 12px;").arg(DeskKit::css(c.text)));
    row->addWidget(name, 1);
    if (look_.onAir) {
        auto* tag = new ZqTag(tr("ON AIR"), ZqTone::red, this);
        tag->setObjectName(QStringLiteral("sceneTileOnAir"));
        row->addWidget(tag);
    }
    column->addLayout(row);
    auto* sources = new ZqButton(tr("Sources"), this);
    sources->setObjectName(QStringLiteral("sceneTileSources"));
    sources->setSmall(true);
    sources->setPrimary(look_.sourcesOpen);
    connect(sources, &QAbstractButton::clicked, this, &SceneTile::sourcesToggled);
    column->addWidget(sources);
}

void SceneTile::mouseReleaseEvent(QMouseEvent* event)
{
    // A press that is dragged off the tile before release does not count as a tap, and neither do
    // other mouse buttons.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped();
    QFrame::mouseReleaseEvent(event);
}

void SceneTile::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    const ZqColors& c = ZqColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres a one-pixel border on whole pixels, so it stays sharp with
    // antialiasing.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // On air outranks selected: a scene that is both gets the red border.
    const QColor border = look_.onAir ? QColor::fromRgba(c.red) : look_.selected ? QColor::fromRgba(c.accent)
                                                                                : QColor::fromRgba(c.border);
    p.setPen(QPen(border, look_.onAir || look_.selected ? 2.0 : 1.0));
    p.setBrush(QColor::fromRgba(c.panelHi));
    p.drawRoundedRect(card, 8, 8);
    const QRectF thumb(6, 6, width() - 12, kThumbH);
    QPainterPath clip;
    clip.addRoundedRect(thumb, 5, 5);
    p.save();
    p.setClipPath(clip);
    p.fillRect(thumb, QColor::fromRgba(c.well));
    QImage picture;
    if (!look_.thumbPath.isEmpty()) {
        QImageReader reader(look_.thumbPath);
        // Applies the orientation stored in the file, so a photo taken sideways stands upright.
        reader.setAutoTransform(true);
        picture = reader.read();
    }
    if (!picture.isNull()) {
        // The picture covers the thumb and the overflow is cut evenly. For a thumb of 160 by 90, a
        // 400 by 300 picture scales to 160 by 120 and loses 15 rows at the top and 15 at the
        // bottom.
        const QImage scaled = picture.scaled(thumb.size().toSize(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        p.drawImage(thumb.topLeft(), scaled, QRectF(QPointF((scaled.width() - thumb.width()) / 2, (scaled.height() - thumb.height()) / 2), thumb.size()));
    } else {
        const auto glyph = static_cast<ZqIcon::Glyph>(look_.iconGlyph);
        // Used when there is no path or the file cannot be read; a look without a glyph falls back
        // to the layers icon.
        ZqIcon(glyph == ZqIcon::Glyph::none ? ZqIcon::Glyph::layers : glyph).paint(p, thumb, 28, QColor::fromRgba(c.textMuted));
    }
    p.restore();
}
