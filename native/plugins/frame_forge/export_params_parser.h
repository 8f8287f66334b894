#pragma once

#include "core/job/export_step_params.h"
#include "engine/encodable_value.h"

namespace tarnwick {

// Readers of the frame_forge job map. They never fail: an absent, null or wrongly kinded
// value takes its key's default, a list key whose value is not a list reads as empty,
// and list entries of the wrong kind are skipped.

// Builds the job record of "exportStep", "startPreview", "testExport" and "convertClip".
ExportStepParams parseExportParams(const engine::EncodableMap& map);

// Fills one studio composite ("studio" of a video input, or "logoStudio") in place.
void parseStudioSpec(const engine::EncodableMap& map, StudioSpec& spec);

// The watermark keys of a file entry or a studio map: read only when
// "watermarkPngPath" is non-empty text; otherwise the group is left at its defaults.
void parseWatermarkGroup(const engine::EncodableMap& map, WatermarkSpec& watermark);

// The tracking keys of a file entry or a studio map: read only when "trackingEnabled"
// is a boolean true; otherwise the group keeps its construction values.
void parseTrackingGroup(const engine::EncodableMap& map, TrackingSpec& tracking);

// One entry of an "audioSources" list (job map and "mixAudio").
AudioSourceSpec parseAudioSource(const engine::EncodableMap& map);

// Splits a 0xAARRGGBB colour into red, green and blue from 0 to 1; alpha is ignored.
void splitColour(int32_t argb, float& r, float& g, float& b);

} // namespace tarnwick
