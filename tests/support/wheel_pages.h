#pragma once
// The mouse wheel over a scroll area, as a user turns a panel on page by page: notches of
// the wheel at a spot where nothing takes the wheel for itself, handed from the widget
// under the pointer to its parents as the window system's wheel goes.

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QWheelEvent>

#include <algorithm>
#include <optional>

#include "support/event_wait.h"

namespace testsupport {

// A point of the area's view where nothing under the pointer takes the wheel for
// itself (a drop-down, a spin box, a slider, a list of its own): a wheel turn there
// scrolls the panel and changes no setting.
inline std::optional<QPoint> wheelSpot(QScrollArea* area)
{
    QWidget* port = area->viewport();
    const int w = port->width(), h = port->height();
    for (int y : {h / 2, h / 4, 3 * h / 4, 8, h - 8})
        for (int x : {4, w - 6, w / 2, w / 4, 3 * w / 4}) {
            const QPoint at(x, y);
            QWidget* under = port->childAt(at);
            bool free = true;
            for (QWidget* up = under; up && up != port && free; up = up->parentWidget())
                free = !(qobject_cast<QAbstractSpinBox*>(up) || qobject_cast<QComboBox*>(up) || qobject_cast<QAbstractSlider*>(up)
                         || qobject_cast<QAbstractScrollArea*>(up) || qobject_cast<QTabBar*>(up));
            if (free)
                return at;
        }
    return std::nullopt;
}

// One notch of the wheel at `at` of `under`, handed on to each parent while the one
// below leaves it, as the window system's wheel goes (an event the test sends is
// given to its receiver only).
inline void turnWheel(QWidget* under, QPointF at, int delta)
{
    const QPointF global = under->mapToGlobal(at);
    for (QWidget* w = under; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        const QPointF local = w->mapFromGlobal(global);
        QWheelEvent turn(local, global, QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        turn.setAccepted(false);
        if (QApplication::sendEvent(w, &turn) && turn.isAccepted())
            return;
    }
}

// Wheel notches (as a mouse wheel sends them) over the area's view, to the widget
// under the pointer, until the area has moved by at most one view's height (pages
// overlap rather than leave a strip unread) or reached its end; `down` false: back
// to the top. False when the wheel does not move it.
inline bool wheelPage(QScrollArea* area, bool down)
{
    QScrollBar* bar = area->verticalScrollBar();
    const std::optional<QPoint> spot = wheelSpot(area);
    if (!spot)
        return false;
    QWidget* port = area->viewport();
    QWidget* under = port->childAt(*spot);
    if (!under)
        under = port;
    const int notch = std::max(1, QApplication::wheelScrollLines() * bar->singleStep());
    const int notches = down ? std::max(1, bar->pageStep() / notch) : (bar->value() - bar->minimum() + notch - 1) / notch;
    const int from = bar->value();
    for (int n = 0; n < notches; ++n)
        turnWheel(under, under->mapFrom(port, QPointF(*spot)), down ? -120 : 120);
    const int to = down ? std::min(bar->maximum(), from + notches * notch) : bar->minimum();
    return waitUntil([&] { return bar->value() == to; }, 2000) && bar->value() != from;
}

} // namespace testsupport
