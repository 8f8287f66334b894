/*
 * Turns the mouse events of one press into a tap, a long press or a swipe of the content to the
 * left. A press starts the timer; a move past kDragStart stops it and either begins the swipe or
 * gives the press up; the release then decides between tapped, swipeReleased and springBack. The
 * flags pressed_, dragging_ and longFired_ carry this state between the handlers. The offset is
 * changed through setOffset, which limits it, moves content and outline together and repaints the
 * ground behind them.
 */
#include "app/widgets/swipe_card.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>

#include <cstdlib>

#include "app/config/app_theme.h"
#include "app/widgets/browse_icons.h"

namespace {
// Paints the selection outline over the card without taking its clicks.
class SwipeCardOutline : public QWidget {
public:
    explicit SwipeCardOutline(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor primary = AppTheme::current().colors.primary;
        QColor tint = primary;
        tint.setAlpha(22);
        p.setBrush(tint);
        p.setPen(QPen(primary, 2));
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -7), 12, 12); // the panel, not its shadow
    }
};
} // namespace

SwipeCard::SwipeCard(QWidget* content, QWidget* parent)
    : QWidget(parent), content_(content), outline_(new SwipeCardOutline(this)), longPress_(new QTimer(this))
{
    content_->setParent(this);
    // The outline was created before the content became a child, so it has to be lifted above it
    // to be seen.
    outline_->raise();
    longPress_->setSingleShot(true);
    longPress_->setInterval(kLongPressMs);
    connect(longPress_, &QTimer::timeout, this, [this] {
        if (!pressed_ || dragging_ || !longPressEnabled_)
            return;
        // Keeps the release that follows from counting as a tap as well.
        longFired_ = true;
        emit longPressed();
    });
}

QSize SwipeCard::sizeHint() const
{
    return content_->sizeHint();
}

QSize SwipeCard::minimumSizeHint() const
{
    // A minimum width of 0 lets a layout make the card narrower than its content asks for.
    return {0, content_->minimumSizeHint().height()};
}

void SwipeCard::setSelected(bool selected)
{
    selected_ = selected;
    outline_->setVisible(selected);
}

void SwipeCard::setOffset(int offset)
{
    // The range is -width() to 0: on a 300 px card -400 becomes -300 and 20 becomes 0. This also
    // cuts off the part of the OutBack curve that runs past the resting place.
    offset_ = std::min(0, std::max(offset, -width()));
    place();
    update();
}

void SwipeCard::springBack()
{
    if (!spring_) {
        spring_ = new QVariantAnimation(this);
        spring_->setDuration(180);
        spring_->setEasingCurve(QEasingCurve::OutBack);
        connect(spring_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setOffset(v.toInt()); });
    }
    spring_->stop();
    spring_->setStartValue(offset_);
    spring_->setEndValue(0);
    spring_->start();
}

void SwipeCard::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    pressed_ = true;
    dragging_ = false;
    longFired_ = false;
    pressAt_ = event->position().toPoint();
    longPress_->start();
    event->accept();
}

void SwipeCard::mouseMoveEvent(QMouseEvent* event)
{
    if (!pressed_)
        return;
    const QPoint moved = event->position().toPoint() - pressAt_;
    if (!dragging_) {
        // Both directions count together: a move of (-8, 3) makes 11 and swipes, (-5, 6) also
        // makes 11 but is more vertical and ends the press. Below 10 the press can still become a
        // tap.
        if (moved.manhattanLength() < kDragStart)
            return;
        longPress_->stop();
        // Only a leftward, mostly horizontal drag swipes; anything else ends this press.
        if (!swipeEnabled_ || moved.x() >= 0 || std::abs(moved.x()) < std::abs(moved.y())) {
            pressed_ = false;
            event->ignore();
            return;
        }
        dragging_ = true;
    }
    setOffset(moved.x());
}

void SwipeCard::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !pressed_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    pressed_ = false;
    longPress_->stop();
    if (dragging_) {
        dragging_ = false;
        // A 300 px card needs more than 100 px. Past that the card stays where it was let go until
        // the owner acts.
        if (-offset_ > width() / 3)
            emit swipeReleased();
        else
            springBack();
        return;
    }
    if (!longFired_ && rect().contains(event->position().toPoint()))
        emit tapped();
}

void SwipeCard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void SwipeCard::place()
{
    content_->setGeometry(offset_, 0, width(), height());
    outline_->setGeometry(content_->geometry());
}

void SwipeCard::paintEvent(QPaintEvent*)
{
    if (offset_ >= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xd3, 0x2f, 0x2f));
    p.drawRoundedRect(QRectF(rect()).adjusted(0, 1, 0, -7), 12, 12); // above the card's shadow room
    const QPixmap bin = BrowseIcons::line(BrowseIcons::Line::trash, 26, Qt::white);
    p.drawPixmap(width() - 24 - bin.width(), (height() - bin.height()) / 2, bin);
}
