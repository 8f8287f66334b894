/*
 * Converts a scene's text box to and from JSON and works out which lines it shows. fromJson
 * accepts lines as a list or as one text, and a position under either of two keys. toJson writes
 * the details of an outline, shadow, plate, fill or animation only while that feature is in use,
 * so details of an unused one return to their defaults after a save. copy runs through both
 * methods and follows the same rule.
 */
#include "app/models/live/live_text.h"

#include "app/models/live/live_ids.h"

using namespace jsonread;

namespace {

// A missing value or one of another kind, such as 1 or "true", reads as false.
bool liveTextExactlyTrue(const Json& map, std::string_view key)
{
    const Json* v = find(map, key);
    return v && v->is_boolean() && v->get<bool>();
}

// A text that is present and not empty; anything else is nothing, never an error.
std::optional<QString> liveTextNonEmpty(const Json& map, std::string_view key)
{
    const Json* v = find(map, key);
    if (!v || !v->is_string() || v->get_ref<const std::string&>().empty())
        return std::nullopt;
    return qs(v->get_ref<const std::string&>());
}

// The fields hold colours in 64 bits, but a default such as 0xFF000000 fits an unsigned 32-bit
// value, so the cast loses nothing.
std::int64_t liveTextColour(const Json& map, std::string_view key, std::int64_t def)
{
    return colour(map, key, static_cast<std::uint32_t>(def));
}

} // namespace

LiveText::LiveText(QString id_, QStringList items_, QString animation_)
    : id(std::move(id_))
    , items(std::move(items_))
    , animation(std::move(animation_))
{
}

LiveText LiveText::fromJson(const Json& map)
{
    requireMap(map, "text box");

    QStringList lines;
    // A list under "items" wins even when it is empty: with "items" [] and "text" "a" the box has
    // no lines. "text" is read only when there is no such list.
    if (const Json* list = find(map, "items"); list && list->is_array()) {
        for (const Json& e : *list)
            lines.push_back(textForm(&e));
    } else {
        const QString text = string(map, "text");
        // Splitting an empty text would give one empty line, so it is skipped and the box stays
        // without lines. "a\nb" gives two.
        if (!text.isEmpty())
            lines = text.split(QLatin1Char('\n'));
    }

    QString id = optString(map, "id").value_or(QString());
    // Only a missing id is replaced by a new one; an id stored as empty text stays empty.
    if (!find(map, "id"))
        id = LiveIds::next();

    LiveText t(std::move(id), std::move(lines), string(map, "animation", QStringLiteral("none")));

    if (auto v = optString(map, "variable")) {
        // The name is stored trimmed, and one made only of blanks leaves the box unbound.
        const QString name = v->trimmed();
        if (!name.isEmpty())
            t.variable = name;
    }
    t.varIndex = optInt32(map, "varIndex");

    t.fontFamily = string(map, "fontFamily", QStringLiteral("Poppins"));
    if (const Json* v = find(map, "fillMode"))
        t.fillMode = textForm(v);

    // "cx" counts only when "x" is absent, and "cy" likewise for "y"; each axis is decided by
    // itself. The value is taken over unchanged, so "cx" 0.3 gives x 0.3.
    if (find(map, "x"))
        t.x = real(map, "x", 0.15);
    else
        t.x = real(map, "cx", 0.15);
    if (find(map, "y"))
        t.y = real(map, "y", 0.4);
    else
        t.y = real(map, "cy", 0.4);

    t.sizeFrac = real(map, "sizeFrac", 0.06);
    t.boxW = real(map, "boxW", 0.6);
    t.boxH = real(map, "boxH", 0.16);
    t.staySec = real(map, "staySec", 3);
    t.lineHeight = real(map, "lineHeight", 1.2);
    t.strokeWidth = real(map, "strokeWidth", 2);
    t.shadowBlur = real(map, "shadowBlur", 4);
    t.shadowDx = real(map, "shadowDx", 2);
    t.shadowDy = real(map, "shadowDy", 2);
    t.plateRadius = real(map, "plateRadius", 0.18);
    t.fillAngle = real(map, "fillAngle", 0);
    t.fillOpacity = real(map, "fillOpacity", 1);
    t.fillRadius = real(map, "fillRadius", 0);
    t.color = liveTextColour(map, "color", 0xFFFFFFFF);
    t.align = int32(map, "align", 1);
    t.animMs = int32(map, "animMs", 500);
    t.inTimeMs = int32(map, "inTimeMs", 0);
    t.strokeColor = liveTextColour(map, "strokeColor", 0xFF000000);
    t.shadowColor = liveTextColour(map, "shadowColor", 0x80000000);
    t.plateColor = liveTextColour(map, "plateColor", 0xCC000000);
    t.fillColor = liveTextColour(map, "fillColor", 0xFFC62828);
    t.fillColor2 = liveTextColour(map, "fillColor2", 0xFF6A1B9A);

    t.locked = flag(map, "locked", false);
    t.multiline = flag(map, "multiline", false);
    t.strokeEnabled = flag(map, "strokeEnabled", false);
    t.shadowEnabled = flag(map, "shadowEnabled", false);
    t.plateEnabled = flag(map, "plateEnabled", false);
    t.autoSize = flag(map, "autoSize", true);
    t.pinned = liveTextExactlyTrue(map, "pinned");
    t.fillGroup = liveTextExactlyTrue(map, "fillGroup");

    t.fillImage = liveTextNonEmpty(map, "fillImage");
    t.fillImageTile = liveTextExactlyTrue(map, "fillImageTile");
    t.fillImageContain = liveTextExactlyTrue(map, "fillImageContain");
    t.imageBox = liveTextExactlyTrue(map, "imageBox");

    // The map is kept whole without looking inside, so keys unknown here survive reading and
    // saving.
    if (const Json* v = find(map, "shape"); v && v->is_object())
        t.shape = *v;

    t.linkWin = optInt32(map, "linkWin");
    if (const Json* v = find(map, "linkField"); v && v->is_string() && v->get_ref<const std::string&>() == "designation")
        t.linkField = QStringLiteral("designation");

    t.tableId = liveTextNonEmpty(map, "tableId");
    // A cell position has meaning only within a table, so without a table id it stays 0, 0, and
    // toJson leaves it out too.
    if (t.tableId) {
        t.cellR = int32(map, "cellR", 0);
        t.cellC = int32(map, "cellC", 0);
    }
    return t;
}

Json LiveText::toJson() const
{
    Json m = Json::object();
    m["id"] = ss(id);
    Json lines = Json::array();
    for (const QString& line : items)
        lines.push_back(ss(line));
    m["items"] = std::move(lines);
    m["fontFamily"] = ss(fontFamily);
    m["sizeFrac"] = sizeFrac;
    m["color"] = color;
    m["align"] = align;
    m["x"] = x;
    m["y"] = y;
    m["boxW"] = boxW;
    m["boxH"] = boxH;
    m["staySec"] = staySec;
    // The duration goes with the animation: a box with "none" and animMs 900 reads back with 500.
    if (animation != QLatin1String("none")) {
        m["animation"] = ss(animation);
        m["animMs"] = animMs;
    }
    if (inTimeMs > 0)
        m["inTimeMs"] = inTimeMs;
    if (locked)
        m["locked"] = true;
    if (pinned)
        m["pinned"] = true;
    if (tableId) {
        m["tableId"] = ss(*tableId);
        m["cellR"] = cellR;
        m["cellC"] = cellC;
    }
    if (multiline)
        m["multiline"] = true;
    // A missing autoSize reads as true, so false is the value that must be written, the reverse of
    // the flags around it.
    if (!autoSize)
        m["autoSize"] = false;
    // The exact comparison works because the field's default and the fallback in fromJson are the
    // same literal 1.2.
    if (lineHeight != 1.2)
        m["lineHeight"] = lineHeight;
    // With the outline off, its colour and width are not saved: a width of 5 reads back as 2. The
    // shadow and plate blocks below work the same way.
    if (strokeEnabled) {
        m["strokeEnabled"] = true;
        m["strokeColor"] = strokeColor;
        m["strokeWidth"] = strokeWidth;
    }
    if (shadowEnabled) {
        m["shadowEnabled"] = true;
        m["shadowColor"] = shadowColor;
        m["shadowBlur"] = shadowBlur;
        m["shadowDx"] = shadowDx;
        m["shadowDy"] = shadowDy;
    }
    if (plateEnabled) {
        m["plateEnabled"] = true;
        m["plateColor"] = plateColor;
        m["plateRadius"] = plateRadius;
    }
    // Every value of the colour fill, fillGroup included, depends on the mode and is dropped with
    // "none". The fill image below is saved independently of it.
    if (fillMode != QLatin1String("none")) {
        m["fillMode"] = ss(fillMode);
        m["fillColor"] = fillColor;
        m["fillColor2"] = fillColor2;
        m["fillAngle"] = fillAngle;
        m["fillOpacity"] = fillOpacity;
        m["fillRadius"] = fillRadius;
        m["fillGroup"] = fillGroup;
    }
    if (fillImage) {
        m["fillImage"] = ss(*fillImage);
        if (fillImageTile)
            m["fillImageTile"] = true;
        if (fillImageContain)
            m["fillImageContain"] = true;
    }
    if (imageBox)
        m["imageBox"] = true;
    if (shape)
        m["shape"] = *shape;
    if (variable) {
        m["variable"] = ss(*variable);
        if (varIndex)
            m["varIndex"] = *varIndex;
    }
    // linkField is saved only together with a linked window; without one, "designation" reads back
    // as "name".
    if (linkWin) {
        m["linkWin"] = *linkWin;
        if (linkField != QLatin1String("name"))
            m["linkField"] = ss(linkField);
    }
    return m;
}

QString LiveText::joined() const
{
    QStringList shown;
    // Trimming serves only the blank test; a kept line retains its spaces. The lines " a ", "  "
    // and "b" give " a \nb".
    for (const QString& line : items)
        if (!line.trimmed().isEmpty())
            shown.push_back(line);
    return shown.join(QLatin1Char('\n'));
}

QStringList LiveText::linesFrom(const QStringList& values) const
{
    if (!varIndex)
        return values;
    // The index counts from 0: for the values "a" and "b", 1 gives "b", while 2 or -1 gives one
    // empty line rather than an empty list.
    if (*varIndex < 0 || *varIndex >= values.size())
        return QStringList{QString()};
    return QStringList{values.at(*varIndex)};
}

// The copy keeps the same id. Details that toJson leaves out, such as the shadow colour while the
// shadow is off, come back as defaults, so the copy may differ from a box that holds them.
LiveText LiveText::copy() const
{
    return fromJson(toJson());
}
