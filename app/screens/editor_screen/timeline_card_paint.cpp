/*
 * Paints the pieces the timeline cards are assembled from, as free functions that keep no state of
 * their own between calls. The icons scale their shapes to the box they are given and, like frame,
 * save and restore the painter; lengthLine does not, and leaves its font and pen set for whatever
 * is drawn next. An emphasis from 0 to 1 links the animation to the drawing: animateEmphasis moves
 * a number the card owns and asks for repaints, and the card hands that number to frame while
 * painting.
 */
#include "app/screens/editor_screen/timeline_card_paint.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QWidget>

#include "app/config/app_theme.h"

namespace TimelineCardPaint {

namespace {
// Round caps let strokes drawn as separate lines meet without a notch, as the two halves of
// chevron do. The width is fixed by the caller and does not grow with the icon's box.
QPen linePen(const QColor& colour, double width = 1.6)
{
    QPen pen(colour, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}
} // namespace

QColor accent() { return AppTheme::current().colors.primary; }

// The old look is stored before returning, so the first paint already starts from it. The pointer
// is written until the animation ends, so it must point at something that lives as long as the
// card, such as one of its members.
void animateEmphasis(QWidget* card, double* emphasis, bool wasActive, bool active)
{
    const double target = active ? 1.0 : 0.0;
    *emphasis = wasActive ? 1.0 : 0.0;
    if (*emphasis == target)
        return;
    // The card is both parent and connection context, so the animation and its callback go with a
    // card deleted midway; otherwise the animation deletes itself when it stops.
    auto* animation = new QVariantAnimation(card);
    animation->setStartValue(*emphasis);
    animation->setEndValue(target);
    animation->setDuration(kEmphasisMs);
    QObject::connect(animation, &QVariantAnimation::valueChanged, card, [card, emphasis](const QVariant& v) {
        *emphasis = v.toDouble();
        card->update();
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void frame(QPainter& painter, const QRectF& card, double emphasis)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double width = 1.0 + 1.5 * emphasis;
    if (emphasis > 0) {
        QColor glow = accent();
        // Three strokes on one path, widest first: at emphasis 1 they are 8.5, 6.5 and 4.5 wide.
        // They overlap, so their low alpha adds up near the line and thins outwards.
        for (int ring = 3; ring >= 1; --ring) {
            glow.setAlphaF(0.10 * emphasis);
            painter.setPen(QPen(glow, width + ring * 2.0));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
        }
    }
    QColor line = accent();
    QColor faint(255, 255, 255, 60);
    // Blends each channel, alpha included, from the faint white to the accent. At emphasis 0.4 the
    // alpha is 0.235 + 0.765 * 0.4, about 0.54.
    line.setRedF(faint.redF() + (line.redF() - faint.redF()) * emphasis);
    line.setGreenF(faint.greenF() + (line.greenF() - faint.greenF()) * emphasis);
    line.setBlueF(faint.blueF() + (line.blueF() - faint.blueF()) * emphasis);
    line.setAlphaF(faint.alphaF() + (1.0 - faint.alphaF()) * emphasis);
    painter.setPen(QPen(line, width));
    painter.setBrush(Qt::NoBrush);
    // A stroke straddles its path, so moving the path in by half the width keeps the outer edge on
    // the card's edge: by 0.5 at emphasis 0 and 1.25 at emphasis 1.
    const double inset = width / 2;
    painter.drawRoundedRect(card.adjusted(inset, inset, -inset, -inset), kRadius, kRadius);
    painter.restore();
}

void bottomGradient(QPainter& painter, const QRectF& card)
{
    // On a card from 0 to 84 the band runs from 56 to 84, and the 0.4 stop falls at about 67.
    const QRectF band(card.left(), card.bottom() - kGradientHeight, card.width(), kGradientHeight);
    QLinearGradient g(band.topLeft(), band.bottomLeft());
    // Dark well before the length line: white text on a bright picture (a red or yellow
    // template) reads under 3:1 where the shade is still thin.
    g.setColorAt(0, QColor(0, 0, 0, 0));
    g.setColorAt(0.4, QColor(0, 0, 0, 170));
    g.setColorAt(1, QColor(0, 0, 0, 200));
    painter.fillRect(band, g);
}

double lengthLine(QPainter& painter, const QRectF& card, const QString& text, const QFont& base)
{
    bottomGradient(painter, card);
    // This is the middle of the line, not the foot of the letters: on a card from 0 to 84 it is
    // 70, with the clock from 64 to 76 and the text box from 62 to 78.
    const double baseline = card.bottom() - 14;
    clockIcon(painter, QRectF(card.left() + 7, baseline - 6, 12, 12), Qt::white);
    QFont f = base;
    f.setPixelSize(11);
    f.setWeight(QFont::DemiBold);
    painter.setFont(f);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(card.left() + 22, baseline - 8, 80, 16), Qt::AlignLeft | Qt::AlignVCenter, text);
    return baseline;
}

void clockIcon(QPainter& painter, const QRectF& box, const QColor& colour)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(linePen(colour, 1.3));
    painter.setBrush(Qt::NoBrush);
    const QRectF r = box.adjusted(1, 1, -1, -1);
    painter.drawEllipse(r);
    const QPointF c = r.center();
    painter.drawLine(c, QPointF(c.x(), r.top() + r.height() * 0.22));
    painter.drawLine(c, QPointF(r.right() - r.width() * 0.25, c.y()));
    painter.restore();
}

void copyIcon(QPainter& painter, const QRectF& box, const QColor& colour)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(linePen(colour, 1.4));
    painter.setBrush(Qt::NoBrush);
    // Both squares take their side from the box's width, so the box should be square. At 0.62 of
    // it the second is shifted by 0.38, which leaves them overlapping.
    const double s = box.width() * 0.62;
    painter.drawRoundedRect(QRectF(box.left(), box.top(), s, s), 2, 2);
    painter.drawRoundedRect(QRectF(box.right() - s, box.bottom() - s, s, s), 2, 2);
    painter.restore();
}

void closeIcon(QPainter& painter, const QRectF& box, const QColor& colour)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(linePen(colour, 1.8));
    const QRectF r = box.adjusted(box.width() * 0.18, box.height() * 0.18, -box.width() * 0.18, -box.height() * 0.18);
    painter.drawLine(r.topLeft(), r.bottomRight());
    painter.drawLine(r.topRight(), r.bottomLeft());
    painter.restore();
}

void chevron(QPainter& painter, const QRectF& box, const QColor& colour, bool left)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(linePen(colour, 2.0));
    const QPointF c = box.center();
    const double h = box.height() * 0.28;
    const double w = box.width() * 0.16;
    // Only this sign turns the arrow: both strokes meet at the centre plus tip, and their outer
    // ends lie at the centre minus tip.
    const double tip = left ? -w : w;
    painter.drawLine(QPointF(c.x() - tip, c.y() - h), QPointF(c.x() + tip, c.y()));
    painter.drawLine(QPointF(c.x() + tip, c.y()), QPointF(c.x() - tip, c.y() + h));
    painter.restore();
}

void musicIcon(QPainter& painter, const QRectF& box, const QColor& colour)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(linePen(colour, 1.5));
    painter.setBrush(colour);
    const double r = box.width() * 0.2;
    const QPointF head(box.left() + r + 1, box.bottom() - r - 1);
    painter.drawEllipse(head, r, r * 0.8);
    const double stemX = head.x() + r;
    painter.drawLine(QPointF(stemX, head.y()), QPointF(stemX, box.top() + 1));
    painter.drawLine(QPointF(stemX, box.top() + 1), QPointF(box.right() - 1, box.top() + box.height() * 0.3));
    painter.restore();
}

void micIcon(QPainter& painter, const QRectF& box, const QColor& colour)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(linePen(colour, 1.4));
    painter.setBrush(colour);
    const double w = box.width() * 0.36;
    const QRectF capsule(box.center().x() - w / 2, box.top() + 1, w, box.height() * 0.55);
    painter.drawRoundedRect(capsule, w / 2, w / 2);
    painter.setBrush(Qt::NoBrush);
    const QRectF cup(box.left() + box.width() * 0.2, box.top() + box.height() * 0.2, box.width() * 0.6, box.height() * 0.5);
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. Starting
    // at 180 and sweeping 180 more gives the lower half, a cup open at the top.
    painter.drawArc(cup, 180 * 16, 180 * 16);
    painter.drawLine(QPointF(box.center().x(), cup.bottom()), QPointF(box.center().x(), box.bottom() - 1));
    painter.restore();
}

void filmIcon(QPainter& painter, const QRectF& box, const QColor& colour)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(linePen(colour, 1.5));
    painter.setBrush(Qt::NoBrush);
    const QRectF back = box.adjusted(box.width() * 0.25, 0, 0, -box.height() * 0.25);
    const QRectF front = box.adjusted(0, box.height() * 0.25, -box.width() * 0.25, 0);
    painter.drawRoundedRect(back, 2, 2);
    // The opaque fill hides the lines of the back frame where the two overlap, so the front one
    // has to be drawn second.
    painter.setBrush(QColor(40, 40, 46));
    painter.drawRoundedRect(front, 2, 2);
    QPainterPath play;
    const QPointF c = front.center();
    const double s = front.height() * 0.22;
    play.moveTo(c.x() - s * 0.8, c.y() - s);
    play.lineTo(c.x() + s, c.y());
    play.lineTo(c.x() - s * 0.8, c.y() + s);
    play.closeSubpath();
    painter.fillPath(play, colour);
    painter.restore();
}

void addPictureIcon(QPainter& painter, const QRectF& box, const QColor& colour)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(linePen(colour, 1.6));
    painter.setBrush(Qt::NoBrush);
    // Leaves 18 % of the box free at the top and the right, which makes room for the plus in that
    // corner.
    const QRectF frameBox = box.adjusted(0, box.height() * 0.18, -box.width() * 0.18, 0);
    painter.drawRoundedRect(frameBox, 3, 3);
    QPainterPath hills;
    hills.moveTo(frameBox.left() + 2, frameBox.bottom() - 2);
    hills.lineTo(frameBox.left() + frameBox.width() * 0.38, frameBox.center().y());
    hills.lineTo(frameBox.left() + frameBox.width() * 0.6, frameBox.bottom() - frameBox.height() * 0.3);
    hills.lineTo(frameBox.right() - 2, frameBox.bottom() - 2);
    painter.drawPath(hills);
    const QPointF plus(box.right() - box.width() * 0.12, box.top() + box.height() * 0.14);
    const double s = box.width() * 0.14;
    painter.drawLine(QPointF(plus.x() - s, plus.y()), QPointF(plus.x() + s, plus.y()));
    painter.drawLine(QPointF(plus.x(), plus.y() - s), QPointF(plus.x(), plus.y() + s));
    painter.restore();
}

void plusCircleIcon(QPainter& painter, const QRectF& box, const QColor& colour)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(linePen(colour, 1.8));
    painter.setBrush(Qt::NoBrush);
    const QRectF r = box.adjusted(1, 1, -1, -1);
    painter.drawEllipse(r);
    const QPointF c = r.center();
    const double s = r.width() * 0.26;
    painter.drawLine(QPointF(c.x() - s, c.y()), QPointF(c.x() + s, c.y()));
    painter.drawLine(QPointF(c.x(), c.y() - s), QPointF(c.x(), c.y() + s));
    painter.restore();
}

void iconButton(QPainter& painter, const QRectF& box, bool enabled)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Paints only the backing, so the icon has to be drawn after it.
    painter.setBrush(QColor(0, 0, 0, enabled ? 150 : 90));
    painter.drawRoundedRect(box, 6, 6);
    painter.restore();
}

} // namespace TimelineCardPaint
