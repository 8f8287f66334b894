#include "app/screens/live_studio/frames/scene_frame_data.h"

#include "app/models/json_read.h"
#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/base/studio_canvas.h"

std::optional<StudioData> SceneFrameData::read(const LiveScene& scene)
{
    if (!scene.framePath || scene.framePath->isEmpty())
        return std::nullopt;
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

void SceneFrameData::write(StudioCanvas& layout, LiveScene& scene, const StudioData& data, bool step)
{
    scene.frameStudio = data.toJson();
    layout.rebuild();
    if (step)
        layout.layoutCheckpoint();
}

bool SceneFrameData::overlayLocked(const LiveScene& scene)
{
    return scene.frameSrcPath && !scene.frameSrcPath->isEmpty();
}
