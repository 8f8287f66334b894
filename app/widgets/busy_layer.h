#pragma once

#include <QWidget>

// A dimming layer (black at 26 %) with a spinner over the whole of its parent while an
// action runs; it takes every click and key, so nothing under it can be pressed twice.
class BusyLayer : public QWidget {
    Q_OBJECT
public:
    explicit BusyLayer(QWidget* parent);
    void setBusy(bool busy);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
