/*
 * Carries one bulletin story between JSON and a NewsStory with fixed picture and byte slots.
 * Reading gathers loose values into a Fields, and the constructor then cuts or pads the visuals,
 * the bytes and their names to three positions and supplies an id. Writing goes the other way and
 * leaves out members that hold nothing, so reading has to treat an absent member as empty.
 * Position matters throughout: an unset slot is kept as a gap, in memory and in JSON, so a picture
 * stays beside its name.
 */
#include "app/models/live/news_story.h"

#include "app/models/live/live_ids.h"
#include "app/utils/app_logger.h"

namespace {

bool storyBlank(const QString& s)
{
    return s.trimmed().isEmpty();
}

QString storyText(const Json& map, const char* key)
{
    return jsonread::textForm(jsonread::find(map, key));
}

// An absent key gives an unset slot, while a present value that is not text throws with its place,
// such as "story.voiceOver". Blank text is not filtered here, unlike in _three.
NewsStory::Slot storyPath(const Json& map, const char* key)
{
    const Json* v = jsonread::find(map, key);
    if (!v)
        return std::nullopt;
    if (!v->is_string())
        throw JsonReadError(std::string("story.") + key, std::string("text expected, found ") + jsonread::kindName(*v));
    return jsonread::qs(v->get<std::string>());
}

// A list the story holds; another type reads as an empty list.
const Json* storyList(const Json& map, const char* key)
{
    const Json* v = jsonread::find(map, key);
    if (v && !v->is_array()) {
        AppLogger::warn(QStringLiteral("Bulletins"), QStringLiteral("story %1 is not a list; read as empty").arg(QLatin1String(key)));
        return nullptr;
    }
    // A null pointer, whether for an absent key or a wrong type, makes both callers return an
    // empty list.
    return v;
}

QStringList storyTexts(const Json& map, const char* key)
{
    QStringList out;
    if (const Json* list = storyList(map, key))
        for (const Json& e : *list)
            out << jsonread::textForm(&e);
    return out;
}

QList<NewsStory::Slot> storySlots(const Json& map, const char* key)
{
    QList<NewsStory::Slot> out;
    // A JSON null becomes an unset slot instead of being skipped, so the entries after it keep
    // their positions.
    if (const Json* list = storyList(map, key))
        for (const Json& e : *list)
            out << (e.is_null() ? NewsStory::Slot() : NewsStory::Slot(jsonread::textForm(&e)));
    return out;
}

bool storyAnySlot(const NewsStory::Slots& cells)
{
    for (const NewsStory::Slot& s : cells)
        if (s)
            return true;
    return false;
}

// Writes all three positions with null for an unset one, the form storySlots reads back: only the
// second slot set gives [null, "b.png", null].
Json storySlotsJson(const NewsStory::Slots& cells)
{
    Json list = Json::array();
    for (const NewsStory::Slot& s : cells)
        list.push_back(s ? Json(s->toStdString()) : Json(nullptr));
    return list;
}

Json storyNamesJson(const NewsStory::Names& names)
{
    Json list = Json::array();
    for (const QString& n : names)
        list.push_back(n.toStdString());
    return list;
}

} // namespace

NewsStory::NewsStory()
    : NewsStory(Fields{})
{
}

// An empty id is replaced by "st_" and the next live id. The four slot and name lists pass through
// _three and _threeText, so a Fields may bring them in any length.
NewsStory::NewsStory(Fields f)
    : id(f.id.isEmpty() ? QStringLiteral("st_") + LiveIds::next() : std::move(f.id))
    , slugs(std::move(f.slugs))
    , location(std::move(f.location))
    , reporterName(std::move(f.reporterName))
    , reporterPhoto(std::move(f.reporterPhoto))
    , gallery(std::move(f.gallery))
    , visuals(_three(f.visuals))
    , visualNames(_threeText(f.visualNames))
    , bytes(_three(f.bytes))
    , byteNames(_threeText(f.byteNames))
    , script(std::move(f.script))
    , comment(std::move(f.comment))
    , voiceOver(std::move(f.voiceOver))
{
}

QString NewsStory::flatten(const QString& text)
{
    // simplified() also folds the no-break and wide spaces that pasted web text brings.
    return text.simplified();
}

// Flattens at the time of the call and leaves slugs as typed. Blank entries drop out, so an index
// into the result need not match one in slugs: {" ", "Rain\nin town"} gives {"Rain in town"}.
QStringList NewsStory::slugLines() const
{
    QStringList out;
    for (const QString& s : slugs) {
        const QString line = flatten(s);
        if (!line.isEmpty())
            out << line;
    }
    return out;
}

QString NewsStory::slug() const
{
    const QStringList lines = slugLines();
    return lines.isEmpty() ? QString() : lines.first();
}

// The slug list itself must be empty here; its entries are not tested for blankness. The id and
// the slot names do not count as content.
bool NewsStory::isEmpty() const
{
    return slugs.isEmpty() && storyBlank(location) && storyBlank(reporterName) && !reporterPhoto && gallery.isEmpty()
           && !storyAnySlot(visuals) && !storyAnySlot(bytes) && storyBlank(script) && storyBlank(comment) && !voiceOver;
}

// Entries after the third are dropped and a blank one leaves its slot unset without moving the
// others: {"a", " ", "b", "c"} becomes {"a", unset, "b"}.
NewsStory::Slots NewsStory::_three(const QList<Slot>& entries)
{
    Slots out;
    for (int i = 0; i < 3 && i < entries.size(); ++i)
        if (entries[i] && !storyBlank(*entries[i]))
            out[i] = entries[i];
    return out;
}

NewsStory::Names NewsStory::_threeText(const QStringList& entries)
{
    Names out;
    for (int i = 0; i < 3 && i < entries.size(); ++i)
        out[i] = entries[i];
    return out;
}

// Throws for a map of the wrong type or a refused member before any story is built, so the caller
// gets either a whole story or an exception.
NewsStory NewsStory::fromJson(const Json& map)
{
    jsonread::requireMap(map, "story");
    Fields f;
    const Json* idValue = jsonread::find(map, "id");
    if (idValue && !idValue->is_string())
        throw JsonReadError("story.id", std::string("text expected, found ") + jsonread::kindName(*idValue));

    // A "slugs" list wins even when it is empty; "slug" is looked at only when "slugs" is absent
    // or not a list.
    const Json* slugList = jsonread::find(map, "slugs");
    if (slugList && slugList->is_array()) {
        for (const QString& s : storyTexts(map, "slugs"))
            if (!storyBlank(s))
                f.slugs << s;
    } else {
        // The older single-slug form.
        const QString one = storyText(map, "slug");
        if (!storyBlank(one))
            f.slugs << flatten(one);
    }
    f.location = storyText(map, "location");
    f.reporterName = storyText(map, "reporterName");
    f.reporterPhoto = storyPath(map, "reporterPhoto");
    f.gallery = storyTexts(map, "gallery");
    f.visuals = storySlots(map, "visuals");
    f.visualNames = storyTexts(map, "visualNames");
    f.bytes = storySlots(map, "bytes");
    f.byteNames = storyTexts(map, "byteNames");
    f.script = storyText(map, "script");
    f.comment = storyText(map, "comment");
    f.voiceOver = storyPath(map, "voiceOver");
    NewsStory story(std::move(f));
    // The constructor has already made a new id for the empty one in Fields; a stored id replaces
    // it exactly as stored.
    if (idValue)
        story.id = jsonread::qs(idValue->get<std::string>());
    return story;
}

Json NewsStory::toJson() const
{
    auto text = [](Json& m, const char* key, const QString& v) {
        if (!v.isEmpty())
            m[key] = v.toStdString();
    };
    // One name that is not empty makes the whole array be written, so {"", "map", ""} keeps "map"
    // at the second position when read again.
    auto names = [](Json& m, const char* key, const Names& v) {
        for (const QString& n : v)
            if (!n.isEmpty()) {
                m[key] = storyNamesJson(v);
                return;
            }
    };
    Json m = Json::object();
    m["id"] = id.toStdString();
    if (!slugs.isEmpty()) {
        Json list = Json::array();
        for (const QString& s : slugs)
            list.push_back(s.toStdString());
        m["slugs"] = std::move(list);
    }
    text(m, "location", location);
    text(m, "reporterName", reporterName);
    if (reporterPhoto)
        m["reporterPhoto"] = reporterPhoto->toStdString();
    if (!gallery.isEmpty()) {
        Json list = Json::array();
        for (const QString& g : gallery)
            list.push_back(g.toStdString());
        m["gallery"] = std::move(list);
    }
    if (storyAnySlot(visuals))
        m["visuals"] = storySlotsJson(visuals);
    names(m, "visualNames", visualNames);
    if (storyAnySlot(bytes))
        m["bytes"] = storySlotsJson(bytes);
    names(m, "byteNames", byteNames);
    text(m, "script", script);
    text(m, "comment", comment);
    if (voiceOver)
        m["voiceOver"] = voiceOver->toStdString();
    return m;
}
