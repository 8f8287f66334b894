#pragma once
// One reel of the saved reels library, as read from its folder's meta.json.

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include <cstdint>

struct SavedReelEntry {
    QString id;
    QString name;
    QString videoPath;
    QString projectPath;
    QString thumbnailPath; // "" when the reel has no thumbnail
    double durationSec = 0.0;
    std::int64_t imageCount = 0;
    std::int64_t createdAt = 0; // Unix seconds
    std::int64_t updatedAt = 0;

    // The meta.json object: id, name, durationSec, imageCount, createdAt, updatedAt.
    nlohmann::ordered_json toJson() const;
    // Missing, null or wrongly typed values take their defaults ("" id, "Reel", 0).
    static SavedReelEntry fromMeta(const nlohmann::ordered_json& meta, const QString& projectPath,
                                   const QString& thumbnailPath, const QString& videoPath);
};
