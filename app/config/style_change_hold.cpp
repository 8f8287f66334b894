#include "app/config/style_change_hold.h"

#include <QCoreApplication>
#include <QEvent>

StyleChangeHold::StyleChangeHold()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

StyleChangeHold::~StyleChangeHold()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    // In the order the widgets were first told, as the restyle told them.
    for (const QPointer<QWidget>& w : held_)
        if (w) {
            QEvent change(QEvent::StyleChange);
            QCoreApplication::sendEvent(w, &change);
        }
}

bool StyleChangeHold::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::StyleChange || !watched->isWidgetType())
        return false;
    const auto found = at_.constFind(watched);
    if (found == at_.constEnd() || held_[*found].data() != watched) {
        at_.insert(watched, held_.size());
        held_.emplace_back(static_cast<QWidget*>(watched));
    }
    return true;
}
