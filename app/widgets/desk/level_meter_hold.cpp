/*
 * Turns repeated show and hide calls into at most one reference per meter on the shared poll, and
 * bounds raw levels to 0..1.
 */
#include "app/widgets/desk/level_meter_hold.h"

#include "app/services/live/audio_levels.h"
#include "app/utils/tolerant_clamp.h"

#include <cmath>

void LevelMeterHold::acquire()
{
    if (held_)
        return;
    held_ = true;
    AudioLevels::instance().acquire();
}

void LevelMeterHold::release()
{
    if (!held_)
        return;
    held_ = false;
    AudioLevels::instance().release();
}

double LevelMeterHold::lenient(double level)
{
    return std::isfinite(level) ? tolerantClamp(level, 0.0, 1.0) : 0.0;
}
