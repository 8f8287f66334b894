/*
 * Plain arithmetic for rotation, zoom and fling; callers hold what lasts between calls.
 */
#include "app/screens/studio_editor/studio_edit_math.h"

#include <cmath>

#include "app/utils/tolerant_clamp.h"

StudioEditMath::Snap StudioEditMath::snapAngle(double x, std::optional<double>& lastSnap)
{
    // One wrap only: 190 becomes -170.
    if (x > 180)
        x -= 360;
    if (x < -180)
        x += 360;
    // Catch ranges never overlap at this spacing, so the first match is the only one: 92 gives 90,
    // 100 stays free.
    for (double d = -180; d <= 180; d += 45) {
        if (std::abs(x - d) <= 7) {
            const bool click = !lastSnap || *lastSnap != d;
            lastSnap = d;
            return {d, click};
        }
    }
    lastSnap.reset();
    return {x, false};
}

double StudioEditMath::zoomed(double pxPerSec, double factor)
{
    return tolerantClamp(pxPerSec * factor, kMinPxPerSec, kMaxPxPerSec);
}

std::optional<double> StudioEditMath::flingStart(double velocity)
{
    if (std::abs(velocity) < 150)
        return std::nullopt;
    return tolerantClamp(velocity, -6000.0, 6000.0);
}

StudioEditMath::FlingStep StudioEditMath::flingTick(double speed, double position, double pxPerSec, double duration)
{
    FlingStep s;
    // At 1000 px/s and 100 px per second the speed becomes 920 and the position drops 0.147 s.
    s.speed = speed * 0.92;
    s.position = tolerantClamp(position - s.speed * 0.016 / pxPerSec, 0.0, duration);
    s.more = std::abs(s.speed) >= 60 && s.position != position;
    return s;
}
