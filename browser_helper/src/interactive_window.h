#pragma once

#include <QImage>
#include <QWidget>
#include <functional>

class QTimer;

// A page's own top-level window for working it by hand: shows the page's newest picture
// stretched to the window and hands mouse, wheel and keys, scaled to the page's size, to
// the page's input widget.
class InteractiveWindow : public QWidget {
public:
    InteractiveWindow(std::function<QWidget*()> target, QSize pageSize, std::function<void()> onClosed);

    void setPicture(const QImage& picture);
    void setPageSize(QSize size) { pageSize_ = size; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QPointF toPage(QPointF pos) const;
    void forwardMouse(QMouseEvent* event);

    std::function<QWidget*()> target_;
    QSize pageSize_;
    std::function<void()> onClosed_;
    QImage picture_;
};
