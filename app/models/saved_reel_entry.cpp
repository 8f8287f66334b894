/*
 * Converts a saved reel's list entry to and from its metadata object. Reading is lenient: each
 * value is checked for its type and replaced by a default if it does not fit. The file paths are
 * not part of the metadata; the caller supplies them to fromMeta.
 */
#include "app/models/saved_reel_entry.h"

#include "app/models/json_read.h"

Json SavedReelEntry::toJson() const
{
    Json j = Json::object();
    j["id"] = id.toStdString();
    j["name"] = name.toStdString();
    j["durationSec"] = durationSec;
    j["imageCount"] = imageCount;
    j["createdAt"] = createdAt;
    j["updatedAt"] = updatedAt;
    return j;
}

SavedReelEntry SavedReelEntry::fromMeta(const Json& meta, const QString& projectPath, const QString& thumbnailPath,
                                        const QString& videoPath)
{
    // The store never writes other types; a hand-edited file lists with defaults rather
    // than hiding the reel.
    auto text = [&](const char* key, const QString& def) {
        // The object test comes first, so metadata that is an array or plain value yields defaults
        // too.
        const Json* v = meta.is_object() ? jsonread::find(meta, key) : nullptr;
        return v && v->is_string() ? QString::fromStdString(v->get<std::string>()) : def;
    };
    auto number = [&](const char* key) -> const Json* {
        const Json* v = meta.is_object() ? jsonread::find(meta, key) : nullptr;
        return v && v->is_number() ? v : nullptr;
    };
    // A missing or non-numeric value arrives as a null pointer and ends as 0.
    auto integer = [&](const char* key) { return jsonread::toIntLenient(number(key)).value_or(0); };
    SavedReelEntry e;
    e.id = text("id", QString());
    e.name = text("name", QStringLiteral("Reel"));
    e.videoPath = videoPath;
    e.projectPath = projectPath;
    e.thumbnailPath = thumbnailPath;
    e.durationSec = jsonread::toRealLenient(number("durationSec")).value_or(0.0);
    e.imageCount = integer("imageCount");
    e.createdAt = integer("createdAt");
    e.updatedAt = integer("updatedAt");
    return e;
}
