#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include <optional>
#include <string>
#include <vector>

struct ProjectTypeConfig;

// Turns server template records into the template source maps that project steps keep,
// and remembers the most recently used subcategory.
//
// The conversion never throws: every value of the record is type-checked, and a value of
// the wrong shape (an input list that is not a list, a box that is not a map, a
// "wipeinfo" or "canvas" that is not a map, a body that is not a JSON map) is skipped
// with one warning naming the template id and the key path.
class TemplateConverter {
public:
    using Json = nlohmann::ordered_json;

    // The source map of a server record, with nothing remembered: id, name, base_url,
    // json (the body built from "template_json", a map or JSON text), cat, and the
    // subcategory and category fields as they came. Each skipped value adds one line to
    // `warnings` when given.
    static Json convert(const Json& record, std::vector<std::string>* warnings = nullptr);
    // convert(), with the warnings logged, then the record's subcategory remembered as
    // the most recent one when it has an id and a name.
    static Json serverToSource(const Json& record);
    // The source map of a blank project of the size: one required video box over the
    // whole canvas, no graphics.
    static Json blankSource(const ProjectTypeConfig& type);

    // Writes {"id", "name"} to the recent-subcategory file when the id is an integer, or
    // text of one, other than 0. Failures are swallowed.
    static void saveRecentSubcategory(const Json& id, const QString& name);
    static void saveRecentSubcategory(const QString& id, const QString& name);
    // The stored map when it has an id and a non-empty name; none otherwise.
    static std::optional<Json> loadRecentSubcategory();
    // "<files>/tarnwick_recent_subcat.json".
    static QString recentSubcategoryFile();

    // A value's text form in source maps: texts as they are, whole numbers without a
    // fraction (1280.0 gives "1280"), other reals in their shortest form, flags as
    // "true"/"false", lists and maps as compact JSON.
    static std::string textOf(const Json& value);
};
