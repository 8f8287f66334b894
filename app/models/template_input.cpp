/*
 * Builds an input box from its template map, then saves and restores what the user changed in it.
 * Template values are read leniently and mostly fall back to a default, while the edit state is
 * read strictly and may throw. The box type steers both saving and restoring, so a box is first
 * built by fromJson and the saved state is then laid over it. The studio queries at the end look
 * only at the first media file.
 */
#include "app/models/template_input.h"

#include <limits>

using namespace jsonread;

namespace {
// The range is checked on the wide value before the cast, so 3000000000 gives def instead of a
// wrapped number.
int lenientInt32(const Json* v, int def)
{
    auto r = toIntLenient(v);
    if (!r || *r < std::numeric_limits<int>::min() || *r > std::numeric_limits<int>::max())
        return def;
    return static_cast<int>(*r);
}

// The map under key: an empty map when absent or null; any other kind fails.
const Json& mapOrEmpty(const Json& map, std::string_view key)
{
    // Static because a reference to it is returned and must stay valid after the call.
    static const Json kEmpty = Json::object();
    const Json* v = optMap(map, key);
    return v ? *v : kEmpty;
}
} // namespace

InputPosition InputPosition::fromJson(const Json& map)
{
    requireMap(map, "postions");
    InputPosition p;
    p.w = toRealLenient(find(map, "w")).value_or(0);
    p.h = toRealLenient(find(map, "h")).value_or(0);
    p.x = toRealLenient(find(map, "x")).value_or(0);
    p.y = toRealLenient(find(map, "y")).value_or(0);
    return p;
}

InputTiming InputTiming::fromJson(const Json& map)
{
    requireMap(map, "texttime");
    InputTiming t;
    t.inTimeMs = lenientInt32(find(map, "intime"), 0);
    t.stayTimeMs = lenientInt32(find(map, "staytime"), 0);
    return t;
}

// Fields without a parameter keep their defaults from the class, so a new box starts bold with
// weight 700 and has no text items or files.
TemplateInput::TemplateInput(InputType type_, QString displayName_, InputPosition position_, QString textType_,
                             QString textColor_, InputTiming timing_, double fontSize_, QString animation_)
    : type(type_)
    , displayName(std::move(displayName_))
    , position(position_)
    , textType(std::move(textType_))
    , textColor(std::move(textColor_))
    , timing(timing_)
    , fontSize(fontSize_)
    , animation(std::move(animation_))
{
}

// The match is case-sensitive: "Video" gives unknown, and such a box saves and restores nothing.
InputType TemplateInput::typeFromName(const QString& name)
{
    if (name == QLatin1String("textinput"))
        return InputType::textInput;
    if (name == QLatin1String("video"))
        return InputType::video;
    if (name == QLatin1String("audio"))
        return InputType::audio;
    if (name == QLatin1String("sticker"))
        return InputType::sticker;
    return InputType::unknown;
}

TemplateInput TemplateInput::fromJson(const Json& map)
{
    requireMap(map, "input");
    const InputPosition pos = within("postions", [&] { return InputPosition::fromJson(mapOrEmpty(map, "postions")); });
    const Json* tt = find(map, "texttype");
    const QString textType = tt ? textForm(tt) : QStringLiteral("single");
    const InputType type = typeFromName(textForm(find(map, "type")));
    QString displayName;
    // When both spellings are present, "diplayname" wins.
    if (const Json* d = find(map, "diplayname"))
        displayName = textForm(d);
    else if (const Json* d2 = find(map, "displayname"))
        displayName = textForm(d2);
    const Json* tc = find(map, "textcolor");
    const QString textColor = tc ? textForm(tc) : QStringLiteral("#ffffff");
    const InputTiming timing = within("texttime", [&] { return InputTiming::fromJson(mapOrEmpty(map, "texttime")); });
    const bool multiline = textType == QLatin1String("multiline");
    // A multiline box starts at 50 whatever its height. Any other box takes three quarters of its
    // height, held between 12 and 200: a height of 40 gives 30, 10 gives 7.5 and so 12, 400 gives
    // 300 and so 200.
    double size = 50.0;
    if (!multiline) {
        size = pos.h * 0.75;
        // Negated so that a NaN size also becomes 12; a plain "size < 12" is false for NaN and
        // would let it through.
        if (!(size >= 12.0))
            size = 12.0;
        if (size > 200.0)
            size = 200.0;
    }
    return TemplateInput(type, displayName, pos, textType, textColor, timing, size,
                         multiline ? QStringLiteral("zoomin") : QStringLiteral("slideleft"));
}

// The keys must stay the same as those restoreEditState reads. Name, position, text type and entry
// time are left out, as they come from the template map.
Json TemplateInput::saveEditState() const
{
    Json m = Json::object();
    switch (type) {
    case InputType::textInput: {
        Json items = Json::array();
        for (const auto& t : textItems)
            items.push_back(t.toJson());
        m["textItems"] = std::move(items);
        m["fontFamily"] = ss(fontFamily);
        m["textColor"] = ss(textColor);
        m["fontSize"] = fontSize;
        m["animation"] = ss(animation);
        m["isBold"] = isBold;
        m["isItalic"] = isItalic;
        m["fontWeight"] = fontWeight;
        m["textAlign"] = ss(textAlign);
        m["lineHeight"] = lineHeight;
        m["currentEditingText"] = ss(currentEditingText);
        m["animationTimeMs"] = animationTimeMs;
        m["stayTimeMs"] = timing.stayTimeMs;
        m["strokeEnabled"] = strokeEnabled;
        m["strokeColor"] = strokeColor;
        m["strokeWidth"] = strokeWidth;
        m["shadowEnabled"] = shadowEnabled;
        m["shadowColor"] = shadowColor;
        m["shadowBlur"] = shadowBlur;
        m["shadowDx"] = shadowDx;
        m["shadowDy"] = shadowDy;
        m["fontUserSet"] = fontUserSet;
        break;
    }
    // Both types keep their media in videoFiles, but only a video box stores the mute flag.
    case InputType::video:
    case InputType::sticker: {
        Json files = Json::array();
        for (const auto& f : videoFiles)
            files.push_back(f.toJson());
        m["videoFiles"] = std::move(files);
        if (type == InputType::video)
            m["audioMuted"] = audioMuted;
        break;
    }
    case InputType::audio:
    case InputType::unknown:
        break;
    }
    return m;
}

namespace {
// Builds a new vector, so when one item throws, the caller's list still has its old content.
std::vector<VideoFileItem> readVideoFiles(const Json& list)
{
    std::vector<VideoFileItem> out;
    out.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i)
        out.push_back(within(indexed("videoFiles", i), [&] { return VideoFileItem::fromJson(list[i]); }));
    return out;
}

// Unlike lenientInt32, a number outside the int range throws here; def is used only when find
// gives no value.
int truncatedInt32(const Json& map, std::string_view key, int def)
{
    const Json* v = find(map, key);
    if (!v)
        return def;
    const std::int64_t r = numberToInt64(*v, std::string(key));
    if (r < std::numeric_limits<int>::min() || r > std::numeric_limits<int>::max())
        throw JsonReadError(std::string(key), "number out of range");
    return static_cast<int>(r);
}
} // namespace

// Fallbacks differ by field. Font family, text colour, size, animation, bold and italic fall back
// to the box's present values, so what the template set survives a state without them. Weight,
// alignment, line height, stroke and shadow fall back to fixed values, which overwrites whatever
// the box had.
void TemplateInput::restoreEditState(const Json& state)
{
    requireMap(state, "inputState");
    switch (type) {
    case InputType::textInput: {
        if (const Json* list = optList(state, "textItems")) {
            // Collected aside and moved in at the end, so a bad item leaves textItems as it was.
            // An empty list clears the items, while an absent one keeps them.
            std::vector<TextDataItem> items;
            for (std::size_t i = 0; i < list->size(); ++i)
                items.push_back(within(indexed("textItems", i), [&] { return TextDataItem::fromJson((*list)[i]); }));
            textItems = std::move(items);
        }
        fontFamily = string(state, "fontFamily", fontFamily);
        textColor = string(state, "textColor", textColor);
        fontSize = real(state, "fontSize", fontSize);
        animation = string(state, "animation", animation);
        isBold = flag(state, "isBold", isBold);
        isItalic = flag(state, "isItalic", isItalic);
        // Must come after isBold is read: without a stored weight, the flag just restored decides
        // between 700 and 400.
        fontWeight = strictInt32(state, "fontWeight", isBold ? 700 : 400);
        textAlign = string(state, "textAlign", QStringLiteral("center"));
        lineHeight = real(state, "lineHeight", 1.0);
        currentEditingText = string(state, "currentEditingText");
        animationTimeMs = truncatedInt32(state, "animationTimeMs", 500);
        strokeEnabled = flag(state, "strokeEnabled", false);
        strokeColor = colour(state, "strokeColor", 0xFF000000u);
        strokeWidth = real(state, "strokeWidth", 2.0);
        shadowEnabled = flag(state, "shadowEnabled", false);
        shadowColor = colour(state, "shadowColor", 0x80000000u);
        shadowBlur = real(state, "shadowBlur", 4.0);
        shadowDx = real(state, "shadowDx", 2.0);
        shadowDy = real(state, "shadowDy", 2.0);
        fontUserSet = flag(state, "fontUserSet", false);
        // Without a stored value, the stay time from the template remains in force.
        if (find(state, "stayTimeMs"))
            timing.stayTimeMs = truncatedInt32(state, "stayTimeMs", timing.stayTimeMs);
        break;
    }
    case InputType::video:
        // An absent list keeps the present files, but an absent mute flag turns muting off.
        if (const Json* list = optList(state, "videoFiles"))
            videoFiles = readVideoFiles(*list);
        audioMuted = flag(state, "audioMuted", false);
        break;
    case InputType::sticker:
        if (const Json* list = optList(state, "videoFiles"))
            videoFiles = readVideoFiles(*list);
        break;
    case InputType::audio:
    case InputType::unknown:
        break;
    }
}

// The pointer leads into the first element of videoFiles, so it must not be kept across a change
// to that vector, such as the one restoreEditState makes.
const StudioData* TemplateInput::studio() const
{
    if (videoFiles.empty() || !videoFiles.front().studioData)
        return nullptr;
    return &*videoFiles.front().studioData;
}

// Studio data with an empty fgPath does not count as a studio.
bool TemplateInput::hasStudio() const
{
    const StudioData* s = studio();
    return s && !s->fgPath.isEmpty();
}

// hasStudio() must be tested first, since it ensures that studio() is not null. With a foreground
// set and trimOnly on, hasStudio() is true and this is false.
bool TemplateInput::hasStudioComposite() const
{
    return hasStudio() && !studio()->trimOnly;
}
