#pragma once
// A desk gain control over a slider (0..2). A value the owner passes while the user
// drags is ignored; the next one after the release is shown. GainSlider and MGain are
// its two shapes.

#include "app/widgets/desk/gain_follow.h"

#include <QWidget>

class QSlider;

class GainControl : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSteps = 1000;   // slider steps per unit of gain

    // The owner's current gain, on each rebuild.
    void setValue(double value);
    double shown() const { return follow_.shown; }
    bool dragging() const { return follow_.dragging; }
    QSlider* slider() const { return slider_; }

signals:
    void dragged(double gain);
    void released(double gain);

protected:
    GainControl(Qt::Orientation orientation, double value, QWidget* parent);

private:
    void showGain(double value);

    GainFollow follow_;
    QSlider* slider_;
};
