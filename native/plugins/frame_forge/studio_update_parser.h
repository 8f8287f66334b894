#pragma once

#include "core/render/render_engine.h"
#include "engine/encodable_value.h"

namespace tarnwick {

// Reads the map of "updateStudioPreview" into a live update (pending set). Absent or
// wrongly kinded keys take their defaults; segment entries that are not maps are skipped.
StudioPreviewUpdate parseStudioPreviewUpdate(const engine::EncodableMap& map);

} // namespace tarnwick
