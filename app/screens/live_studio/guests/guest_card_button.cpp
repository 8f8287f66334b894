/*
 * Draws a round dark button and runs the caller's callback on a click, if one was given.
 */
#include "app/screens/live_studio/guests/guest_card_button.h"

#include <QPainter>

GuestCardButton::GuestCardButton(GuestGlyphs::Kind kind, const QColor& color, const QString& tooltip,
                                 std::function<void()> action, QWidget* parent)
    : QToolButton(parent), kind_(kind), color_(color), action_(std::move(action))
{
    setFixedSize(kSize, kSize);
    setToolTip(tooltip);
    setFocusPolicy(Qt::NoFocus);
    // An empty function counts as false, so a button without an action keeps the plain arrow.
    setCursor(action_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
    connect(this, &QToolButton::clicked, this, [this] {
        if (action_)
            action_();
    });
}

void GuestCardButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The product 137.7 is cut to an alpha of 137.
    p.setBrush(QColor(0, 0, 0, int(0.54 * 255)));
    p.drawEllipse(rect());
    GuestGlyphs::paint(p, kind_, QRectF(rect()), kIconSize, color_);
}
