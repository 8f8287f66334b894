/*
 * Draws one template as a painted picture with two labels under it and reports taps through onTap.
 * The thumbnail is decoded once in the constructor and paintEvent() fits it to the current size.
 * The owner drives the state: setOpening() shows the spinner and the dimming, and setTappable()
 * decides whether a release counts as a tap.
 */
#include "app/screens/live_studio/frames/pc_mbvt_tile.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/config/zq_colors.h"
#include "app/screens/live_studio/frames/pc_mbvt_list_dialog.h"
#include "app/widgets/desk/zq_icon.h"
#include "app/widgets/desk/zq_text.h"
#include "app/widgets/spinner.h"

namespace {
// Pixels kept free under the picture for the two labels.
constexpr int kTileTextRows = 44;
}

PcMbvtTile::PcMbvtTile(const MbvtItem& item, QWidget* parent)
    : QFrame(parent)
    , item_(item)
{
    setObjectName(QStringLiteral("mbvtTile"));
    setCursor(Qt::PointingHandCursor);
    setMaximumWidth(kMaxWidth);
    setMinimumSize(120, int(120 / kAspect));
    // Bytes that cannot be decoded leave the image null, which is painted like a missing
    // thumbnail.
    if (item_.thumb)
        thumb_.loadFromData(*item_.thumb);
    const ZqColors& c = ZqColors::of(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 4);
    column->setSpacing(2);
    // Pushes the labels to the bottom edge, clear of the area that paintEvent() fills.
    column->addStretch(1);
    name_ = new QLabel;
    name_->setObjectName(QStringLiteral("mbvtTileName"));
    ZqText::label(c).applyTo(name_);
    name_->setText(nameText());
    column->addWidget(name_);
    detail_ = new QLabel;
    detail_->setObjectName(QStringLiteral("mbvtTileDetail"));
    ZqText::sub(c).applyTo(detail_);
    detail_->setText(detailText());
    // The label may be cut short, so the tooltip carries the whole folder.
    detail_->setToolTip(item_.folder());
    column->addWidget(detail_);
    // The spinner is outside the layout; resizeEvent() centres it on the picture.
    spinner_ = new Spinner(22, 2.5, this);
    spinner_->setColour(Qt::white);
    spinner_->hide();
}

QString PcMbvtTile::nameText() const
{
    return item_.name.isEmpty() ? tr("Template") : item_.name;
}

QString PcMbvtTile::detailText() const
{
    return PcMbvtListDialog::_clock(item_.durationSec) + QStringLiteral("  ·  ") + item_.folder();
}

void PcMbvtTile::setOpening(bool opening)
{
    opening_ = opening;
    spinner_->setVisible(opening);
    update();
}

// A tile of 240 × 208 has a picture of 240 × 164; the height does not fall below 20.
QRect PcMbvtTile::pictureRect() const
{
    return QRect(0, 0, width(), std::max(20, height() - kTileTextRows));
}

// The text is cut from the full strings again, not from what the labels show, so a tile that grows
// gets its words back. The detail line is cut in the middle, which keeps the length and the end of
// the folder readable.
void PcMbvtTile::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    // The labels keep to one line each, cut at the tile's width.
    name_->setText(name_->fontMetrics().elidedText(nameText(), Qt::ElideRight, width()));
    detail_->setText(detail_->fontMetrics().elidedText(detailText(), Qt::ElideMiddle, width()));
    spinner_->move(pictureRect().center() - QPoint(spinner_->width() / 2, spinner_->height() / 2));
}

void PcMbvtTile::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect area = pictureRect();
    QPainterPath clip;
    clip.addRoundedRect(area, 8, 8);
    p.setClipPath(clip);
    p.fillRect(area, Qt::black);
    if (!thumb_.isNull()) {
        // A 320 × 180 thumbnail in a 240 × 164 area becomes 240 × 135, with the black fill showing
        // above and below.
        const QSize fitted = thumb_.size().scaled(area.size(), Qt::KeepAspectRatio);
        const QRect at(area.center() - QPoint(fitted.width() / 2, fitted.height() / 2), fitted);
        p.drawImage(at, thumb_);
    } else {
        ZqIcon(ZqIcon::Glyph::image).paint(p, area, 34, ZqText::color(ZqColors::of(this).textMuted));
    }
    // Drawn after the picture to darken it; the spinner is a child widget and so appears on top.
    if (opening_)
        p.fillRect(area, QColor(0, 0, 0, int(255 * 0.45)));
}

void PcMbvtTile::mouseReleaseEvent(QMouseEvent* event)
{
    QFrame::mouseReleaseEvent(event);
    // The release has to fall inside the tile, so dragging off it before letting go cancels the
    // tap.
    if (event->button() == Qt::LeftButton && tappable_ && rect().contains(event->position().toPoint()) && onTap)
        onTap();
}
