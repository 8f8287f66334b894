/*
 * Puts a scroll area in a margin-free column that fills the wrapper and registers the area's
 * viewport with QScroller.
 */
#include "app/widgets/desktop_scroll_wrapper.h"

#include <QAbstractScrollArea>
#include <QScroller>
#include <QVBoxLayout>

DesktopScrollWrapper::DesktopScrollWrapper(QAbstractScrollArea* child, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child) {
        // The layout reparents the child to the wrapper, which then deletes it with itself.
        layout->addWidget(child);
        enableDragScrolling(child);
    }
}

void DesktopScrollWrapper::enableDragScrolling(QAbstractScrollArea* area)
{
    if (!area)
        return;
    QScroller::grabGesture(area->viewport(), QScroller::LeftMouseButtonGesture); // mouse and trackpad
    QScroller::grabGesture(area->viewport(), QScroller::TouchGesture);
}
