#include "app/widgets/panel_wheel.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

constexpr const char* kGuardedRoot = "panelWheelRoot";
constexpr const char* kTakesWheel = "panelWheelValue";

bool panelWheelValueControl(const QWidget* w)
{
    if (qobject_cast<const QScrollBar*>(w))
        return false;
    return qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w)
           || qobject_cast<const QAbstractSlider*>(w) || w->property(kTakesWheel).toBool();
}

// The value control `w` belongs to (itself or the field around its editor), or null.
QWidget* panelWheelControlOf(QWidget* w)
{
    for (QWidget* p = w; p && !p->isWindow(); p = p->parentWidget()) {
        if (panelWheelValueControl(p))
            return p;
        if (qobject_cast<QAbstractScrollArea*>(p))
            return nullptr;
    }
    return nullptr;
}

// The scroll area of a guarded screen that holds `control`, or null.
QAbstractScrollArea* panelWheelAreaOf(QWidget* control)
{
    QAbstractScrollArea* area = nullptr;
    for (QWidget* p = control->parentWidget(); p; p = p->isWindow() ? nullptr : p->parentWidget()) {
        if (!area)
            if (auto* a = qobject_cast<QAbstractScrollArea*>(p); a && a->viewport()->isAncestorOf(control))
                area = a;
        if (area && p->property(kGuardedRoot).toBool())
            return area;
    }
    return nullptr;
}

bool panelWheelFocused(const QWidget* control)
{
    const QWidget* focus = QApplication::focusWidget();
    return focus && (focus == control || control->isAncestorOf(focus));
}

// One filter for the whole application: a wheel turned over a control is seen here
// before the control, wherever the event goes first.
class PanelWheelFilter final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::Wheel && type != QEvent::Polish)
            return false;
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w)
            return false;
        QWidget* control = panelWheelControlOf(w);
        if (!control)
            return false;
        QAbstractScrollArea* area = panelWheelAreaOf(control);
        if (!area)
            return false;
        // The wheel gives focus to a control that asks for it before any filter hears
        // of the turn: such a control would always seem focused.
        const bool focusedByWheel = (control->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus;
        if (focusedByWheel)
            control->setFocusPolicy(Qt::StrongFocus);
        if (type == QEvent::Polish || (!focusedByWheel && panelWheelFocused(control)))
            return false;
        // The turn goes to the panel, at the same place.
        auto* turn = static_cast<QWheelEvent*>(event);
        QWidget* port = area->viewport();
        const QPointF at = port->mapFromGlobal(turn->globalPosition());
        QWheelEvent toPanel(at, turn->globalPosition(), turn->pixelDelta(), turn->angleDelta(), turn->buttons(),
                            turn->modifiers(), turn->phase(), turn->inverted(), turn->source(), turn->pointingDevice());
        QCoreApplication::sendEvent(port, &toPanel);
        return true;
    }
};

} // namespace

void PanelWheel::guard(QWidget* root)
{
    static PanelWheelFilter* filter = [] {
        auto* f = new PanelWheelFilter;
        f->setParent(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(f);
        return f;
    }();
    (void)filter;
    root->setProperty(kGuardedRoot, true);
}

void PanelWheel::takesWheel(QWidget* control) { control->setProperty(kTakesWheel, true); }
