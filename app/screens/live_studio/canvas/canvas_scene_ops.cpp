/*
 * Edits and snapshots scenes as plain data for the canvas. Snapshots go through the scene's JSON:
 * it is dumped to compact text without the thumbnail and parsed back on restore, and a scene with
 * non-finite numbers can first be passed through that round trip so that it matches its own text.
 * The remaining functions repair indexes after a removal, in desk indexes, "box:N" ids and
 * reflection targets alike; they expect the index the entry had before it went.
 */
#include "app/screens/live_studio/canvas/canvas_scene_ops.h"

#include "app/models/live/live_scene.h"
#include "app/utils/json_reader.h"

#include <cmath>

namespace {
namespace canvas_scene_ops_parts {

bool jsonHasNonFinite(const Json& value)
{
    // Only floats can be NaN or infinite; integers, strings and the like fall through to false.
    // Arrays and objects are searched to any depth.
    if (value.is_number_float())
        return !std::isfinite(value.get<double>());
    if (value.is_structured()) {
        for (const Json& child : value) {
            if (jsonHasNonFinite(child))
                return true;
        }
    }
    return false;
}

// Our own dump read back; a dump is always JSON, so a refusal keeps what there was.
Json readBack(const Json& map)
{
    std::optional<Json> read = readJson(map.dump(), kJsonFileCap);
    return read ? std::move(*read) : map;
}

Json snapshotJson(const LiveScene& scene)
{
    Json map = scene.toJson();
    // Scenes that differ only in their thumbnail thus give the same snapshot.
    map.erase("thumbPath");
    return map;
}

} // namespace canvas_scene_ops_parts
} // namespace

namespace csop = canvas_scene_ops_parts;

bool canvasMaterialize(LiveScene& scene, bool portrait)
{
    // Also makes a second call harmless: once the rectangles exist, nothing is copied over them.
    if (scene.customRects || scene.hasFrame())
        return false;
    scene.customRects = layoutRects(scene.layout, portrait);
    scene.boxesEditable = true;
    return true;
}

bool canvasSceneEmpty(const LiveScene& scene)
{
    if (scene.hasFrame() || !scene.texts.empty() || !scene.tables.empty())
        return false;
    // An unset list means the preset layout is in use, and an empty one means the scene has no
    // boxes; only the latter can be empty.
    if (!scene.customRects || !scene.customRects->empty())
        return false;
    for (const auto& box : scene.windows) {
        if (box)
            return false;
    }
    return true;
}

QString canvasSceneJson(const LiveScene& scene)
{
    return QString::fromStdString(csop::snapshotJson(scene).dump());
}

LiveScene canvasSceneFrom(const QString& snapshot)
{
    JsonReadFailure failure;
    std::optional<Json> map = readJson(snapshot.toStdString(), kJsonFileCap, &failure);
    if (!map)
        throw JsonReadError("snapshot", failure.reason.toStdString());
    return LiveScene::fromJson(*map);
}

bool canvasSceneHasNonFinite(const LiveScene& scene)
{
    return csop::jsonHasNonFinite(scene.toJson());
}

void canvasSceneNormalize(LiveScene& scene)
{
    // A dump writes a non-finite number as null; reading that text gives the defaults.
    scene = LiveScene::fromJson(csop::readBack(scene.toJson()));
}

QString canvasCheckpointJson(LiveScene& scene, bool* normalized)
{
    Json map = scene.toJson();
    const bool bad = csop::jsonHasNonFinite(map);
    if (bad) {
        scene = LiveScene::fromJson(csop::readBack(map));
        // Taken again so that the text describes the repaired scene. thumbPath is erased only
        // after this, so the scene keeps its thumbnail.
        map = scene.toJson();
    }
    if (normalized)
        *normalized = bad;
    map.erase("thumbPath");
    return QString::fromStdString(map.dump());
}

int canvasIndexAfterSceneRemoval(int index, int removed, int length)
{
    // `length` is the count after the removal. Index 3 with 3 left becomes 2 whichever entry went;
    // index 1 with entry 1 removed stays 1 and names the entry that moved up. With nothing left
    // the result is −1.
    if (index >= length)
        return length - 1;
    if (removed < index)
        return index - 1;
    return index;
}

std::optional<int> canvasBoxAfterRemoval(std::optional<int> index, int removed)
{
    if (!index || *index == removed)
        return std::nullopt;
    return *index > removed ? *index - 1 : *index;
}

std::optional<QString> canvasElementIdAfterBoxRemoval(const QString& id, int removed)
{
    if (!id.startsWith(QLatin1String("box:")))
        return id;
    bool ok = false;
    const int index = id.mid(4).toInt(&ok);
    if (!ok)
        return id;
    const std::optional<int> after = canvasBoxAfterRemoval(index, removed);
    if (!after)
        return std::nullopt;
    // With box 2 removed, "box:4" becomes "box:3" and "box:2" gives nothing.
    return QStringLiteral("box:%1").arg(*after);
}

void canvasRetargetReflections(LiveScene& scene, int removed)
{
    for (auto& box : scene.windows) {
        if (!box || !box->refl)
            continue;
        // A reference, so the scene itself is changed. A target already at −1 meets neither test
        // and stays.
        int& target = box->refl->target;
        if (target == removed)
            target = -1;
        else if (target > removed)
            --target;
    }
}
