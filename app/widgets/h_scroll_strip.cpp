#include "app/widgets/h_scroll_strip.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include "app/widgets/browse_icons.h"
#include "app/widgets/desktop_scroll_wrapper.h"

namespace {
constexpr int kArrow = 28;
constexpr int kBackInset = 24;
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
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    for (QWidget* child : children_)
        row->addWidget(child);
    content->adjustSize();
    area_->setWidget(content);
    DesktopScrollWrapper::enableDragScrolling(area_);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(area_);
    setFixedHeight(content->sizeHint().height());

    const auto makeArrow = [&](bool right) {
        auto* b = new QToolButton(this);
        b->setIcon(QIcon(BrowseIcons::chevron(16, arrowColor, right)));
        b->setFixedSize(kArrow, kArrow);
        b->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: %1px; background: %2; }")
                             .arg(kArrow / 2)
                             .arg(arrowBackground.name(QColor::HexArgb)));
        b->hide();
        connect(b, &QToolButton::clicked, this, [this, right] { step(right ? 1 : -1); });
        return b;
    };
    back_ = makeArrow(false);
    forward_ = makeArrow(true);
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

void HScrollStrip::updateArrows()
{
    const bool back = offset() > 1;
    const bool forward = maxOffset() - offset() > 1;
    if (back == canBack_ && forward == canForward_ && back_->isVisible() == back && forward_->isVisible() == forward)
        return;
    canBack_ = back;
    canForward_ = forward;
    const int y = (height() - kArrow) / 2;
    back_->move(2, y);
    forward_->move(width() - kArrow - 2, y);
    back_->setVisible(back);
    forward_->setVisible(forward);
    back_->raise();
    forward_->raise();
}

void HScrollStrip::step(int direction)
{
    QScrollBar* bar = area_->horizontalScrollBar();
    bar->setValue(bar->value() + direction * std::max(40, width() * 2 / 3));
}

void HScrollStrip::scrollToIndex(int index)
{
    if (index < 0 || index >= int(children_.size()) || !area_->widget())
        return;
    // Away from the start the back arrow shows, so the child stops just right of it.
    const int left = children_[size_t(index)]->x();
    const int x = left > 1 ? left - kBackInset : left;
    area_->horizontalScrollBar()->setValue(std::clamp(x, 0, maxOffset()));
}

void HScrollStrip::wheelEvent(QWheelEvent* event)
{
    if (maxOffset() <= 0) {
        event->ignore(); // everything fits: the enclosing list scrolls
        return;
    }
    const QPoint d = event->angleDelta();
    const int delta = std::abs(d.x()) > std::abs(d.y()) ? d.x() : d.y();
    area_->horizontalScrollBar()->setValue(offset() - delta);
    event->accept();
}

void HScrollStrip::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    canBack_ = !canBack_; // force the arrows to be placed again
    updateArrows();
}

void HScrollStrip::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // After the first layout pass, when the children have their places.
    QTimer::singleShot(0, this, [this] {
        updateArrows();
        scrollToIndex(selected_);
    });
}
