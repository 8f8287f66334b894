#include "app/widgets/pull_refresh.h"

#include "app/widgets/material_icon.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QShortcut>
#include <QWheelEvent>

namespace {

constexpr int kMarkSize = 36;

// Controls that a press and drag works on themselves (a button pressed and moved off,
// a text selected, a slider, a row's drag handle or a strip that scrolls by dragging).
bool handlesItsOwnDrag(const QWidget* w)
{
    if (qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractScrollArea*>(w)
        || qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QComboBox*>(w))
        return true;
    if (w->objectName() == QLatin1String("dragHandle"))
        return true;
    const auto* text = qobject_cast<const QLabel*>(w);
    return text && (text->textInteractionFlags() & Qt::TextSelectableByMouse);
}

} // namespace

PullRefresh::PullRefresh(QWidget* surface, QWidget* screen, std::function<void()> refresh, Key key)
    : QObject(screen), surface_(surface), scroll_(qobject_cast<QAbstractScrollArea*>(surface)), refresh_(std::move(refresh))
{
    if (surface_) {
        // The press may land on any card of the list, and the cards take their own
        // release; the application sees every step of it first.
        qApp->installEventFilter(this);
        mark_ = MaterialIcon::label(QStringLiteral("refresh"), 22, QString(), surface_);
        mark_->setObjectName(QStringLiteral("pullRefreshMark"));
        mark_->setFixedSize(kMarkSize, kMarkSize);
        mark_->setStyleSheet(QStringLiteral("#pullRefreshMark{background:palette(base);color:palette(highlight);"
                                            "border:1px solid palette(mid);border-radius:%1px;}")
                                 .arg(kMarkSize / 2));
        mark_->hide();
    }
    if (key == Key::none)
        return;
    auto* f5 = new QShortcut(QKeySequence::Refresh, screen);
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, [this] { refresh_(); });
}

PullRefresh* PullRefresh::attach(QWidget* surface, QWidget* screen, std::function<void()> refresh, Key key)
{
    return new PullRefresh(surface, screen, std::move(refresh), key);
}

// Where the presses and the wheel land: a list's viewport, or the view itself.
QWidget* PullRefresh::pullArea() const
{
    return scroll_ ? scroll_->viewport() : surface_.data();
}

bool PullRefresh::atTop() const
{
    if (!scroll_)
        return true;
    const QScrollBar* bar = scroll_->verticalScrollBar();
    return bar->value() <= bar->minimum();
}

bool PullRefresh::eventFilter(QObject* watched, QEvent* event)
{
    if (!surface_)
        return false;
    switch (event->type()) {
    case QEvent::Wheel:
        if (watched == pullArea())
            onWheel(static_cast<QWheelEvent*>(event)->angleDelta().y());
        return false;
    case QEvent::MouseButtonPress: {
        const auto* press = static_cast<QMouseEvent*>(event);
        if (!dragging_ && press->button() == Qt::LeftButton && startsDrag(watched) && atTop()) {
            dragging_ = true;
            dragStartY_ = qRound(press->globalPosition().y());
            dragPulled_ = 0;
        }
        return false;
    }
    case QEvent::MouseMove: {
        if (!dragging_)
            return false;
        const auto* move = static_cast<QMouseEvent*>(event);
        if (!(move->buttons() & Qt::LeftButton))
            endDrag(false);
        else
            followDrag(qRound(move->globalPosition().y()) - dragStartY_);
        return false;
    }
    case QEvent::MouseButtonRelease: {
        if (!dragging_ || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
            return false;
        const bool pulled = dragPulled_ >= kPullDistance && atTop();
        endDrag(pulled);
        // A pull is no click: the card it started on does not get the release.
        return pulled;
    }
    default:
        return false;
    }
}

void PullRefresh::onWheel(int dy)
{
    if (dy <= 0 || !atTop()) {
        wheelPulled_ = 0;
        return;
    }
    wheelPulled_ += dy;
    if (wheelPulled_ >= kPullDelta) {
        wheelPulled_ = 0;
        refresh_();
    }
}

// A press starts a pull when it lands on the list itself or a card in it, not on a
// control of a card.
bool PullRefresh::startsDrag(QObject* receiver) const
{
    auto* w = qobject_cast<QWidget*>(receiver);
    QWidget* area = pullArea();
    if (!w || !surface_->isVisible() || (w != area && !area->isAncestorOf(w)))
        return false;
    for (; w && w != area; w = w->parentWidget())
        if (handlesItsOwnDrag(w))
            return false;
    return true;
}

void PullRefresh::followDrag(int pulled)
{
    dragPulled_ = pulled;
    if (pulled < kDragSlop) {
        mark_->hide();
        return;
    }
    // The mark comes down with the drag and stops once the pull is enough, where it
    // takes the accent colour (greyed before).
    const QRect inside = scroll_ ? scroll_->viewport()->geometry() : surface_->rect();
    const int travel = qMin(pulled, kPullDistance) * 2 / 3;
    mark_->move(inside.center().x() - kMarkSize / 2, inside.top() - kMarkSize + travel + 8);
    mark_->setEnabled(pulled >= kPullDistance);
    mark_->setToolTip(pulled >= kPullDistance ? QStringLiteral("Release to refresh") : QStringLiteral("Pull to refresh"));
    mark_->show();
    mark_->raise();
}

void PullRefresh::endDrag(bool refresh)
{
    dragging_ = false;
    dragPulled_ = 0;
    if (mark_)
        mark_->hide();
    if (refresh)
        // After the release has been delivered: the refresh may rebuild the cards under it.
        QMetaObject::invokeMethod(this, [this] { refresh_(); }, Qt::QueuedConnection);
}
