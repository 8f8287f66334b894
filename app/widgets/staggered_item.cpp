/*
 * Holds back a grid cell's card behind a placeholder box and works out how long each cell waits.
 * StaggerPlan supplies the delay, and StaggeredItem runs it on a single-shot timer that ends in
 * reveal.
 */
#include "app/widgets/staggered_item.h"

#include <QPainter>
#include <QPointer>
#include <QTimer>

#include "app/config/app_theme.h"

namespace {
std::function<void(StaggeredItem*)>& staggerTestClock()
{
    static std::function<void(StaggeredItem*)> clock;
    return clock;
}
} // namespace

StaggeredItem::StaggeredItem(int delayMs, QWidget* child, QWidget* parent)
    : QWidget(parent), delayMs_(std::max(0, delayMs)), child_(child)
{
    setObjectName(QStringLiteral("staggeredItem"));
    // The item becomes the card's parent and so deletes it along with itself.
    child_->setParent(this);
    child_->hide();
    if (staggerTestClock()) {
        staggerTestClock()(this);
        return;
    }
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &StaggeredItem::reveal);
    timer_->start(delayMs_);
}

void StaggeredItem::setClockForTesting(std::function<void(StaggeredItem*)> clock)
{
    staggerTestClock() = std::move(clock);
}

void StaggeredItem::reveal()
{
    // Makes a second call harmless, for instance when the timer fires after a manual reveal.
    if (shown_)
        return;
    shown_ = true;
    child_->setGeometry(rect());
    child_->show();
    update();
}

void StaggeredItem::resizeEvent(QResizeEvent*)
{
    child_->setGeometry(rect());
}

void StaggeredItem::paintEvent(QPaintEvent*)
{
    if (shown_)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(AppTheme::current().colors.surfaceContainerHigh);
    p.drawRoundedRect(QRectF(rect()).adjusted(5, 5, -5, -5), 12, 12);
}

int StaggerPlan::delayMs(int index, int columns, int pass)
{
    const int firstStaggered = 3 * std::max(1, columns);
    if (index < firstStaggered)
        return -1;
    // The first staggered cell asked for in a new pass becomes the zero point. With 2 columns,
    // cells 0 to 5 return -1; if a pass starts at cell 40, cell 40 gets 0 ms and cell 42 gets 160
    // ms.
    if (pass != pass_) {
        pass_ = pass;
        first_ = index;
    }
    return std::max(0, index - std::max(first_, firstStaggered)) * StaggeredItem::kStepMs;
}
