#pragma once

class QLayout;
class QScrollArea;
class QWidget;

// Empties `layout`, nested layouts included (they are deleted): its widgets, those of
// nested rows too, leave the tree at once (a rebuilt view is looked up by name) and are
// deleted later, because the button that asked for the rebuild may still be on the stack.
void clearLayoutLater(QLayout* layout);

// Puts `next` into `area` in place of its widget, which leaves the tree at once and is
// deleted later for the same reason: a control of the old page may be the one whose
// signal asked for the new page.
void setScrollWidgetLater(QScrollArea* area, QWidget* next);

// `w` leaves the tree at once and is deleted once the current event has been handled.
void retireLater(QWidget* w);
