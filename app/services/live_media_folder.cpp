/*
 * Converts a media library folder to and from its JSON object.
 */
#include "app/services/live_media_folder.h"

#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

std::optional<LiveMediaFolder> LiveMediaFolder::fromJson(const Json& json)
{
    if (!json.is_object())
        return std::nullopt;
    const auto id = json.find("id");
    // An empty id is refused like a missing one. A bad "name" or "src" does not cost the folder:
    // the name stays empty and the source unset.
    if (id == json.end() || !id->is_string() || id->get_ref<const std::string&>().empty())
        return std::nullopt;
    LiveMediaFolder folder;
    folder.id = QString::fromStdString(id->get<std::string>());
    const auto name = json.find("name");
    if (name != json.end() && name->is_string())
        folder.name = QString::fromStdString(name->get<std::string>());
    const auto src = json.find("src");
    if (src != json.end() && src->is_string())
        folder.src = QString::fromStdString(src->get<std::string>());
    return folder;
}

Json LiveMediaFolder::toJson() const
{
    Json out{{"id", id.toStdString()}, {"name", name.toStdString()}};
    // The key is left out, not written as null, when there is no source.
    if (src)
        out["src"] = src->toStdString();
    return out;
}
