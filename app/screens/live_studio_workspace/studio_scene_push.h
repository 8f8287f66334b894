#pragma once
// The scene the workspace sends to the preview engine: the boxes its slots show first
// (each box once), then the studio window itself, full frame, as window 900.

#include "app/models/live/studio_box_choice.h"

#include <nlohmann/json.hpp>

#include <QString>

#include <vector>

class StudioScenePush {
public:
    using Json = nlohmann::ordered_json;

    static constexpr const char* kSceneId = "__studio_workspace";

    static Json windows(const Json& inst, const Json& asset, const Json& cameraPose,
                        const std::vector<StudioBoxChoice>& choices);
    static QString sceneText(const Json& inst, const Json& asset, const Json& cameraPose,
                             const std::vector<StudioBoxChoice>& choices);
    // What Done hands back: the settings without the restart counter, named after the studio.
    static Json doneSettings(const Json& inst, const Json& asset);
};
