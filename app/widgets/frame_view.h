#pragma once

#include <QImage>
#include <QWidget>

// Draws the newest picture of a player, scaled to fit on black.
class FrameView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    void setFrame(const QImage& frame);
    QSize frameSize() const { return frame_.size(); }

protected:
    void paintEvent(class QPaintEvent* event) override;

private:
    QImage frame_;
};

