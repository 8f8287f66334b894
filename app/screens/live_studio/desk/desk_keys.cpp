/*
 * Watches the whole application's events and turns them into desk state and shortcuts. eventFilter
 * sorts them: deactivation and mouse presses only update the shared LiveStudioState and travel on,
 * while key events for a widget in the desk's window go to onHotkey. There the first handler to
 * return true ends the chain, and that result, handed back through eventFilter, keeps the key from
 * its widget.
 */
#include "app/screens/live_studio/desk/desk_keys.h"

#include <QApplication>
#include <QKeyEvent>

#include "app/screens/live_studio/base/desk_hooks.h"
#include "app/screens/live_studio/base/desk_kit.h"
#include "app/screens/live_studio/desk/live_studio_desk.h"
#include "app/screens/live_studio/base/live_studio_state.h"

DeskKeys::DeskKeys(LiveStudioDesk& desk)
    : QObject(&desk)
    , desk_(desk)
{
    qApp->installEventFilter(this);
}

DeskKeys::~DeskKeys()
{
    qApp->removeEventFilter(this);
}

bool DeskKeys::typingFocus()
{
    return DeskKit::typingFocus();
}

bool DeskKeys::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::ApplicationDeactivate) {
        // A Ctrl release in another window is never seen here.
        LiveStudioState& s = desk_.state();
        s.canvas.ctrlHeld = false;
        s.canvas.handDragging = false;
        return false;
    }
    if (type == QEvent::MouseButtonPress) {
        // The canvas clears the mark; a press in the timeline dock sets it.
        for (auto* w = qobject_cast<QWidget*>(watched); w; w = w->parentWidget()) {
            if (w->objectName() == QLatin1String(LiveStudioDesk::kTimelineDockName)) {
                desk_.state().desk.timelineKeys = true;
                break;
            }
        }
        return false;
    }
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return false;
    // Each key reaches the filter for the window and again for the focus widget: take the widget's.
    auto* widget = qobject_cast<QWidget*>(watched);
    // The window's own delivery fails the cast, as a QWindow is no QWidget; keys typed in a
    // separate dialog fail the window comparison.
    if (!widget || !desk_.isVisible() || widget->window() != desk_.window())
        return false;
    return onHotkey(static_cast<QKeyEvent*>(event));
}

bool DeskKeys::onHotkey(QKeyEvent* event)
{
    LiveStudioState& s = desk_.state();
    const DeskHooks& h = desk_.hooks();
    if (event->key() == Qt::Key_Control) {
        // Runs before the typing check below, so a Ctrl release inside a text field still clears
        // the flag.
        s.canvas.ctrlHeld = event->type() == QEvent::KeyPress;
        if (!s.canvas.ctrlHeld && !s.canvas.handTool && s.canvas.handDragging) {
            s.canvas.handDragging = false;
            desk_.requestBuild();
        }
        return false;
    }
    if (event->type() != QEvent::KeyPress || typingFocus())
        return false;
    if (h.layoutKey && h.layoutKey(event))
        return true;
    if (viewKey(event))
        return true;
    // Without a selection Escape is not consumed and falls through to studioKey.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && desk_.hasSelection()) {
        desk_.deselectAll();
        return true;
    }
    return h.studioKey && h.studioKey(event);
}

bool DeskKeys::viewKey(QKeyEvent* event)
{
    if (!desk_.stageMode())
        return false;
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (mods & (Qt::AltModifier | Qt::MetaModifier))
        return false;
    const bool ctrl = mods & Qt::ControlModifier;
    const bool keypad = mods & Qt::KeypadModifier;
    const int key = event->key();
    LiveStudioState& s = desk_.state();
    if (key == Qt::Key_0 && (ctrl || keypad)) {
        desk_.zoomFit();
        return true;
    }
    // Plain = or + on the main keys falls through; the keypad's + needs no Ctrl.
    if ((key == Qt::Key_Equal && ctrl) || (key == Qt::Key_Plus && (ctrl || keypad))) {
        desk_.zoomTo(s.canvas.zoom * kZoomStep);
        return true;
    }
    if (key == Qt::Key_Minus && (ctrl || keypad)) {
        // Divides by the factor zooming in multiplies by, so the steps cancel: 1.0 asks for 1.25,
        // then 1.25 / 1.25 asks for 1.0 again.
        desk_.zoomTo(s.canvas.zoom / kZoomStep);
        return true;
    }
    // Ctrl+V and Shift+H are left to the later handlers.
    if (!ctrl && !(mods & Qt::ShiftModifier) && (key == Qt::Key_V || key == Qt::Key_H)) {
        s.canvas.handTool = key == Qt::Key_H;
        desk_.requestBuild();
        return true;
    }
    return false;
}
