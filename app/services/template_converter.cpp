/*
 * Converts a server record into the nested source map: "template_json" is read into a body, and
 * convertBody builds the inner "json" map from it, with the record's own picture and graphics
 * paths taking precedence over the body's. The small lookup helpers return a fallback for a
 * missing key, and where a map or list of the wrong kind is met, the problem goes to the Skips
 * object that lives for that one conversion. serverToSource wraps this with logging and stores the
 * recent subcategory, which loadRecentSubcategory reads back from the same file. blankSource
 * builds a similar map without any record.
 */
#include "app/services/template_converter.h"

#include <nlohmann/json.hpp>

#include <QDebug>

#include <cmath>

#include "app/config/env.h"
#include "app/models/json_read.h"
#include "app/models/project_type_config.h"
#include "app/utils/app_dirs.h"
#include "app/utils/atomic_json_file.h"

using Json = TemplateConverter::Json;

namespace {

// In milliseconds. loopSeconds starts its search from this value, so a template with no usable
// timing lasts 10 seconds.
constexpr std::int64_t kMinLoopMs = 10000;

// Collects the warnings of one conversion, each naming the template and the key path.
class Skips {
public:
    // The id is looked up without the map check that present() makes, so the record has to be a
    // map; convert() passes an empty one in place of anything else.
    Skips(const Json& record, std::vector<std::string>* out) : out_(out)
    {
        const Json* id = jsonread::find(record, "id");
        templateId_ = id ? TemplateConverter::textOf(*id) : std::string("(no id)");
    }
    void add(const std::string& path, const std::string& problem)
    {
        // A null list means the caller wants no warnings; values are skipped just the same.
        if (out_)
            out_->push_back("template " + templateId_ + ": " + path + ": " + problem);
    }

private:
    // Not owned; it has to outlive the conversion.
    std::vector<std::string>* out_;
    std::string templateId_;
};

// Anything but a map counts as having no keys, so callers can look into a value before knowing its
// kind.
const Json* present(const Json& map, const char* key)
{
    return map.is_object() ? jsonread::find(map, key) : nullptr;
}

// The value keeps whatever kind it came with; use textOr where the source map needs text.
Json valueOr(const Json& map, const char* key, Json fallback)
{
    const Json* v = present(map, key);
    return v ? *v : fallback;
}

// The first of the keys present in `first`, else in `second`.
// A graphics path that is not a still picture (.png / .webp, before any "?").
bool converterNamesGfxVideo(const Json& path)
{
    if (!path.is_string() || path.get<std::string>().empty())
        return false;
    // Lower case first, so that ".PNG" is recognised, and the query is cut before the ending is
    // tested: "a/Pic.PNG?v=2" becomes "a/pic.png" and is no video, while "a/clip.webm?v=2" is one.
    // A path with no ending at all also counts as a video.
    QString p = QString::fromStdString(path.get<std::string>()).toLower();
    p.truncate(p.indexOf(QLatin1Char('?')) < 0 ? p.size() : p.indexOf(QLatin1Char('?')));
    return !p.endsWith(QLatin1String(".png")) && !p.endsWith(QLatin1String(".webp"));
}

// Presence decides, not content: an empty text under the first key still wins over a filled one
// under the second.
Json firstOf(const Json& first, const char* firstKey, const Json& second, const char* secondKey, Json fallback)
{
    if (const Json* v = present(first, firstKey))
        return *v;
    if (const Json* v = present(second, secondKey))
        return *v;
    return fallback;
}

std::string textOr(const Json& map, const char* key, const std::string& fallback)
{
    const Json* v = present(map, key);
    return v ? TemplateConverter::textOf(*v) : fallback;
}

// A map under `key`, or an empty map (a value of another kind is skipped and reported).
Json mapOrEmpty(const Json& map, const char* key, const std::string& path, Skips& skips)
{
    const Json* v = present(map, key);
    if (!v)
        return Json::object();
    if (!v->is_object()) {
        skips.add(path, std::string("expected a map, got ") + jsonread::kindName(*v) + "; counted as missing");
        return Json::object();
    }
    return *v;
}

Json parseBody(const Json& record, Skips& skips)
{
    const Json* raw = present(record, "template_json");
    if (!raw)
        return Json::object();
    // A map is taken as it is. Other kinds go through their text form and the parser, so a list
    // ends in the "expected a map" warning below.
    if (raw->is_object())
        return *raw;
    const std::string text = TemplateConverter::textOf(*raw);
    // A null or empty body is treated as missing and gives no warning.
    if (text.empty())
        return Json::object();
    try {
        Json parsed = jsonread::parseDocument(text);
        if (parsed.is_object())
            return parsed;
        skips.add("template_json", std::string("expected a map, got ") + jsonread::kindName(parsed) + "; body left empty");
    } catch (const std::exception&) {
        skips.add("template_json", "not JSON; body left empty");
    }
    return Json::object();
}

// The body's input list ("inputs", else "input"), keeping only the boxes that are maps.
Json inputsOf(const Json& body, Skips& skips)
{
    // "inputs" wins as soon as it is present, even with a value of the wrong kind; "input" is then
    // not tried.
    const char* key = present(body, "inputs") ? "inputs" : "input";
    const Json* list = present(body, key);
    if (!list)
        return Json::array();
    const std::string path = std::string("template_json.") + key;
    if (!list->is_array()) {
        skips.add(path, std::string("expected a list, got ") + jsonread::kindName(*list) + "; counted as empty");
        return Json::array();
    }
    Json kept = Json::array();
    // The warning carries the box's index in the server's list, not in the kept one. With box 1 of
    // three being a text, the warning names index 1 and the old box 2 moves to index 1 of the
    // result.
    for (std::size_t i = 0; i < list->size(); ++i) {
        const Json& box = (*list)[i];
        if (box.is_object())
            kept.push_back(box);
        else
            skips.add(jsonread::indexed(path, i), std::string("expected a map, got ") + jsonread::kindName(box) + "; box left out");
    }
    return kept;
}

// Whole seconds of the longest box timing (in-time plus stay time), at least 10. Only
// integer timings count.
std::int64_t loopSeconds(const Json& inputs)
{
    auto ms = [](const Json& timing, const char* key) -> double {
        const Json* v = present(timing, key);
        // A timing of another kind, such as "5000" as text or 5000.0, adds 0 instead of being
        // converted.
        return v && v->is_number_integer() ? v->get<double>() : 0.0;
    };
    double longest = kMinLoopMs;
    for (const Json& box : inputs) {
        const Json* timing = present(box, "texttime");
        if (!timing || !timing->is_object())
            continue;
        // Each box counts as the sum of its two times, and the longest box decides; boxes are not
        // added together.
        longest = std::max(longest, ms(*timing, "intime") + ms(*timing, "staytime"));
    }
    // Rounded up so that the longest box is not cut short: 4000 + 8500 ms gives 12.5 s and so 13.
    return static_cast<std::int64_t>(std::ceil(longest / 1000.0));
}

Json wipeInfoOf(const Json& body, const Json& inputs, Skips& skips)
{
    const Json wipe = mapOrEmpty(body, "wipeinfo", "template_json.wipeinfo", skips);
    Json out = Json::object();
    // "timing" is read only when "wipetime" is missing.
    out["wipetime"] = firstOf(wipe, "wipetime", wipe, "timing", 0);
    // A stored "videotime" is kept unchanged, without the 10 second minimum; the length worked out
    // from the boxes is only the fallback.
    out["videotime"] = valueOr(wipe, "videotime", loopSeconds(inputs));
    return out;
}

Json convertBody(const Json& record, const Json& body, Skips& skips)
{
    const Json canvas = mapOrEmpty(body, "canvas", "template_json.canvas", skips);
    // The canvas comes first, then the body's own key, then the default. The result is text
    // whatever the source kind, so 1920 and 1920.0 both give "1920".
    const std::string width = textOr(canvas, "width", textOr(body, "width", "1280"));
    const std::string height = textOr(canvas, "height", textOr(body, "height", "720"));
    Json inputs = inputsOf(body, skips);
    const Json* hasAudio = present(body, "hasAudio");
    const Json* audio = present(body, "audio");
    // Either flag is enough, but each only in its own form: the boolean true for "hasAudio", the
    // text "yes" for "audio". The text "true" counts as no audio.
    const bool withAudio = (hasAudio && hasAudio->is_boolean() && hasAudio->get<bool>())
        || (audio && audio->is_string() && audio->get<std::string>() == "yes");

    Json json = Json::object();
    json["size"] = textOr(body, "size", width);
    // The body's name is turned into text, while the record's name is passed on in the kind it
    // came.
    json["name"] = present(body, "name") ? Json(textOr(body, "name", "")) : valueOr(record, "name", "");
    json["isvideo"] = textOr(body, "isvideo", "true");
    json["dis"] = textOr(body, "description", "");
    // Has to be worked out before `inputs` is moved away on the next line, since the fallback
    // length is measured from the boxes.
    Json wipe = wipeInfoOf(body, inputs, skips);
    json["input"] = std::move(inputs);
    // From here on the record's field goes before the body's, so a path kept on the record
    // replaces the one inside the saved body.
    json["img"] = firstOf(record, "image_path", body, "img", "");
    json["path"] = firstOf(record, "gfx_path", body, "path", "");
    json["path_v2"] = firstOf(record, "gfx_path_v2", body, "path_v2", "");
    json["path_v3"] = firstOf(record, "gfx_path_v3", body, "path_v3", "");
    json["gfx_mp4"] = firstOf(record, "gfx_mp4", body, "gfx_mp4", "");
    // A graphics video saved by the template editor comes back as the record's gfx_path
    // only; the news side plays a graphics video from gfx_mp4 alone.
    if (json["gfx_mp4"] == Json("") && converterNamesGfxVideo(json["path"]))
        json["gfx_mp4"] = json["path"];
    json["gfx_chroma"] = firstOf(record, "gfx_chroma", body, "gfx_chroma", nullptr);
    json["audio"] = withAudio ? "yes" : "no";
    json["width"] = width;
    json["height"] = height;
    json["wipeinfo"] = std::move(wipe);
    return json;
}

std::string baseUrlWithSlash()
{
    return Env::baseUrl().toStdString() + "/";
}

} // namespace

std::string TemplateConverter::textOf(const Json& value)
{
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_null())
        return {};
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // Below 9.0e15 a double holds whole numbers exactly (2^53 is about 9.007e15) and the cast
        // fits, so 1280.0 becomes "1280". Larger values and fractions such as 12.5 go to dump().
        if (std::isfinite(d) && std::floor(d) == d && std::fabs(d) < 9.0e15)
            return std::to_string(static_cast<std::int64_t>(d));
    }
    return value.dump();
}

Json TemplateConverter::convert(const Json& record, std::vector<std::string>* warnings)
{
    static const Json kEmpty = Json::object();
    // Both branches are lvalues, so `rec` refers to the record itself or to the static empty map,
    // with no copy.
    const Json& rec = record.is_object() ? record : kEmpty;
    Skips skips(rec, warnings);
    const Json body = parseBody(rec, skips);

    Json source = Json::object();
    source["id"] = textOr(rec, "id", "");
    source["name"] = textOr(rec, "name", "");
    source["base_url"] = baseUrlWithSlash();
    source["json"] = convertBody(rec, body, skips);
    source["cat"] = textOr(rec, "category_name", "");
    // The ids keep their kind, with null for a missing one; serverToSource tests for that null.
    source["subcategory_id"] = valueOr(rec, "subcategory_id", nullptr);
    source["subcategory_name"] = textOr(rec, "subcategory_name", "");
    source["category_name"] = textOr(rec, "category_name", "");
    source["category_id"] = valueOr(rec, "category_id", nullptr);
    return source;
}

Json TemplateConverter::serverToSource(const Json& record)
{
    std::vector<std::string> warnings;
    Json source = convert(record, &warnings);
    for (const std::string& line : warnings)
        qWarning().noquote() << "TemplateConverter:" << QString::fromStdString(line);
    // get<std::string>() cannot throw here, because convert() always stores this field as text.
    const QString subName = QString::fromStdString(source["subcategory_name"].get<std::string>());
    if (!source["subcategory_id"].is_null() && !subName.isEmpty())
        saveRecentSubcategory(source["subcategory_id"], subName);
    return source;
}

Json TemplateConverter::blankSource(const ProjectTypeConfig& type)
{
    const std::string w = std::to_string(type.width);
    const std::string h = std::to_string(type.height);
    Json pos = Json::object();
    // The box is measured in numbers, while "size", "width" and "height" below hold the same
    // values as text.
    pos["w"] = double(type.width);
    pos["h"] = double(type.height);
    pos["x"] = 0.0;
    pos["y"] = 0.0;
    Json box = Json::object();
    box["type"] = "video";
    box["diplayname"] = "Video";
    box["require"] = "true";
    box["postions"] = std::move(pos);
    box["texttype"] = "single";
    box["backcolor"] = "";
    box["textcolor"] = "";
    box["textbackground"] = "";
    box["texttime"] = Json{{"intime", 0}, {"staytime", 0}};

    Json json = Json::object();
    json["size"] = w;
    json["name"] = "Blank";
    json["isvideo"] = "false";
    json["dis"] = "";
    json["input"] = Json::array({std::move(box)});
    json["img"] = "";
    json["path"] = "";
    json["audio"] = "no";
    json["width"] = w;
    json["height"] = h;
    // 10 is also what loopSeconds gives for a box whose times are both 0.
    json["wipeinfo"] = Json{{"wipetime", 0}, {"videotime", 10}};

    Json source = Json::object();
    source["id"] = "";
    source["name"] = "Blank Project";
    source["base_url"] = baseUrlWithSlash();
    source["json"] = std::move(json);
    source["cat"] = "";
    return source;
}

QString TemplateConverter::recentSubcategoryFile()
{
    return AppDirs::files() + QStringLiteral("/tarnwick_recent_subcat.json");
}

void TemplateConverter::saveRecentSubcategory(const Json& id, const QString& name)
{
    // 0 stands for an unusable id. 12, 12.0 and "12" all end as 12, while "abc" stays 0 and
    // nothing is written.
    std::int64_t n = 0;
    if (id.is_number_integer())
        n = id.get<std::int64_t>();
    else
        n = jsonread::parseInt(QString::fromStdString(textOf(id))).value_or(0);
    if (n == 0)
        return;
    // A failed write must not break serverToSource, whose source map is already complete at this
    // point.
    try {
        Json doc = Json::object();
        doc["id"] = n;
        doc["name"] = name.toStdString();
        AtomicJsonFile::writeSync(recentSubcategoryFile(), doc);
    } catch (const std::exception&) {
    }
}

void TemplateConverter::saveRecentSubcategory(const QString& id, const QString& name)
{
    // Wrapping the id in Json selects the other overload; passing the QString on would call this
    // function again.
    saveRecentSubcategory(Json(id.toStdString()), name);
}

std::optional<Json> TemplateConverter::loadRecentSubcategory()
{
    try {
        const Json doc = AtomicJsonFile::readSync(recentSubcategoryFile(), AtomicJsonFile::Shape::Object);
        // The name is checked on reading because saving does not check it; a file with an empty
        // name counts as nothing stored.
        if (doc.is_object() && jsonread::find(doc, "id") && !jsonread::textForm(jsonread::find(doc, "name")).isEmpty())
            return doc;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}
