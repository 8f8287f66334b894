#pragma once
// The frame timeline's time ruler. A poll moves the play head every 150 ms while the
// operator may be dragging, so the ruler paints again only when one of the values it
// draws from differs from those of the last painting.

#include <QColor>
#include <QWidget>

class FrameTimelineRuler : public QWidget {
    Q_OBJECT
public:
    struct Values {
        double head = 0;    // seconds
        double pps = 0;     // pixels per second
        double headX = 0;   // the play head's place in the lane, px
        double length = 0;  // seconds
        QColor label;
        QColor tick;
        bool operator==(const Values&) const = default;
    };

    explicit FrameTimelineRuler(QWidget* parent = nullptr);

    // Answers whether anything changed (and a repaint was asked for).
    bool setValues(const Values& values);
    const Values& values() const { return values_; }
    // The tick step for a zoom: the first whose major ticks stand 56 px apart.
    static double stepFor(double pps);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Values values_;
};
