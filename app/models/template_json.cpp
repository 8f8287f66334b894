/*
 * Turns the body map of a template into typed fields and hands each entry of the input list to
 * TemplateInput. The input list and the nested canvas size are read strictly and throw on a wrong
 * kind, while the plain text fields are taken in their text form. The per-type getters filter the
 * finished list on each call.
 */
#include "app/models/template_json.h"

#include <limits>

using namespace jsonread;

namespace {
// An empty value stays empty and one outside the int range becomes empty, so each caller picks its
// own fallback.
std::optional<int> fitsInt(std::optional<std::int64_t> v)
{
    if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*v);
}

// "width" (its text form parsed as an integer), else canvas.<key>, else def.
int canvasSize(const Json& map, const char* key, int def)
{
    if (const Json* v = find(map, key)) {
        // An unusable value here is no error but leads on to the canvas map: "width" of "abc" with
        // a canvas.width of 1920 gives 1920.
        if (auto r = fitsInt(parseInt(textForm(v))))
            return *r;
    }
    if (const Json* canvas = find(map, "canvas"); canvas && canvas->is_object()) {
        if (const Json* v = find(*canvas, key)) {
            const std::string path = std::string("canvas.") + key;
            // Reached only when the top-level key gave no usable number; from here on a bad value
            // throws instead of giving def.
            const std::int64_t n = numberToInt64(*v, path);
            if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
                throw JsonReadError(path, "number out of range");
            return static_cast<int>(n);
        }
    }
    return def;
}

// Returns copies in list order, so editing them does not change the template's own inputs.
std::vector<TemplateInput> ofType(const std::vector<TemplateInput>& all, InputType t)
{
    std::vector<TemplateInput> out;
    for (const auto& i : all)
        if (i.type == t)
            out.push_back(i);
    return out;
}
} // namespace

WipeInfo WipeInfo::fromJson(const Json& map)
{
    requireMap(map, "wipeinfo");
    WipeInfo w;
    w.videoTimeSec = fitsInt(toIntLenient(find(map, "videotime"))).value_or(0);
    return w;
}

TemplateJson TemplateJson::fromJson(const Json& map)
{
    requireMap(map, "json");
    TemplateJson t;
    // Follows the key really used, so that errors name the right list. "inputs" is looked up only
    // when "input" is not found; an empty "input" list still wins.
    const char* listKey = "input";
    const Json* list = find(map, "input");
    if (!list) {
        listKey = "inputs";
        list = find(map, "inputs");
    }
    if (list) {
        if (!list->is_array())
            throw JsonReadError(listKey, std::string("expected a list, got ") + kindName(*list));
        for (std::size_t i = 0; i < list->size(); ++i)
            t.inputs.push_back(within(indexed(listKey, i), [&] { return TemplateInput::fromJson((*list)[i]); }));
    }
    t.width = canvasSize(map, "width", 1280);
    t.height = canvasSize(map, "height", 720);
    t.name = textForm(find(map, "name"));
    t.img = textForm(find(map, "img"));
    t.path = textForm(find(map, "path"));
    t.gfxMp4 = textForm(find(map, "gfx_mp4"));
    t.isVideo = textForm(find(map, "isvideo")) == QLatin1String("true");
    if (const Json* c = find(map, "gfx_chroma"); c && c->is_object())
        t.gfxChroma = *c;
    if (const Json* w = optMap(map, "wipeinfo"))
        t.wipeInfo = within("wipeinfo", [&] { return WipeInfo::fromJson(*w); });
    return t;
}

std::vector<TemplateInput> TemplateJson::textInputs() const { return ofType(inputs, InputType::textInput); }
std::vector<TemplateInput> TemplateJson::videoInputs() const { return ofType(inputs, InputType::video); }
std::vector<TemplateInput> TemplateJson::stickerInputs() const { return ofType(inputs, InputType::sticker); }
