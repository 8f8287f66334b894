#pragma once
// The mixer strip's upright gain fader (0..2). A value the owner passes while the
// user drags is ignored; the next one after the release is shown.

#include "app/widgets/desk/gain_follow.h"

#include <QWidget>

class QSlider;

class MGain : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSteps = 1000;   // slider steps per unit of gain

    explicit MGain(double value = 1.0, QWidget* parent = nullptr);

    // The owner's current gain, on each rebuild.
    void setValue(double value);
    double shown() const { return follow_.shown; }
    bool dragging() const { return follow_.dragging; }
    QSlider* slider() const { return slider_; }

signals:
    void dragged(double gain);
    void released(double gain);

private:
    void showGain(double value);

    GainFollow follow_;
    QSlider* slider_;
};
