#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include <optional>

struct ProjectTypeConfig;

// Turns server template records into the template source maps that project steps keep,
// and remembers the most recently used subcategory.
class TemplateConverter {
public:
    // The source map of a server record: id, name, base_url, json (the body built from
    // "template_json", a map or JSON text), cat and the subcategory and category fields.
    // Records the record's subcategory as the most recent one (failures ignored).
    static nlohmann::ordered_json serverToSource(const nlohmann::ordered_json& record);
    // The source map of a blank project of the size: one required video box over the
    // whole canvas, no graphics.
    static nlohmann::ordered_json blankSource(const ProjectTypeConfig& type);

    // Writes {id, name} to "<files>/tarnwick_recent_subcat.json" when the id reads as a
    // decimal integer other than 0. Failures are ignored.
    static void saveRecentSubcategory(const QString& id, const QString& name);
    // The stored map when it has an id and a non-empty name; none otherwise.
    static std::optional<nlohmann::ordered_json> loadRecentSubcategory();
    static QString recentSubcategoryFile();
};
