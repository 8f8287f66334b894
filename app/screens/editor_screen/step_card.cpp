/*
 * Paints one step card by hand and turns a mouse release on it into a callback. The constructor
 * takes over the step's data, loads its picture if there is one and starts the emphasis animation;
 * paintEvent then composes picture, overlay, frame and footer from that data and the current
 * emphasis. The controls are not child widgets: the rect methods say where they lie, and both the
 * painting and tapAt read them, so a button's look and its tap area move together. The card
 * changes no step itself; that is left to the callbacks in StepCardData.
 */
#include "app/screens/editor_screen/step_card.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "app/config/app_theme.h"
#include "app/screens/editor_screen/cropped_still.h"
#include "app/screens/editor_screen/timeline_card_paint.h"

namespace paint = TimelineCardPaint;

// The body reads data_, since the parameter has been moved from by then. Object names count from
// 1, so index 0 becomes stepCard1.
StepCard::StepCard(StepCardData data, QWidget* parent) : QWidget(parent), data_(std::move(data))
{
    setObjectName(QStringLiteral("stepCard%1").arg(data_.index + 1));
    setFixedSize(paint::kCardWidth, paint::kCardHeight + kFooterHeight);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Step %1").arg(data_.index + 1));
    if (!data_.thumbPath.isEmpty())
        picture_ = CroppedStill::picture(data_.thumbPath);
    // Both the earlier and the new look go in, so a newly built card can still show the change
    // between them; paintEvent reads the resulting emphasis_.
    paint::animateEmphasis(this, &emphasis_, data_.wasActive, data_.active);
}

QRectF StepCard::cardRect() const { return QRectF(0, 0, paint::kCardWidth, paint::kCardHeight); }
// On a card 140 wide the copy button spans x 88 to 110 and the close button 113 to 135, leaving 3
// between them and 5 to the edge.
QRectF StepCard::copyRect() const { return QRectF(paint::kCardWidth - 52, 5, 22, 22); }
QRectF StepCard::closeRect() const { return QRectF(paint::kCardWidth - 27, 5, 22, 22); }
QRectF StepCard::leftChevronRect() const { return QRectF(0, paint::kCardHeight + 2, 24, kFooterHeight - 4); }
QRectF StepCard::rightChevronRect() const
{
    return QRectF(paint::kCardWidth - 24, paint::kCardHeight + 2, 24, kFooterHeight - 4);
}

// The first rect that holds the point decides. A disabled control still takes its tap: a press on
// the close button of a step that can't be deleted does nothing, rather than falling through to
// onSelect. The footer label has no rect of its own here, so a tap on it selects the step.
void StepCard::tapAt(const QPointF& point)
{
    const int i = data_.index;
    if (copyRect().contains(point)) {
        if (data_.onCopy)
            data_.onCopy();
    } else if (closeRect().contains(point)) {
        if (data_.canDelete && data_.onDelete)
            data_.onDelete();
    } else if (leftChevronRect().contains(point)) {
        if (leftEnabled() && data_.onMove)
            data_.onMove(i, i - 1);
    } else if (rightChevronRect().contains(point)) {
        if (rightEnabled() && data_.onMove)
            data_.onMove(i, i + 1);
    } else if (data_.onSelect) {
        data_.onSelect();
    }
}

void StepCard::mouseReleaseEvent(QMouseEvent* event)
{
    // The release point must lie inside the widget, so dragging off the card before letting go
    // cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        tapAt(event->position());
}

void StepCard::paintPicture(QPainter& painter, const QRectF& card)
{
    if (!picture_.isNull()) {
        // Template pictures may be partly transparent: they lie on the dark card.
        painter.fillRect(card, QColor(0x26, 0x28, 0x30));
        CroppedStill::paintCropped(painter, card, picture_, std::nullopt);
        return;
    }
    painter.fillRect(card, QColor(0x26, 0x28, 0x30));
    paint::filmIcon(painter, QRectF(card.center().x() - 12, card.top() + 16, 24, 24), QColor(255, 255, 255, 150));
    QFont f = font();
    f.setPixelSize(12);
    f.setBold(true);
    painter.setFont(f);
    // Opaque: an inactive card is drawn at part opacity, and a see-through number on it
    // read 3.4:1.
    painter.setPen(QColor(Qt::white));
    painter.drawText(QRectF(card.left(), card.top() + 42, card.width(), 16), Qt::AlignCenter, QString::number(data_.index + 1));
}

void StepCard::paintOverlay(QPainter& painter, const QRectF& card)
{
    const double baseline = paint::lengthLine(painter, card, data_.durationText, font());
    // The marks are placed from right to left. With a card ending at 140 the microphone takes x
    // 121 to 133 and moves the edge to 117, so the music mark takes 105 to 117; without a
    // voice-over the music mark gets the outer place.
    double right = card.right() - 7;
    if (data_.hasVoiceOver) {
        paint::micIcon(painter, QRectF(right - 12, baseline - 6, 12, 12), Qt::white);
        right -= 16;
    }
    if (data_.hasMusic)
        paint::musicIcon(painter, QRectF(right - 12, baseline - 6, 12, 12), Qt::white);

    // Number badge, accent on the active card.
    const QRectF badge(card.left() + 6, card.top() + 6, 22, 18);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(data_.active ? paint::accent() : QColor(0, 0, 0, 160));
    painter.drawRoundedRect(badge, 6, 6);
    QFont f = font();
    f.setPixelSize(11);
    f.setBold(true);
    painter.setFont(f);
    // On the accent the accent's own ink: white read 1.7:1 on the light accent of dark.
    painter.setPen(data_.active ? AppTheme::current().colors.onPrimary : QColor(Qt::white));
    painter.drawText(badge, Qt::AlignCenter, QString::number(data_.index + 1));

    paint::iconButton(painter, copyRect(), bool(data_.onCopy));
    paint::copyIcon(painter, copyRect().adjusted(4, 4, -4, -4), data_.onCopy ? Qt::white : QColor(255, 255, 255, 90));
    // This is the same test as in tapAt, so the button looks enabled exactly when a tap on it
    // would act.
    const bool canDelete = data_.canDelete && data_.onDelete;
    paint::iconButton(painter, closeRect(), canDelete);
    paint::closeIcon(painter, closeRect().adjusted(3, 3, -3, -3), canDelete ? QColor(0xEF, 0x53, 0x50) : QColor(255, 255, 255, 90));
}

void StepCard::paintFooter(QPainter& painter)
{
    const QColor on = palette().color(QPalette::WindowText);
    QColor off = on;
    off.setAlphaF(0.25);
    paint::chevron(painter, leftChevronRect(), leftEnabled() ? on : off, true);
    paint::chevron(painter, rightChevronRect(), rightEnabled() ? on : off, false);
    QFont f = font();
    f.setPixelSize(12);
    f.setBold(data_.active);
    painter.setFont(f);
    painter.setPen(on);
    const QRectF label(24, paint::kCardHeight + 2, paint::kCardWidth - 48, kFooterHeight - 4);
    painter.drawText(label, Qt::AlignCenter, QStringLiteral("Step %1").arg(data_.index + 1));
}

void StepCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = cardRect();
    painter.save();
    // Blends linearly from the inactive opacity to 1: with 0.55 as the inactive value, an emphasis
    // of 0.5 gives 0.775.
    painter.setOpacity(paint::kInactiveOpacity + (1.0 - paint::kInactiveOpacity) * emphasis_);
    QPainterPath clip;
    clip.addRoundedRect(card, paint::kRadius, paint::kRadius);
    painter.setClipPath(clip);
    paintPicture(painter, card);
    paintOverlay(painter, card);
    // The clip ends before the frame is drawn, otherwise the rounded clip path would cut off
    // whatever part of the border lies outside it.
    painter.setClipping(false);
    paint::frame(painter, card, emphasis_);
    // Restoring drops the card's opacity, so the footer is drawn at full strength on inactive
    // cards too.
    painter.restore();
    paintFooter(painter);
}
