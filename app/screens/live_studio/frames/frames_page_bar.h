#pragma once
// The top bar of the frame pages: a cross that cancels (tooltip "Cancel") and the
// page's title, on the kit's panel colour.

#include <QWidget>

class FramesPageBar : public QWidget {
    Q_OBJECT
public:
    // `closeName` names the cross for the page's tests.
    FramesPageBar(const QString& title, const QString& closeName, QWidget* parent = nullptr);

signals:
    void closeClicked();
};
