#pragma once
// The settings dialogs of capture cards and screen captures speak key-ordered maps; a box
// source keeps plain ones. Copies between the two, objects only (anything else becomes an
// empty map).

#include "app/models/json_read.h"

#include <nlohmann/json.hpp>

namespace dialog_maps {

inline nlohmann::ordered_json ordered(const Json& map)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    if (map.is_object())
        for (const auto& [key, value] : map.items())
            out[key] = nlohmann::ordered_json(value);
    return out;
}

inline Json plain(const nlohmann::ordered_json& map)
{
    Json out = Json::object();
    if (map.is_object())
        for (const auto& [key, value] : map.items())
            out[key] = Json(value);
    return out;
}

} // namespace dialog_maps
