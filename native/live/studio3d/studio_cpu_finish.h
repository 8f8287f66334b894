#pragma once

#include <cstdint>

namespace tarnwicklive {

// The studio's last pass (without bloom) done on the CPU, for an engine that composes its
// frames there: reading back the main pass and finishing it here costs a few
// milliseconds, where the software renderer spends several times that sampling the main
// pass in a full-frame draw. `bottomUp` holds width x height RGBA as the main pass left
// it (rows bottom first); `topDown` receives the picture the composite pass gives: rows
// top first, colours times `exposure` (the factor, not the stop count), darkened towards
// the corners by `vignette`, clamped, alpha full.
void studioFinishOnCpu(const uint8_t* bottomUp, int32_t width, int32_t height, float exposure, float vignette,
                       uint8_t* topDown);

} // namespace tarnwicklive
