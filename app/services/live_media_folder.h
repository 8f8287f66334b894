#pragma once
// A folder of the live media library (not a disk folder); `src` is the disk folder it
// was imported from.

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include <optional>

struct LiveMediaFolder {
    QString id;
    QString name;
    std::optional<QString> src;

    // None for an element without an id.
    static std::optional<LiveMediaFolder> fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
};
