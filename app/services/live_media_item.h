#pragma once
// One video or picture file of the live studio's media library.

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include <cstdint>
#include <optional>

struct LiveMediaItem {
    // Names the thumbnail file, so always one name of [A-Za-z0-9_-].
    QString id;
    // Absolute path, exactly as it was first added.
    QString path;
    bool video = false;
    std::int64_t addedAt = 0;
    std::optional<QString> folder;
    std::optional<QString> thumb;

    bool exists() const;
    // The last path segment without its extension.
    QString name() const;

    // None for an element without a path. A missing id becomes the hex of the first 8
    // bytes of SHA-256 of the path; an id that could not name a file is dropped (empty),
    // for the library to replace.
    static std::optional<LiveMediaItem> fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    static bool isSafeId(const QString& id);
    static QString idForPath(const QString& path);
};
