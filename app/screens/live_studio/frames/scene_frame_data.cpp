/*
 * Converts between a scene's stored frame fields and the StudioData that panels edit; write() also
 * refreshes the desk and the Preview.
 */
#include "app/screens/live_studio/frames/scene_frame_data.h"

#include "app/models/json_read.h"
#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/studio_canvas.h"
#include "app/screens/live_studio/base/studio_hooks.h"

std::optional<StudioData> SceneFrameData::read(const LiveScene& scene)
{
    if (!scene.framePath || scene.framePath->isEmpty())
        return std::nullopt;
    // The fallback for a missing or unreadable composite. When the composite does read, its own
    // fgPath is returned, not framePath, so code that moves the frame has to update both.
    StudioData only;
    only.fgPath = *scene.framePath;
    if (!scene.frameStudio)
        return only;
    try {
        return StudioData::fromJson(*scene.frameStudio);
    } catch (const JsonReadError&) {
        return only;
    }
}

StudioChroma SceneFrameData::key(const LiveScene& scene)
{
    const std::optional<StudioData> data = read(scene);
    return data ? data->chroma : StudioChroma{};
}

void SceneFrameData::write(StudioCanvas& layout, LiveScene& scene, const StudioData& data, bool step)
{
    // Stored before the rebuild, so the desk is rebuilt from the new values.
    scene.frameStudio = data.toJson();
    layout.rebuild();
    if (step)
        layout.layoutCheckpoint();
    else if (layout.screen().hooks().requestPreviewSync)
        // A slider drag or the key switched off to pick: the Preview shows it at once.
        layout.screen().hooks().requestPreviewSync();
}

bool SceneFrameData::overlayLocked(const LiveScene& scene)
{
    // A non-empty source path is what marks the scene as locked.
    return scene.frameSrcPath && !scene.frameSrcPath->isEmpty();
}
