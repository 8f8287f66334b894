/*
 * Converts one template input between its JSON map and an editor element. Reading is lenient about
 * how numbers are written and fills gaps with defaults, but a position that is present and not a
 * map raises an error. Writing is narrower than reading: id, order, rotation and visibility are
 * not stored, and font, stroke, shadow and animation keys are written for text elements only, so
 * other elements get defaults for those when read again.
 */
#include "app/models/editor_element.h"

#include <limits>

using namespace jsonread;

namespace {

// Numbers are read directly and other values through their text form, so a number stored as text
// can be used; what cannot be parsed gives the default.
double toDouble(const Json* v, double def)
{
    if (!v)
        return def;
    if (v->is_number())
        return toRealLenient(v).value_or(def);
    return parseReal(textForm(v)).value_or(def);
}

int toInt(const Json* v, int def)
{
    if (!v)
        return def;
    std::optional<std::int64_t> r = v->is_number() ? toIntLenient(v) : parseInt(textForm(v));
    // A value outside the range of int gives the default instead of being cut down: 3000000000
    // does not fit.
    if (!r || *r < std::numeric_limits<int>::min() || *r > std::numeric_limits<int>::max())
        return def;
    return static_cast<int>(*r);
}

QString text(const Json& map, const char* key, const QString& def)
{
    const Json* v = find(map, key);
    return v ? textForm(v) : def;
}

// Only a JSON boolean true counts; the text "true" does not.
bool isTrue(const Json& map, const char* key)
{
    const Json* v = find(map, key);
    return v && v->is_boolean() && v->get<bool>();
}

} // namespace

// The index is the element's place in the template and supplies its id, its order and, when no
// name is stored, its label.
EditorElement EditorElement::fromTemplateInput(const Json& map, int index)
{
    requireMap(map, "input");
    // Static, so the pointers set to it below stay valid, and lookups in an absent map simply find
    // nothing.
    static const Json kEmpty = Json::object();
    // This spelling is the one toTemplateInput writes and it wins when both are present; the other
    // is tried only in its absence.
    const Json* pos = find(map, "postions");
    const char* posKey = "postions";
    if (!pos) {
        pos = find(map, "positions");
        posKey = "positions";
    }
    // The error names whichever spelling was found.
    if (pos && !pos->is_object())
        throw JsonReadError(posKey, std::string("expected a map, got ") + kindName(*pos));
    if (!pos)
        pos = &kEmpty;
    const Json* timing = optMap(map, "texttime");
    if (!timing)
        timing = &kEmpty;

    EditorElement e;
    // Any type containing "text", such as "textinput", is a text; video must match in full, and
    // everything else, including a missing type, becomes a sticker.
    const QString typeName = textForm(find(map, "type")).toLower();
    if (typeName.contains(QLatin1String("text")))
        e.type = EditorElementType::text;
    else if (typeName == QLatin1String("video"))
        e.type = EditorElementType::video;
    else
        e.type = EditorElementType::sticker;

    // The id counts from 0 and the fallback name from 1: index 3 gives "el_3" and "Element 4". The
    // sum is done in a wider type so the largest int cannot overflow.
    e.id = QStringLiteral("el_") + QString::number(index);
    if (find(map, "diplayname"))
        e.displayName = string(map, "diplayname");
    else if (find(map, "displayname"))
        e.displayName = string(map, "displayname");
    else
        e.displayName = QStringLiteral("Element ") + QString::number(static_cast<long long>(index) + 1);

    e.x = toDouble(find(*pos, "x"), 0);
    e.y = toDouble(find(*pos, "y"), 0);
    e.w = toDouble(find(*pos, "w"), 200);
    e.h = toDouble(find(*pos, "h"), 50);
    e.inTimeMs = toInt(find(*timing, "intime"), 0);
    e.stayTimeMs = toInt(find(*timing, "staytime"), 3000);
    e.fontSize = toDouble(find(map, "fontsize"), 40);
    e.fontWeight = toInt(find(map, "fontweight"), 800);
    e.lineHeight = toDouble(find(map, "lineheight"), 1);
    e.strokeWidth = toDouble(find(map, "strokewidth"), 2);
    e.shadowBlur = toDouble(find(map, "shadowblur"), 4);
    e.shadowDx = toDouble(find(map, "shadowdx"), 2);
    e.shadowDy = toDouble(find(map, "shadowdy"), 2);

    // Either key is enough: "require" as the text "true", which is how it is written back, or
    // "required" as a boolean.
    e.required = textForm(find(map, "require")) == QLatin1String("true") || isTrue(map, "required");
    e.isItalic = isTrue(map, "isitalic");
    e.strokeEnabled = isTrue(map, "strokeenabled");
    e.shadowEnabled = isTrue(map, "shadowenabled");

    // The defaults here are the members' own initial values, so changing those in the struct
    // changes what an absent key means.
    e.textType = text(map, "texttype", e.textType);
    e.backColor = text(map, "backcolor", e.backColor);
    e.textColor = text(map, "textcolor", e.textColor);
    e.fontFamily = text(map, "fontfamily", e.fontFamily);
    e.textAlign = text(map, "textalign", e.textAlign);
    e.strokeColor = text(map, "strokecolor", e.strokeColor);
    e.shadowColor = text(map, "shadowcolor", e.shadowColor);
    e.animation = text(map, "animation", e.animation);
    if (const Json* p = find(map, "previewimage"))
        e.previewImage = textForm(p);

    // Set for every element read, since the map gives no values for them.
    e.rotation = 0;
    e.order = index;
    e.visible = true;
    return e;
}

// The key spellings are part of the stored format and must match those the reader looks for.
Json EditorElement::toTemplateInput() const
{
    Json m = Json::object();
    switch (type) {
    case EditorElementType::text: m["type"] = "textinput"; break;
    case EditorElementType::video: m["type"] = "video"; break;
    case EditorElementType::sticker: m["type"] = "sticker"; break;
    }
    m["diplayname"] = ss(displayName);
    m["require"] = required ? "true" : "false";
    m["inputlist"] = Json::array();
    Json pos = Json::object();
    pos["x"] = x;
    pos["y"] = y;
    pos["w"] = w;
    pos["h"] = h;
    m["postions"] = std::move(pos);
    m["texttype"] = ss(textType);
    m["backcolor"] = ss(backColor);
    m["textcolor"] = ss(textColor);
    // A fixed value that the reader above does not look at, like the empty input list.
    m["textbackground"] = "#0000";
    Json t = Json::object();
    t["intime"] = inTimeMs;
    t["staytime"] = stayTimeMs;
    m["texttime"] = std::move(t);
    // The key is left out when there is no preview, so reading it back leaves the field unset.
    if (previewImage)
        m["previewimage"] = ss(*previewImage);
    if (type == EditorElementType::text) {
        m["fontfamily"] = ss(fontFamily);
        m["fontsize"] = fontSize;
        m["fontweight"] = fontWeight;
        m["isitalic"] = isItalic;
        m["textalign"] = ss(textAlign);
        m["lineheight"] = lineHeight;
        m["animation"] = ss(animation);
        m["strokeenabled"] = strokeEnabled;
        m["strokecolor"] = ss(strokeColor);
        m["strokewidth"] = strokeWidth;
        m["shadowenabled"] = shadowEnabled;
        m["shadowcolor"] = ss(shadowColor);
        m["shadowblur"] = shadowBlur;
        m["shadowdx"] = shadowDx;
        m["shadowdy"] = shadowDy;
    }
    return m;
}

// A full copy in which only the id and order differ; keeping the new id unique is up to the
// caller.
EditorElement EditorElement::copyWith(QString newId, int newOrder) const
{
    EditorElement c = *this;
    c.id = std::move(newId);
    c.order = newOrder;
    return c;
}
