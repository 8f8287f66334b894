#pragma once
// The audio desk's horizontal gain slider: 0 to 2, a percentage readout at its right.

#include "app/widgets/desk/gain_control.h"

class GainSlider : public GainControl {
public:
    explicit GainSlider(double value = 1.0, QWidget* parent = nullptr)
        : GainControl(Qt::Horizontal, value, 2.0, parent) {}
};
