#pragma once
// Drawing shared by the cards of the steps timeline: the rounded card frame with its
// active border, the dark gradient along the bottom, and the small line icons.

#include <QColor>
#include <QRectF>
#include <QString>

class QFont;

class QPainter;
class QWidget;

namespace TimelineCardPaint {

constexpr int kCardWidth = 140;
constexpr int kCardHeight = 84;
constexpr int kGradientHeight = 28;
constexpr double kRadius = 10;
constexpr double kInactiveOpacity = 0.55;
constexpr int kEmphasisMs = 200;

// Moves `*emphasis` from the old look (`wasActive`) to the new one (`active`) over
// 200 ms, repainting `card` as it goes; sets it at once when they are the same.
void animateEmphasis(QWidget* card, double* emphasis, bool wasActive, bool active);
// The accent colour of the page.
QColor accent();
// The card's outline: width from 1.0 (emphasis 0) to 2.5 (emphasis 1), accent colour
// with a soft glow as it grows, else a faint white.
void frame(QPainter& painter, const QRectF& card, double emphasis);
// Dark to clear, from the bottom edge up `kGradientHeight` pixels.
void bottomGradient(QPainter& painter, const QRectF& card);
// The gradient with a clock and a length at the bottom left; returns the line's middle.
double lengthLine(QPainter& painter, const QRectF& card, const QString& text, const QFont& base);
void clockIcon(QPainter& painter, const QRectF& box, const QColor& colour);
void copyIcon(QPainter& painter, const QRectF& box, const QColor& colour);
void closeIcon(QPainter& painter, const QRectF& box, const QColor& colour);
void chevron(QPainter& painter, const QRectF& box, const QColor& colour, bool left);
void musicIcon(QPainter& painter, const QRectF& box, const QColor& colour);
void micIcon(QPainter& painter, const QRectF& box, const QColor& colour);
void filmIcon(QPainter& painter, const QRectF& box, const QColor& colour);
void addPictureIcon(QPainter& painter, const QRectF& box, const QColor& colour);
void plusCircleIcon(QPainter& painter, const QRectF& box, const QColor& colour);
// A dark square with soft corners holding one icon; faded without an action.
void iconButton(QPainter& painter, const QRectF& box, bool enabled);

} // namespace TimelineCardPaint
