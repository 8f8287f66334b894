#pragma once
// One channel graphic (logo, clock, scroll strips, overlay, advertisement band) handed to
// the element view by the studio, which builds these only for graphics switched on.

#include "app/models/live/elements/element_rect.h"

#include <QString>

struct GlobalLayer {
    QString key;              // "logo", "clock", "scroll", "scroll2", "overlay" or "ads"
    bool masterOn = true;
    ElementRect rect;         // canvas pixels
    bool movedOnThisScene = false;

    bool operator==(const GlobalLayer&) const = default;
};
