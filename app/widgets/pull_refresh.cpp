#include "app/widgets/pull_refresh.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QWheelEvent>

PullRefresh::PullRefresh(QAbstractScrollArea* area, QWidget* screen, std::function<void()> refresh)
    : QObject(screen), area_(area), refresh_(std::move(refresh))
{
    if (area_)
        area_->viewport()->installEventFilter(this);
    auto* key = new QShortcut(QKeySequence::Refresh, screen);
    key->setContext(Qt::WidgetWithChildrenShortcut);
    connect(key, &QShortcut::activated, this, [this] { refresh_(); });
}

PullRefresh* PullRefresh::attach(QAbstractScrollArea* area, QWidget* screen, std::function<void()> refresh)
{
    return new PullRefresh(area, screen, std::move(refresh));
}

bool PullRefresh::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Wheel || !area_)
        return QObject::eventFilter(watched, event);
    const auto* wheel = static_cast<QWheelEvent*>(event);
    const QScrollBar* bar = area_->verticalScrollBar();
    const int dy = wheel->angleDelta().y();
    if (dy <= 0 || bar->value() > bar->minimum()) {
        pulled_ = 0;
        return false;
    }
    pulled_ += dy;
    if (pulled_ >= kPullDelta) {
        pulled_ = 0;
        refresh_();
    }
    return false;
}
