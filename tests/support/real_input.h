#pragma once
// A user's input on real widgets: the click that opens a drop-down and the click on the
// item of its list, and a click in the middle of a control. Events go through the
// application's event delivery (filters included), as those of the window system do.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QTest>

#include "support/event_wait.h"

namespace testsupport {

// Brings `w` into the visible part of every scroll area it lies in, as a user scrolls to it.
inline void scrollIntoView(QWidget* w)
{
    for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(p); area && area->widget() && area->widget()->isAncestorOf(w))
            area->ensureWidgetVisible(w, 4, 4);
}

// The last shown button under `root` whose words are `text`, or null.
inline QAbstractButton* shownButton(QWidget* root, const QString& text)
{
    QAbstractButton* found = nullptr;
    for (QAbstractButton* b : root->findChildren<QAbstractButton*>())
        if (b->isVisible() && b->text() == text)
            found = b;
    return found;
}

// A press in the middle of `handle`, a move by `by` with the button held, and the release
// there: a drag as the window system delivers it.
inline void dragBy(QWidget* handle, QPoint by)
{
    const QPoint from(handle->width() / 2, handle->height() / 2);
    QTest::mousePress(handle, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(from + by), handle->mapToGlobal(QPointF(from + by)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, from + by);
}

// A left click in the middle of `w` (or at `at`).
inline void clickOn(QWidget* w, QPoint at = {})
{
    scrollIntoView(w);
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at.isNull() ? w->rect().center() : at);
}

// Opens `combo` with a click and clicks its item `index` in the list. False when the list
// did not open or has no such item. The pointer moves onto the item first: a drop-down
// takes a release close to the click that opened it (within its double-click time) as
// the end of that click, not as a choice.
inline bool pickComboItem(QComboBox* combo, int index)
{
    QPointer<QComboBox> guard(combo);
    scrollIntoView(combo);
    const QPoint opened = combo->rect().center();
    const QPoint openedGlobal = combo->mapToGlobal(opened);
    QTest::mouseClick(combo, Qt::LeftButton, Qt::NoModifier, opened);
    if (!guard)
        return false;
    QPointer<QAbstractItemView> view = combo->view();
    if (!waitUntil([&] { return !guard || !view || view->isVisible(); }, 2000) || !guard || !view)
        return false;
    const QModelIndex item = view->model()->index(index, combo->modelColumn(), view->rootIndex());
    if (!item.isValid())
        return false;
    view->scrollTo(item);
    QWidget* port = view->viewport();
    const QPoint at = view->visualRect(item).center();
    const QPoint global = port->mapToGlobal(at);
    if ((global - openedGlobal).manhattanLength() <= 9)
        QTest::qWait(QApplication::doubleClickInterval() + 50);
    QMouseEvent move(QEvent::MouseMove, at, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(port, &move);
    QTest::mouseClick(port, Qt::LeftButton, Qt::NoModifier, at);
    return true;
}

// Closes a drop-down list, a menu or a modal dialog left open, as Escape does.
inline bool closeOpenPopup()
{
    if (QWidget* popup = QApplication::activePopupWidget()) {
        QTest::keyClick(popup, Qt::Key_Escape);
        if (QApplication::activePopupWidget() == popup)
            popup->close();
        return true;
    }
    return false;
}

} // namespace testsupport
