#pragma once
// A user's input on real widgets: the click that opens a drop-down and the click on the
// item of its list, and a click in the middle of a control. Events go through the
// application's event delivery (filters included), as those of the window system do.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

#include "support/event_wait.h"

#include <functional>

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

// The handle of `slider` as its style draws it, and where along the groove (in the
// slider's pixels, on its axis) the handle's middle stands at `value`.
inline QRect sliderHandle(const QSlider* slider, int value, int* middleAt = nullptr)
{
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    option.upsideDown = slider->orientation() == Qt::Horizontal
                            ? slider->invertedAppearance() != (option.direction == Qt::RightToLeft)
                            : !slider->invertedAppearance();
    option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
    const QRect handle = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
    const QRect groove = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, slider);
    if (middleAt) {
        const bool across = slider->orientation() == Qt::Horizontal;
        const int length = across ? handle.width() : handle.height();
        const int start = across ? groove.x() : groove.y();
        const int span = (across ? groove.right() : groove.bottom()) - length + 1 - start;
        *middleAt = start + (length - 1) / 2
                    + QStyle::sliderPositionFromValue(slider->minimum(), slider->maximum(), value, span, option.upsideDown);
    }
    return handle;
}

// The handle of `slider` pressed in its middle, moved with the button held through the
// places of `values` in turn (`between` runs after each move: a clock that advances),
// and released at the last: a drag as the window system delivers it.
// False when the slider was gone before the drag ended (the rest of it is not sent).
inline bool dragSliderThrough(QSlider* slider, const QList<int>& values, const std::function<void()>& between = {})
{
    const QPointer<QSlider> alive(slider);
    const QRect handle = sliderHandle(slider, slider->sliderPosition());
    const bool across = slider->orientation() == Qt::Horizontal;
    const QPoint from = handle.center();
    QTest::mousePress(slider, Qt::LeftButton, {}, from);
    QPoint at = from;
    for (const int value : values) {
        int middle = 0;
        sliderHandle(slider, value, &middle);
        // An end of the range is reached as a hand does, past the end of the groove.
        int atMin = 0;
        int atMax = 0;
        sliderHandle(slider, slider->minimum(), &atMin);
        sliderHandle(slider, slider->maximum(), &atMax);
        const int outward = atMax >= atMin ? 40 : -40;
        if (value >= slider->maximum())
            middle += outward;
        else if (value <= slider->minimum())
            middle -= outward;
        at = across ? QPoint(middle, from.y()) : QPoint(from.x(), middle);
        QMouseEvent move(QEvent::MouseMove, QPointF(at), slider->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(slider, &move);
        if (!alive)
            return false;
        if (between)
            between();
        if (!alive)
            return false;
    }
    QTest::mouseRelease(slider, Qt::LeftButton, {}, at);
    return !alive.isNull();
}

// A click into `field`, its text selected and typed over with `text` (nothing: cleared),
// then Return. False when the field was gone before the Return (the rest is not sent).
inline bool typeAndReturn(QLineEdit* field, const QString& text)
{
    const QPointer<QLineEdit> alive(field);
    QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
    if (alive)
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    if (alive && text.isEmpty())
        QTest::keyClick(field, Qt::Key_Backspace);
    for (const QChar c : text)
        if (alive)
            QTest::keyClick(field, c.toLatin1());
    if (!alive)
        return false;
    QTest::keyClick(field, Qt::Key_Return);
    return true;
}

// A left click in the middle of `w` (or at `at`).
inline void clickOn(QWidget* w, QPoint at = {})
{
    scrollIntoView(w);
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at.isNull() ? w->rect().center() : at);
}

// A left click in the middle of `w` handed to its window, as the window system hands it
// over: a modal window in front of it keeps the click from `w`, as it does for the user.
inline void clickThroughWindow(QWidget* w)
{
    scrollIntoView(w);
    QWidget* top = w->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, w->mapTo(top, w->rect().center()));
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

// One notch of the mouse wheel (`delta` 120 up, -120 down) at `at` of `w`, given to its
// window as the window system gives it: to the widget under the pointer there, with the
// focus a wheel gives, and on to its parents while each leaves it.
inline void wheelAt(QWidget* w, QPoint at, int delta = -120)
{
    QWidget* window = w->window();
    const QPointF inWindow = QPointF(w->mapTo(window, at));
    QWheelEvent turn(inWindow, w->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    // notify, not sendEvent: sendEvent takes the spontaneous mark off, and the wheel would
    // stay with the widget under the pointer.
    QSpontaneKeyEvent::setSpontaneous(&turn);
    QApplication::instance()->notify(window->windowHandle(), &turn);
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
