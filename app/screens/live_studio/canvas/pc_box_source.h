#pragma once
// The source in one box, writable, found the two ways the canvas tools look for it: in
// the edited scene, or in the scene the preview shows. None for an empty box or an index
// outside the scene.

class LiveScene;
class LiveSource;
class PcLayout;
struct LiveStudioState;

// Box `index` of `scene` (which may be null).
LiveSource* pcBoxSource(LiveScene* scene, int index);
// Box `index` of the edited scene.
LiveSource* pcDraftSource(PcLayout& layout, int index);
// Box `index` of the scene on the preview.
LiveSource* pcStageSource(LiveStudioState& state, int index);
