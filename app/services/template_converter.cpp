#include "app/services/template_converter.h"

#include <nlohmann/json.hpp>

#include "app/config/env.h"
#include "app/models/json_read.h"
#include "app/models/project_type_config.h"
#include "app/services/app_dirs.h"
#include "app/utils/atomic_json_file.h"

namespace {
Json bodyOf(const Json& record)
{
    const Json* raw = jsonread::find(record, "template_json");
    if (raw && raw->is_string()) {
        try {
            const Json parsed = jsonread::parseDocument(raw->get<std::string>());
            if (parsed.is_object())
                return parsed;
        } catch (const std::exception&) {
        }
        return Json::object();
    }
    return raw && raw->is_object() ? *raw : Json::object();
}

std::string text(const Json& map, const char* key, const char* fallback = "")
{
    const Json* v = jsonread::find(map, key);
    return v ? jsonread::textForm(v).toStdString() : std::string(fallback);
}
} // namespace

Json TemplateConverter::serverToSource(const Json& record)
{
    const Json body = bodyOf(record);
    Json json = body; // every key of the body stays; the fixed ones are normalised below
    json["name"] = text(body, "name");
    json["isvideo"] = text(body, "isvideo");
    json["audio"] = text(body, "audio") == "yes" ? "yes" : "no";
    json["width"] = text(body, "width", "1280");
    json["height"] = text(body, "height", "720");
    if (!json.contains("input"))
        json["input"] = Json::array();
    if (!json.contains("wipeinfo") || !json["wipeinfo"].is_object())
        json["wipeinfo"] = Json{{"wipetime", 0}, {"videotime", 0}};
    for (const char* key : {"gfx_mp4", "gfx_path"})
        if (!json.contains(key) && record.contains(key))
            json[key] = record[key];
    Json source = {{"id", text(record, "id")},
                   {"name", text(record, "name")},
                   {"base_url", Env::baseUrl().toStdString()},
                   {"json", json},
                   {"cat", text(record, "cat")}};
    for (const char* key : {"subcategory_id", "subcategory_name", "category_name", "category_id"})
        if (const Json* v = jsonread::find(record, key))
            source[key] = *v;
    const QString subName = QString::fromStdString(text(record, "subcategory_name"));
    if (jsonread::find(record, "subcategory_id") && !subName.isEmpty())
        saveRecentSubcategory(jsonread::textForm(jsonread::find(record, "subcategory_id")), subName);
    return source;
}

Json TemplateConverter::blankSource(const ProjectTypeConfig& type)
{
    const Json box = {{"type", "video"},
                      {"name", "Video"},
                      {"required", true},
                      {"x", 0},
                      {"y", 0},
                      {"width", type.width},
                      {"height", type.height}};
    const Json json = {{"name", "Blank"},
                       {"isvideo", "false"},
                       {"audio", "no"},
                       {"width", std::to_string(type.width)},
                       {"height", std::to_string(type.height)},
                       {"wipeinfo", {{"wipetime", 0}, {"videotime", 10}}},
                       {"input", Json::array({box})}};
    return Json{{"id", ""}, {"name", "Blank Project"}, {"base_url", Env::baseUrl().toStdString()}, {"cat", ""},
                {"json", json}};
}

QString TemplateConverter::recentSubcategoryFile()
{
    return AppDirs::files() + QStringLiteral("/tarnwick_recent_subcat.json");
}

void TemplateConverter::saveRecentSubcategory(const QString& id, const QString& name)
{
    const std::optional<std::int64_t> n = jsonread::parseInt(id);
    if (!n || *n == 0)
        return;
    try {
        AtomicJsonFile::writeSync(recentSubcategoryFile(), Json{{"id", *n}, {"name", name.toStdString()}});
    } catch (const std::exception&) {
    }
}

std::optional<Json> TemplateConverter::loadRecentSubcategory()
{
    try {
        const Json doc = AtomicJsonFile::readSync(recentSubcategoryFile(), AtomicJsonFile::Shape::Object);
        if (doc.is_object() && jsonread::find(doc, "id") && !jsonread::textForm(jsonread::find(doc, "name")).isEmpty())
            return doc;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}
