/*
 * Holds the placement, chroma key and time values for drawing one studio picture as a plain struct
 * with usable defaults, which fromSpec replaces with those of a StudioSpec.
 */
#pragma once

#include <vector>

#include "core/job/export_step_params.h"

namespace tarnwick {

// Per-picture settings of a composite: its own record's, or the live update's.
struct StudioLiveSettings {
    double bgPosX = 0.5, bgPosY = 0.5, bgScale = 1.0, bgRotationDeg = 0.0;
    double fgPosX = 0.5, fgPosY = 0.5, fgScale = 0.5, fgRotationDeg = 0.0;
    double overlayPosX = 0.5, overlayPosY = 0.5, overlayScale = 0.3, overlayRotationDeg = 0.0;
    std::vector<TimeWindowSpec> segments;
    bool chromaEnabled = true;
    // The default key colour is pure green, on a scale of 0 to 1.
    float keyR = 0.0f, keyG = 1.0f, keyB = 0.0f;
    float threshold = 0.3f, softness = 0.05f, spill = 0.5f, clipBlack = 0.0f, clipWhite = 1.0f;
    bool mattePreview = false;
    double timeSec = 0.0;

    static StudioLiveSettings fromSpec(const StudioSpec& spec, double timeSec);
};

} // namespace tarnwick
