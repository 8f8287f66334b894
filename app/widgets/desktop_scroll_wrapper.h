#pragma once

#include <QWidget>

class QAbstractScrollArea;

// Lets a scrolling list be dragged with the mouse or a trackpad as with a finger, so
// horizontal template rows can be moved without a wheel. Holds no state.
class DesktopScrollWrapper : public QWidget {
    Q_OBJECT
public:
    explicit DesktopScrollWrapper(QAbstractScrollArea* child, QWidget* parent = nullptr);

    // The same on an existing scroll area.
    static void enableDragScrolling(QAbstractScrollArea* area);
};
