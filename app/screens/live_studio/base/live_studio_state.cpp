/*
 * Works out what the desk asks of the studio state anew on each call, so the answers follow the
 * fields without any cache to refresh. selection() hands the mode, the on-air flag and the scene
 * indices to StudioSelection, and the edit and stage scenes are looked up with the indices that
 * come back. Scene lookups go through scenes(), the list of the current orientation, so the same
 * index or id can give another result after the orientation changes.
 */
#include "app/screens/live_studio/base/live_studio_state.h"

namespace {
namespace studio_state_parts {

// Gives a null pointer for an index outside the list, which includes every index of an empty list.
// The result points into the list itself, so it must not be kept while scenes are added, removed
// or loaded.
const LiveScene* sceneAt(const LiveScenes& list, int index)
{
    if (index < 0 || index >= static_cast<int>(list.scenes.size()))
        return nullptr;
    return &list.scenes[static_cast<std::size_t>(index)];
}

} // namespace studio_state_parts
} // namespace

StudioSelection LiveStudioState::selection() const
{
    StudioSelection::Situation s;
    s.studioMode = desk.studioMode;
    s.onAir = onAir;
    s.editIndex = editIdx;
    s.activeIndex = scenes().active;
    s.length = static_cast<int>(scenes().scenes.size());
    return StudioSelection::of(s);
}

const LiveScene* LiveStudioState::activeScene() const
{
    return studio_state_parts::sceneAt(scenes(), scenes().active);
}

const LiveScene* LiveStudioState::editScene() const
{
    return studio_state_parts::sceneAt(scenes(), edit());
}

const LiveScene* LiveStudioState::stageScene() const
{
    return studio_state_parts::sceneAt(scenes(), stageIdx());
}

std::optional<int> LiveStudioState::sceneTargetIndex(const std::optional<QString>& sceneId) const
{
    // The ids keep the list's order, so that positions in this vector are scene indices.
    std::vector<QString> ids;
    ids.reserve(scenes().scenes.size());
    for (const LiveScene& scene : scenes().scenes)
        ids.push_back(scene.id);
    return StudioSelection::targetIndex(ids, scenes().active, sceneId);
}

int LiveStudioState::outW() const
{
    // Any setting other than 720 gets 1920 as its long side. outH repeats this rule with the sides
    // swapped, so change both together: 1080 in portrait gives 1080 × 1920.
    const int wide = outputQuality == 720 ? 1280 : 1920;
    return portrait() ? outputQuality : wide;
}

int LiveStudioState::outH() const
{
    const int wide = outputQuality == 720 ? 1280 : 1920;
    return portrait() ? wide : outputQuality;
}

bool LiveStudioState::layerShown(const QString& key, bool visible) const
{
    if (!visible)
        return false;
    const LiveScene* program = activeScene();
    // Without a program scene nothing can hide the layer, so its own switch decides.
    return !program || !program->hiddenLayers.contains(key);
}

bool LiveStudioState::presetGateFor(const QString& key) const
{
    if (key == QLatin1String("overlay"))
        return false;
    const LiveScene* program = activeScene();
    return !program || !program->presetOff.contains(key);
}

// Hands out a writable pointer into the current list; keep the id rather than the pointer when the
// list may change.
LiveScene* LiveStudioState::sceneById(const QString& id)
{
    const int index = sceneIndex(id);
    return index < 0 ? nullptr : &scenes().scenes[std::size_t(index)];
}

int LiveStudioState::sceneIndex(const QString& id) const
{
    const auto& list = scenes().scenes;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].id == id)
            return int(i);
    // Here -1 means no such scene in this orientation, even if the other one has it.
    return -1;
}
