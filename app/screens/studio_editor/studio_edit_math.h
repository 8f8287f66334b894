#pragma once
// Small rules of the composite screens' controls: rotation detents, timeline zoom,
// the fling's deceleration.

#include <optional>

class StudioEditMath {
public:
    struct Snap {
        double angle = 0;
        bool click = false; // a new detent was reached (the haptic click)
    };
    // Detents every 45 degrees catch an angle within 7 degrees; `lastSnap` remembers the
    // detent last caught (none when the angle is free).
    static Snap snapAngle(double angle, std::optional<double>& lastSnap);

    static constexpr double kMinPxPerSec = 20;
    static constexpr double kMaxPxPerSec = 480;
    static double zoomed(double pxPerSec, double factor);

    // The fling's first speed for a release velocity (px/s), or none when too slow.
    static std::optional<double> flingStart(double velocity);
    // One 16 ms fling tick: the new speed and position; `more` is false once the speed
    // fell below 60 px/s or the position stopped at either end.
    struct FlingStep {
        double speed = 0;
        double position = 0;
        bool more = false;
    };
    static FlingStep flingTick(double speed, double position, double pxPerSec, double duration);
};
