#pragma once
// The time ruler above the motion tracks: whole seconds with labels (every second from
// 40 pixels per second, else every second one) and half-second ticks.

#include "app/config/zq_colors.h"

#include <QWidget>

class StudioRulerPainter : public QWidget {
public:
    explicit StudioRulerPainter(const ZqColors& colors, QWidget* parent = nullptr);

    // Repaints only when the scale or the covered length changes.
    void setScale(double pixelsPerSecond, double seconds);
    double pixelsPerSecond() const { return pps_; }
    void paint(QPainter& p, QSizeF size) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const ZqColors& colors_;
    double pps_ = 40.0;
    double seconds_ = 1.0;
};
