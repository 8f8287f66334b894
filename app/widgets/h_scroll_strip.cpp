/*
 * Lays the children out in a row inside a scroll area whose scroll bars are hidden. The horizontal
 * bar still holds the offset and range: arrow clicks, the wheel and selection changes go through
 * glideTo(), which moves it, and its signals call updateArrows(). Positions are not settled until
 * the first layout, so the first show defers the initial placement to the event loop, and a
 * selection set earlier is only stored. carryOn() has an effect only before that first show.
 */
#include "app/widgets/h_scroll_strip.h"

#include <QEasingCurve>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>

#include "app/utils/tolerant_clamp.h"
#include "app/widgets/browse_icons.h"
#include "app/widgets/desktop_scroll_wrapper.h"

namespace {
constexpr int kStripInsetX = 8;
constexpr int kStripInsetY = 2;
constexpr int kStripBackInset = 24;
constexpr int kStripNoPositionWidth = 200;
} // namespace

HScrollStrip::HScrollStrip(std::vector<QWidget*> children, int selectedIndex, QColor arrowColor,
                           QColor arrowBackground, QWidget* parent)
    : QWidget(parent), children_(std::move(children)), selected_(selectedIndex)
{
    area_ = new QScrollArea(this);
    area_->setFrameShape(QFrame::NoFrame);
    area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area_->setWidgetResizable(false);
    area_->setStyleSheet(QStringLiteral("background: transparent;"));
    content_ = new QWidget;
    auto* row = new QHBoxLayout(content_);
    row->setContentsMargins(kStripInsetX, kStripInsetY, kStripInsetX, kStripInsetY);
    row->setSpacing(8);
    // The layout hands each child to content_, while children_ keeps plain pointers for reveal(),
    // so a child must not be deleted while the strip is in use.
    for (QWidget* child : children_)
        row->addWidget(child);
    // The scroll area does not resize its content, so the row has to be given its full width here.
    content_->adjustSize();
    area_->setWidget(content_);
    DesktopScrollWrapper::enableDragScrolling(area_);
    setFixedHeight(content_->sizeHint().height());

    // The arrows stand in the row beside the list, each casting a soft shadow onto it.
    const auto makeArrow = [&](bool right) {
        auto* b = new QToolButton(this);
        b->setObjectName(right ? QStringLiteral("stripForward") : QStringLiteral("stripBack"));
        b->setIcon(QIcon(BrowseIcons::chevron(kChevron, arrowColor, right)));
        b->setIconSize(QSize(kChevron, kChevron));
        b->setFixedWidth(kArrowWidth);
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 0; background: %1; }")
                             .arg(arrowBackground.name(QColor::HexArgb)));
        auto* shadow = new QGraphicsDropShadowEffect(b);
        shadow->setBlurRadius(8);
        shadow->setOffset(right ? -2 : 2, 0);
        shadow->setColor(QColor(0, 0, 0, 60));
        b->setGraphicsEffect(shadow);
        b->hide();
        connect(b, &QToolButton::clicked, this, [this, right] {
            // With 500 px visible, one click asks for a move of 300 px.
            const int step = int(std::lround(kArrowStep * visibleWidth()));
            scrollBy(right ? step : -step);
        });
        return b;
    };
    back_ = makeArrow(false);
    forward_ = makeArrow(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(back_);
    layout->addWidget(area_, 1);
    layout->addWidget(forward_);

    glide_ = new QPropertyAnimation(area_->horizontalScrollBar(), "value", this);
    glide_->setEasingCurve(QEasingCurve::OutCubic);
    connect(area_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { updateArrows(); });
    connect(area_->horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] { updateArrows(); });
}

int HScrollStrip::offset() const
{
    return area_->horizontalScrollBar()->value();
}

int HScrollStrip::maxOffset() const
{
    return area_->horizontalScrollBar()->maximum();
}

int HScrollStrip::visibleWidth() const
{
    // Before the list has its place the step is taken from a list of 200 px.
    return isVisible() ? area_->viewport()->width() : kStripNoPositionWidth;
}

void HScrollStrip::updateArrows()
{
    if (!isVisible())
        return;
    // One pixel of slack at both ends: with a largest offset of 300, 299 already counts as the
    // end.
    const bool back = offset() > 1;
    const bool forward = maxOffset() - offset() > 1;
    if (back == canBack_ && forward == canForward_)
        return;
    // The flags are set before the buttons, because showing one takes 22 px from the list and so
    // changes the scroll range, which leads back here; that call must compare with the new state.
    canBack_ = back;
    canForward_ = forward;
    back_->setVisible(back);
    forward_->setVisible(forward);
}

void HScrollStrip::scrollBy(int distance)
{
    if (!isVisible())
        return;
    // Counted from where the list stands now, not from the end of a running glide: a 300 px step
    // clicked at 100 leads to 400, if the content reaches that far.
    glideTo(tolerantClamp(offset() + distance, 0, maxOffset()), kGlideMs);
}

void HScrollStrip::glideTo(int target, int ms)
{
    // A glide still running would go on writing its own values over the new position.
    glide_->stop();
    if (ms <= 0) {
        area_->horizontalScrollBar()->setValue(target);
        return;
    }
    glide_->setDuration(ms);
    glide_->setStartValue(offset());
    glide_->setEndValue(target);
    glide_->start();
}

void HScrollStrip::setSelectedIndex(int index)
{
    if (index == selected_)
        return;
    selected_ = index;
    if (shownOnce_)
        reveal(true);
}

void HScrollStrip::carryOn(const HScrollStrip& before)
{
    if (!before.shownOnce_ || shownOnce_)
        return;
    // Only numbers are taken over, so the old strip may be deleted afterwards.
    carriedOffset_ = before.offset();
    carriedSelected_ = before.selected_;
}

void HScrollStrip::reveal(bool animated)
{
    if (selected_ < 0 || selected_ >= int(children_.size()) || !isVisible())
        return;
    QWidget* child = children_[size_t(selected_)];
    if (!child->isVisible())
        return;
    // The child's left edge against the strip's, both as seen on screen.
    const int distance = child->mapToGlobal(QPoint(0, 0)).x() - mapToGlobal(QPoint(0, 0)).x();
    // The distance is measured from the strip's own edge, where the back arrow stands when shown,
    // so the 24 px keep the child clear of its 22 px. With the list at 100, the child 324 px from
    // the edge and the arrow showing, the target is 100 + 324 - 24 = 400.
    const int target = tolerantClamp(offset() + distance - (canBack_ ? kStripBackInset : 0), 0, maxOffset());
    glideTo(target, animated ? kRevealMs : 0);
}

void HScrollStrip::wheelEvent(QWheelEvent* event)
{
    if (maxOffset() <= 0) {
        event->ignore(); // everything fits: the enclosing list scrolls
        return;
    }
    // Devices that report pixels are followed exactly; an ordinary wheel gives only angles, 120 a
    // notch, used here as pixels. Turning down is negative, hence the sign change: one notch down
    // moves the list 120 px forward.
    const QPoint pixels = event->pixelDelta();
    const QPoint d = pixels.isNull() ? event->angleDelta() : pixels;
    scrollBy(-(d.y() != 0 ? d.y() : d.x()));
    event->accept();
}

void HScrollStrip::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (shownOnce_)
        return;
    shownOnce_ = true;
    // After the first layout pass, when the children have their places.
    QTimer::singleShot(0, this, [this] {
        // The arrows are brought up to date before reveal(), which reads canBack_ for its inset.
        if (!carriedOffset_) {
            updateArrows();
            reveal(false);
            return;
        }
        // The old place is taken without a glide. Setting an unchanged value emits no signal, so
        // the arrows are updated by hand.
        area_->horizontalScrollBar()->setValue(*carriedOffset_);
        updateArrows();
        if (selected_ != carriedSelected_)
            reveal(true);
    });
}
