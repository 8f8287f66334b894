/*
 * Reads a project step from JSON, writes it back, and duplicates a step by doing both in turn. The
 * template's source map is kept as received beside the model parsed from it, and the user's edits
 * live only in the model's input boxes. They are written apart from the source as "inputStates",
 * keyed by box index, and laid over a freshly parsed model at the next read. Reading therefore has
 * to build the template before it applies the edit states.
 */
#include "app/models/step_data.h"

#include <algorithm>
#include <limits>

#include "app/utils/json_reader.h"

using namespace jsonread;

StepData::StepData(Json source, TemplateModel templ, QString id)
    : templateSource(std::move(source))
    , template_(std::move(templ))
    , templateId(std::move(id))
{
}

// Changes the model in place, so an entry that throws leaves the boxes before it already restored.
// fromJson() calls this on a local model, which is discarded in that case.
void StepData::applyInputStates(TemplateModel& templ, const Json* inputStates)
{
    if (!inputStates)
        return;
    if (!inputStates->is_object())
        throw JsonReadError("inputStates", std::string("expected a map, got ") + kindName(*inputStates));
    auto& boxes = templ.json.inputs;
    for (const auto& item : inputStates->items()) {
        // Named, not bound: older compilers cannot capture structured bindings.
        const std::string& key = item.key();
        const Json& value = item.value();
        const auto index = parseInt(qs(key));
        // The range is tested before the cast, since a negative index would turn into a huge
        // unsigned one. With three boxes, "3" and "-1" are both skipped.
        if (!index || *index < 0 || *index >= static_cast<std::int64_t>(boxes.size()))
            continue;
        within("inputStates." + key, [&] {
            // Checked only for keys that name an existing box; a wrong type under a skipped key
            // goes unnoticed.
            if (!value.is_object())
                throw JsonReadError("", std::string("expected a map, got ") + kindName(value));
            boxes[static_cast<std::size_t>(*index)].restoreEditState(value);
            return 0;
        });
    }
}

StepData StepData::fromJson(const Json& map)
{
    requireMap(map, "step");
    const Json& source = requiredMap(map, "templateSource");
    TemplateModel templ = within("templateSource", [&] { return TemplateModel::fromJson(source); });
    applyInputStates(templ, find(map, "inputStates"));
    // The id is copied before the model is moved into the step; a "templateId" in the map takes
    // precedence over the template's own id.
    QString id = templ.id;
    if (auto t = optString(map, "templateId"))
        id = *t;
    StepData s(source, std::move(templ), id);
    s.bgMusicPath = optString(map, "bgMusicPath");
    s.bgMusicVolume = real(map, "bgMusicVolume", 0.3);
    if (const Json* b = optMap(map, "bgSplitData"))
        s.bgSplitData = within("bgSplitData", [&] { return AudioSplitData::fromJson(*b); });
    s.voiceOverPath = optString(map, "voiceOverPath");
    s.voiceOverVolume = real(map, "voiceOverVolume", 1.0);
    if (const Json* v = optMap(map, "voSplitData"))
        s.voSplitData = within("voSplitData", [&] { return AudioSplitData::fromJson(*v); });
    s.logoVisible = flag(map, "logoVisible", true);
    s.scrollVisible = flag(map, "scrollVisible", true);
    s.exclusiveVisible = flag(map, "exclusiveVisible", true);
    s.timestampVisible = flag(map, "timestampVisible", true);
    s.lbandVisible = flag(map, "lbandVisible", true);
    if (const Json* ids = optList(map, "hiddenLbandIds")) {
        for (const auto& e : *ids)
            s.hiddenLbandIds.append(textForm(&e));
    }
    // "stickerTexts" is consulted only when "stickers" is not found, and toJson() writes
    // "stickers" alone. The key in use is remembered so that errors name the right list.
    const char* stickerKey = "stickers";
    const Json* list = find(map, "stickers");
    if (!list) {
        stickerKey = "stickerTexts";
        list = find(map, "stickerTexts");
    }
    if (list) {
        if (!list->is_array())
            throw JsonReadError(stickerKey, std::string("expected a list, got ") + kindName(*list));
        for (std::size_t i = 0; i < list->size(); ++i)
            s.stickers.push_back(within(indexed(stickerKey, i), [&] { return StickerItem::fromJson((*list)[i]); }));
    }
    return s;
}

Json StepData::toJson() const
{
    Json m = Json::object();
    m["templateSource"] = templateSource;
    m["templateId"] = ss(templateId);
    Json states = Json::object();
    const auto& boxes = inputs();
    // Boxes without an edit state are left out but keep their index: edits in boxes 0 and 2 give
    // the keys "0" and "2".
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        Json st = boxes[i].saveEditState();
        if (!st.empty())
            states[std::to_string(i)] = std::move(st);
    }
    m["inputStates"] = std::move(states);
    // A volume is stored only with its path, so without music it returns to 0.3 at the next read,
    // and without a voice-over to 1.0.
    if (bgMusicPath) {
        m["bgMusicPath"] = ss(*bgMusicPath);
        m["bgMusicVolume"] = bgMusicVolume;
    }
    if (bgSplitData)
        m["bgSplitData"] = bgSplitData->toJson();
    if (voiceOverPath) {
        m["voiceOverPath"] = ss(*voiceOverPath);
        m["voiceOverVolume"] = voiceOverVolume;
    }
    if (voSplitData)
        m["voSplitData"] = voSplitData->toJson();
    m["logoVisible"] = logoVisible;
    m["scrollVisible"] = scrollVisible;
    m["exclusiveVisible"] = exclusiveVisible;
    m["timestampVisible"] = timestampVisible;
    m["lbandVisible"] = lbandVisible;
    if (!hiddenLbandIds.isEmpty()) {
        Json ids = Json::array();
        for (const auto& id : hiddenLbandIds)
            ids.push_back(ss(id));
        m["hiddenLbandIds"] = std::move(ids);
    }
    if (!stickers.empty()) {
        Json list = Json::array();
        for (const auto& s : stickers)
            list.push_back(s.toJson());
        m["stickers"] = std::move(list);
    }
    return m;
}

// The text form rebuilds the template from its source, so the copy shares no boxes with this step.
// Whatever the text form does not carry has to be patched in afterwards from the original.
StepData StepData::duplicate() const
{
    // Through the text form, as a step read from a file would be.
    StepData copy = fromJson(readJson(toJson().dump(), std::numeric_limits<std::size_t>::max()).value_or(Json()));
    auto& dst = copy.inputs();
    const auto& src = inputs();
    // Both loops stop at the shorter list, so they stay in range even if the reread step has fewer
    // boxes or items.
    const std::size_t boxes = std::min(dst.size(), src.size());
    for (std::size_t i = 0; i < boxes; ++i) {
        const std::size_t items = std::min(dst[i].videoFiles.size(), src[i].videoFiles.size());
        for (std::size_t j = 0; j < items; ++j) {
            VideoFileItem& item = dst[i].videoFiles[j];
            item.id = VideoFileItem::generateNewId();
            // The copy drops the path to the original's thumbnail and relies on the in-memory
            // picture taken over in the next step.
            item.thumbnailPath.reset();
            item.thumbnail = src[i].videoFiles[j].thumbnail;
        }
        dst[i].thumbOverride = src[i].thumbOverride;
    }
    return copy;
}
