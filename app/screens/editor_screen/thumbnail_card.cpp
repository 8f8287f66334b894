/*
 * Draws the card at the head of the timeline as one custom-painted widget and turns a left click
 * into the callback it was given. The constructor loads the picture once and starts the emphasis
 * moving from the old look to the new; after that paintEvent draws the whole card from data_,
 * picture_ and emphasis_. Nothing here alters data_ later, so a new state needs a new card, with
 * wasActive telling it which look to fade from.
 */
#include "app/screens/editor_screen/thumbnail_card.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "app/screens/editor_screen/cropped_still.h"
#include "app/screens/editor_screen/timeline_card_paint.h"

namespace paint = TimelineCardPaint;

ThumbnailCard::ThumbnailCard(ThumbnailCardData data, QWidget* parent) : QWidget(parent), data_(std::move(data))
{
    setObjectName(QStringLiteral("thumbnailCard"));
    setFixedSize(paint::kCardWidth, paint::kCardHeight + kFooterHeight);
    setCursor(Qt::PointingHandCursor);
    if (data_.hasThumbnail)
        picture_ = CroppedStill::picture(data_.path);
    paint::animateEmphasis(this, &emphasis_, data_.wasActive, data_.active);
}

void ThumbnailCard::tap()
{
    if (data_.onTap)
        data_.onTap();
}

void ThumbnailCard::mouseReleaseEvent(QMouseEvent* event)
{
    // A release outside the widget does nothing, so a press can be called off by dragging away
    // before letting go.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        tap();
}

void ThumbnailCard::paintEmpty(QPainter& painter, const QRectF& card)
{
    QColor tint = paint::accent();
    tint.setAlpha(30);
    painter.fillRect(card, tint);
    const QColor accent = paint::accent();
    paint::addPictureIcon(painter, QRectF(card.center().x() - 13, card.top() + 18, 26, 24), accent);
    QFont f = font();
    f.setPixelSize(12);
    f.setBold(true);
    painter.setFont(f);
    painter.setPen(accent);
    painter.drawText(QRectF(card.left(), card.top() + 48, card.width(), 18), Qt::AlignCenter, QStringLiteral("Add"));
}

void ThumbnailCard::paintPicture(QPainter& painter, const QRectF& card)
{
    painter.fillRect(card, QColor(0x26, 0x28, 0x30));
    CroppedStill::paintCropped(painter, card, picture_, data_.crop);
    paint::lengthLine(painter, card, data_.lengthText, font());
}

void ThumbnailCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card(0, 0, paint::kCardWidth, paint::kCardHeight);
    painter.save();
    // Without a thumbnail the card is an invitation and keeps full strength.
    const double emphasis = data_.hasThumbnail ? emphasis_ : 1.0;
    // Maps emphasis to opacity: 0 gives 0.55, 0.5 gives 0.775 and 1 gives full strength.
    painter.setOpacity(paint::kInactiveOpacity + (1.0 - paint::kInactiveOpacity) * emphasis);
    QPainterPath clip;
    clip.addRoundedRect(card, paint::kRadius, paint::kRadius);
    painter.setClipPath(clip);
    if (data_.hasThumbnail) {
        if (emphasis_ > 0) {
            QColor tint = paint::accent();
            tint.setAlphaF(0.18 * emphasis_);
            painter.fillRect(card, tint);
        }
        paintPicture(painter, card);
    } else {
        paintEmpty(painter, card);
    }
    // The clip goes before the frame is drawn, as the glow reaches up to 4.25 pixels either side
    // of its path and would be cut at the rounded edge. The restore below also drops the opacity,
    // so the footer text stays at full strength.
    painter.setClipping(false);
    paint::frame(painter, card, data_.hasThumbnail ? emphasis_ : 0.4);
    painter.restore();
    QFont f = font();
    f.setPixelSize(12);
    f.setBold(data_.active);
    painter.setFont(f);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRectF(0, paint::kCardHeight + 2, paint::kCardWidth, kFooterHeight - 4), Qt::AlignCenter,
                     QStringLiteral("Thumbnail"));
}
