/*
 * Fills the per-picture settings of a studio composite from the StudioSpec of its job, so the
 * drawing code reads one struct whether the values come from the record or from a live update.
 */
#include "core/render/studio_live_settings.h"

namespace tarnwick {

StudioLiveSettings StudioLiveSettings::fromSpec(const StudioSpec& s, double timeSec)
{
    StudioLiveSettings l;
    l.bgPosX = s.bgPosX;
    l.bgPosY = s.bgPosY;
    l.bgScale = s.bgScale;
    l.bgRotationDeg = s.bgRotationDeg;
    l.fgPosX = s.fgPosX;
    l.fgPosY = s.fgPosY;
    l.fgScale = s.fgScale;
    l.fgRotationDeg = s.fgRotationDeg;
    l.overlayPosX = s.overlayPosX;
    l.overlayPosY = s.overlayPosY;
    l.overlayScale = s.overlayScale;
    l.overlayRotationDeg = s.overlayRotationDeg;
    l.segments = s.fgSegments;
    l.chromaEnabled = s.chromaEnabled;
    l.keyR = s.chromaR;
    l.keyG = s.chromaG;
    l.keyB = s.chromaB;
    l.threshold = s.chromaThreshold;
    l.softness = s.chromaSoftness;
    l.spill = s.chromaSpill;
    l.clipBlack = s.chromaClipBlack;
    l.clipWhite = s.chromaClipWhite;
    l.mattePreview = s.chromaMattePreview;
    // Comes from the caller, since the spec is the same for the whole run.
    l.timeSec = timeSec;
    return l;
}

} // namespace tarnwick
