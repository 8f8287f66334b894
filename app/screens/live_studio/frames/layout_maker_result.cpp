/*
 * Turns a layout choice into the map a scene reads, and into JSON text and back.
 */
#include "app/screens/live_studio/frames/layout_maker_result.h"

#include "app/utils/json_reader.h"

Json LayoutMakerResult::toSceneMap() const
{
    if (blankCanvas)
        return Json{{"blankCanvas", true}};
    // With neither a map nor the blank flag the scene gets an empty object, not null.
    return frameMap.value_or(Json::object());
}

QString LayoutMakerResult::toText() const
{
    Json out = Json::object();
    out["blankCanvas"] = blankCanvas;
    // A missing map is written as null, which fromText does not take for an object, so it comes
    // back as missing.
    out["frameMap"] = frameMap ? *frameMap : Json();
    return QString::fromStdString(out.dump());
}

std::optional<LayoutMakerResult> LayoutMakerResult::fromText(const QString& text)
{
    const std::optional<Json> read = readJson(text.toUtf8(), kJsonMessageCap);
    if (!read || !read->is_object())
        return std::nullopt;
    LayoutMakerResult result;
    result.blankCanvas = read->value("blankCanvas", false);
    const auto map = read->find("frameMap");
    if (map != read->end() && map->is_object())
        result.frameMap = *map;
    return result;
}
