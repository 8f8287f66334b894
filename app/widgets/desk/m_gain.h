#pragma once
// The Audio tab cards' "Volume" row: loudspeaker, "Volume", a gain slider with the
// owner's maximum (2 for windows, microphones and guests, 1.0 for the scene's audio
// files) and the percentage.

#include "app/widgets/desk/gain_control.h"

class MGain : public GainControl {
public:
    explicit MGain(double value = 1.0, double maximum = 2.0, QWidget* parent = nullptr)
        : GainControl(Qt::Horizontal, value, maximum, parent)
    {
        setLeadingLabel(tr("Volume"));
    }
};
