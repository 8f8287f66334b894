#pragma once
// The mixer strip's upright gain fader.

#include "app/widgets/desk/gain_control.h"

class MGain : public GainControl {
public:
    explicit MGain(double value = 1.0, QWidget* parent = nullptr) : GainControl(Qt::Vertical, value, parent) {}
};
