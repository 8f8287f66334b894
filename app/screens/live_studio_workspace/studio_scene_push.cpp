/*
 * Builds the JSON the workspace hands on. sceneText() wraps the list from windows() with the scene
 * id and an empty audio list and dumps it to text; doneSettings() is separate and shapes the
 * settings for the caller.
 */
#include "app/screens/live_studio_workspace/studio_scene_push.h"

#include "app/services/live/live_studio_service.h"

#include <set>

StudioScenePush::Json StudioScenePush::windows(const Json& inst, const Json& asset, const Json& cameraPose,
                                               const std::vector<StudioBoxChoice>& choices)
{
    Json studio = Json::object();
    studio["win"] = LiveStudioService::kWorkspaceWindow;
    studio["x"] = 0.0;
    studio["y"] = 0.0;
    studio["w"] = 1.0;
    studio["h"] = 1.0;
    studio["type"] = "studio";
    studio["studioJson"] = LiveStudioService::engineJson(inst, asset, true, cameraPose).toStdString();
    Json list = Json::array({studio});
    std::set<int> sent;
    for (int win : LiveStudioService::slotWins(inst)) {
        // The insert fails for a window number already seen, so two slots with the same box send
        // it once.
        if (!sent.insert(win).second)
            continue;
        for (const StudioBoxChoice& c : choices) {
            if (c.win != win)
                continue;
            Json w = c.window;
            w["studioSlot"] = true;
            w["audioOn"] = false;
            w["monitorOn"] = false;
            // Inserting at the front keeps the studio last: slots with boxes 3 and then 5 give 5,
            // 3, studio.
            list.insert(list.begin(), w);
        }
    }
    return list;
}

QString StudioScenePush::sceneText(const Json& inst, const Json& asset, const Json& cameraPose,
                                   const std::vector<StudioBoxChoice>& choices)
{
    Json scene = Json::object();
    scene["sceneId"] = kSceneId;
    scene["windows"] = windows(inst, asset, cameraPose, choices);
    scene["audios"] = Json::array();
    return QString::fromStdString(scene.dump());
}

StudioScenePush::Json StudioScenePush::doneSettings(const Json& inst, const Json& asset)
{
    Json out = inst;
    out.erase("restart");
    // A missing or non-string name becomes an empty string, so the key is present either way.
    out["name"] = asset.is_object() && asset.contains("name") && asset["name"].is_string() ? asset["name"] : Json("");
    return out;
}
