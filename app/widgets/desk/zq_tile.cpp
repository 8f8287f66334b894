/*
 * Paints the row by hand from stored fields, while the layout holds nothing but a stretch and the
 * optional trailing widget. Apart from setTrailing(), the setters store a value and ask for a
 * repaint, so their order does not matter. paintEvent() works inward from both ends: textLeft()
 * fixes the left edge, the trailing widget or the chevron the right one, and title and subtitle
 * share the room between.
 */
#include "app/widgets/desk/zq_tile.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

#include "app/config/zq_colors.h"
#include "app/widgets/desk/zq_text.h"

namespace {

constexpr int kTileMinHeight = 28;
constexpr int kTileIcon = 15;
constexpr int kTilePadLeft = 6;
constexpr int kTilePadRight = 4;

} // namespace

ZqTile::ZqTile(const QString& title, QWidget* parent)
    : QWidget(parent)
    , title_(title)
    , row_(new QHBoxLayout(this))
{
    row_->setContentsMargins(kTilePadLeft, 0, kTilePadRight, 0);
    row_->setSpacing(0);
    row_->addStretch(1);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void ZqTile::setTitle(const QString& title)
{
    title_ = title;
    update();
}

void ZqTile::setSubtitle(const QString& subtitle)
{
    subtitle_ = subtitle;
    update();
}

void ZqTile::setIcon(const ZqIcon& icon)
{
    icon_ = icon;
    update();
}

void ZqTile::setIconColor(std::optional<quint32> argb)
{
    iconColor_ = argb;
    update();
}

void ZqTile::setTrailing(QWidget* trailing)
{
    // The first trailing widget stays: a null or a second one is ignored and is not reparented to
    // the tile.
    if (trailing_ || !trailing)
        return;
    trailing_ = trailing;
    row_->addSpacing(6);
    row_->addWidget(trailing, 0, Qt::AlignVCenter);
    updateGeometry();
}

void ZqTile::setSelected(bool selected)
{
    selected_ = selected;
    update();
}

void ZqTile::setDanger(bool danger)
{
    danger_ = danger;
    update();
}

QSize ZqTile::sizeHint() const
{
    // The painted text is not measured, so a long title does not widen the hint. A trailing widget
    // of 50 by 32 makes a row of 6 + 6 + 50 + 4 = 66, hence a hint of 120 by 32.
    const QSize row = row_->sizeHint();
    return {std::max(120, row.width()), std::max(kTileMinHeight, row.height())};
}

QSize ZqTile::minimumSizeHint() const
{
    return {40, std::max(kTileMinHeight, row_->minimumSize().height())};
}

int ZqTile::textLeft() const
{
    // With an icon the text starts at 6 + 15 + 7 = 28, without one at 6.
    return kTilePadLeft + (icon_.isNull() ? 0 : kTileIcon + 7);
}

void ZqTile::setTappable(bool tappable)
{
    tappable_ = tappable;
    setCursor(tappable_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

void ZqTile::setSubtitleStrong(bool strong)
{
    subtitleStrong_ = strong;
    update();
}

QColor ZqTile::subtitleColor() const
{
    const ZqColors& c = ZqColors::of(this);
    return subtitleStrong_ ? ZqText::color(c.mutedInk) : ZqText::sub(c).color;
}

void ZqTile::paintEvent(QPaintEvent*)
{
    const ZqColors& c = ZqColors::of(this);
    QPainter p(this);
    if (selected_) {
        p.fillRect(rect(), ZqText::color(c.select, 0.10));
        p.fillRect(QRect(0, 0, 2, height()), ZqText::color(c.select));
    }
    const QColor textColor = ZqText::color(danger_ ? c.redText : c.text);
    if (!icon_.isNull()) {
        // The first match wins: explicit colour, danger, selection, muted.
        const quint32 iconArgb = iconColor_ ? *iconColor_ : danger_ ? c.redText : selected_ ? c.select : c.textMuted;
        icon_.paint(p, QRectF(kTilePadLeft, 0, kTileIcon, height()), kTileIcon, ZqText::color(iconArgb));
    }
    // With no trailing widget, a tappable tile 200 wide has its chevron at 181 to 196 and ends the
    // text at 175; with an icon that leaves 175 - 28 = 147 for the text.
    int right = width() - kTilePadRight;
    if (trailing_) {
        right = trailing_->geometry().left() - 6;
    } else if (tappable_) {
        ZqIcon(ZqIcon::Glyph::chevronRight)
            .paint(p, QRectF(right - kTileIcon, 0, kTileIcon, height()), kTileIcon, ZqText::color(c.textMuted));
        right -= kTileIcon + 6;
    }
    const int left = textLeft();
    const int room = std::max(0, right - left);
    const ZqTextStyle titleStyle = ZqText::label(c);
    const QFontMetrics titleMetrics(titleStyle.font);
    const QString title = titleMetrics.elidedText(title_, Qt::ElideRight, room);
    p.setFont(titleStyle.font);
    p.setPen(textColor);
    p.drawText(QRect(left, 0, room, height()), Qt::AlignVCenter | Qt::AlignLeft, title);
    // The subtitle is dropped as soon as the title is cut, since the two strings then differ.
    if (!subtitle_.isEmpty() && title == title_) {
        const int used = titleMetrics.horizontalAdvance(title) + titleMetrics.horizontalAdvance(QStringLiteral("   "));
        const ZqTextStyle subStyle = ZqText::sub(c);
        const int subRoom = std::max(0, room - used);
        p.setFont(subStyle.font);
        p.setPen(subtitleColor());
        p.drawText(QRect(left + used, 0, subRoom, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(subStyle.font).elidedText(subtitle_, Qt::ElideRight, subRoom));
    }
}

void ZqTile::mouseReleaseEvent(QMouseEvent* event)
{
    // A press dragged off the tile before the release is no tap.
    if (tappable_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}
