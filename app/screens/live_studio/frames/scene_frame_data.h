#pragma once
// The frame composite of a scene as the desk edits it: each read is a fresh object that
// the caller changes and writes back, so no panel holds on to another panel's copy.

#include "app/models/studio_data.h"

#include <optional>

class LiveScene;
class StudioCanvas;

class SceneFrameData {
public:
    // None without a frame file; only the file when the scene stores no composite (or one
    // that does not read).
    static std::optional<StudioData> read(const LiveScene& scene);
    // Stores the composite and rebuilds the desk; `step` also takes an undo checkpoint
    // (discrete changes do; slider drags take theirs on release).
    static void write(StudioCanvas& layout, LiveScene& scene, const StudioData& data, bool step = false);
    // The key the engines lay the frame with: the composite's, or the plain green key of
    // a frame stored without one.
    static StudioChroma key(const LiveScene& scene);
    // A frame from a ready-made template: only replaced or removed, never re-edited.
    static bool overlayLocked(const LiveScene& scene);
};
