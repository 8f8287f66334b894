#include "app/config/style_change_hold.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>

namespace {

// A polished widget inside a polished one with a sheet of its own: the pass restyles that
// one with all it holds. A window and a widget with a style of its own are left to the
// pass.
bool reachedFromAbove(const QWidget* w)
{
    if (!w->testAttribute(Qt::WA_WState_Polished) || w->testAttribute(Qt::WA_SetStyle) || w->isWindow())
        return false;
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (p->testAttribute(Qt::WA_WState_Polished) && !p->styleSheet().isEmpty())
            return true;
    return false;
}

} // namespace

StyleChangeHold::StyleChangeHold()
{
    if (!QCoreApplication::instance())
        return;
    QCoreApplication::instance()->installEventFilter(this);
    holdTreesBack();
}

StyleChangeHold::~StyleChangeHold()
{
    if (!QCoreApplication::instance())
        return;
    QCoreApplication::instance()->removeEventFilter(this);
    letTreesGo();
    // In the order the widgets were first told, as the restyle told them.
    for (const QPointer<QWidget>& w : held_)
        if (w) {
            QEvent change(QEvent::StyleChange);
            QCoreApplication::sendEvent(w, &change);
        }
}

// The passes go over the widgets that say they are polished: a widget a restyle above it
// reaches says it is not until the hold ends. Whether a widget is reached is judged for
// all before any is changed.
void StyleChangeHold::holdTreesBack()
{
    for (QWidget* w : QApplication::allWidgets())
        if (reachedFromAbove(w))
            reached_.emplace_back(w);
    for (const QPointer<QWidget>& w : reached_)
        w->setAttribute(Qt::WA_WState_Polished, false);
}

void StyleChangeHold::letTreesGo()
{
    for (const QPointer<QWidget>& w : reached_)
        if (w)
            w->setAttribute(Qt::WA_WState_Polished, true);
    reached_.clear();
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
