#pragma once
// One live template package as lists and the store's index see it.

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QString>

#include <optional>

struct MbvtItem {
    QString path;
    QString name;
    qint64 createdMs = 0;
    int canvasW = 0;
    int canvasH = 0;
    double durationSec = 0;
    std::optional<QString> sceneId;
    // Set only when a list asked for thumbnails; never part of the index entry.
    std::optional<QByteArray> thumb;
    // Copied in by an import: its manifest may name any file of the user.
    bool imported = false;

    // The index entry; "sceneId" only when set, "imported" only when true.
    nlohmann::ordered_json toJson() const;
    // Nothing unless "path" is a non-empty string; other fields fall back to
    // empty or 0.
    static std::optional<MbvtItem> fromJson(const nlohmann::ordered_json& json);
    // The folder part of `path` (cut at its last "/"), or the whole path without
    // one.
    QString folder() const;
};
