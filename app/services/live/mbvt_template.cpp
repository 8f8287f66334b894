/*
 * Builds the frame scene's settings from a copy of the manifest's parts, with empty defaults where
 * "studio" or "rects" is missing or has the wrong type.
 */
#include "app/services/live/mbvt_template.h"

using Json = nlohmann::ordered_json;

Json MbvtTemplate::frameResult() const
{
    const auto studioIt = manifest.find("studio");
    Json studio = (studioIt != manifest.end() && studioIt->is_object()) ? *studioIt : Json::object();
    // Set after the copy, so it replaces any fgPath from the manifest.
    studio["fgPath"] = videoPath.toStdString();
    Json out = Json::object();
    out["path"] = videoPath.toStdString();
    out["srcPath"] = "";
    out["studio"] = std::move(studio);
    const auto rects = manifest.find("rects");
    out["rects"] = (rects != manifest.end() && rects->is_array()) ? *rects : Json::array();
    const auto texts = manifest.find("texts");
    if (texts != manifest.end())
        out["texts"] = *texts;
    out["editableBoxes"] = true;
    return out;
}
