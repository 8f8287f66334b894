/*
 * Finds a box's source by index in a given scene. The draft and stage lookups each pick their
 * scene and then share pcBoxSource(), which holds the checks on the box.
 */
#include "app/screens/live_studio/canvas/pc_box_source.h"

#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/base/live_studio_state.h"

LiveSource* pcBoxSource(LiveScene* scene, int index)
{
    if (!scene || index < 0 || index >= static_cast<int>(scene->windows.size())
        || !scene->windows[static_cast<std::size_t>(index)])
        return nullptr;
    // Leads into the scene itself, so writes change the scene, and the pointer lasts no longer
    // than that entry.
    return &*scene->windows[static_cast<std::size_t>(index)];
}

LiveSource* pcDraftSource(PcLayout& layout, int index)
{
    return pcBoxSource(layout.draft(), index);
}

LiveSource* pcStageSource(LiveStudioState& state, int index)
{
    const int stage = state.stageIdx();
    auto& list = state.scenes().scenes;
    if (stage < 0 || stage >= static_cast<int>(list.size()))
        return nullptr;
    return pcBoxSource(&list[static_cast<std::size_t>(stage)], index);
}
