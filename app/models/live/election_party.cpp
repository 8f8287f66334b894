/*
 * Reads, writes and interprets one party row. Reading is strict about the id and the logo, which
 * must be texts, and lenient about the numbers, which _int turns into bounded whole numbers
 * whatever their JSON type. The colour is kept as text and only interpreted when color() is
 * called, so an odd value still goes back out through toJson as it came in.
 */
#include "app/models/live/election_party.h"

#include "app/models/live/live_ids.h"

#include <algorithm>
#include <cmath>

namespace {

const QString& electionGrey()
{
    static const QString grey = QStringLiteral("#9E9E9E");
    return grey;
}

// Missing and wrong are kept apart: no value gives nullopt, while a value of another type throws
// with its place, such as "party.logo".
std::optional<QString> electionOptText(const Json& map, const char* key, const char* what)
{
    const Json* v = jsonread::find(map, key);
    if (!v)
        return std::nullopt;
    if (!v->is_string())
        throw JsonReadError(std::string(what) + "." + key, std::string("text expected, found ") + jsonread::kindName(*v));
    return QString::fromStdString(v->get<std::string>());
}

std::int64_t electionClamp(std::int64_t v)
{
    return std::clamp(v, -ElectionParty::kNumberLimit, ElectionParty::kNumberLimit);
}

} // namespace

// The numbers are taken as given; only _int applies kNumberLimit, so code that sets them directly
// has to stay within the range itself.
ElectionParty::ElectionParty(QString colorHex_, QString id_, QString name_, QString shortName_, std::optional<QString> logo_,
                             std::int64_t won_, std::int64_t leading_, std::int64_t change_)
    : id(id_.isEmpty() ? QStringLiteral("ep_") + LiveIds::next() : std::move(id_))
    , name(std::move(name_))
    , shortName(std::move(shortName_))
    , logo(std::move(logo_))
    , colorHex(std::move(colorHex_))
    , won(won_)
    , leading(leading_)
    , change(change_)
{
}

bool ElectionParty::isEmpty() const
{
    // The logo test asks whether one is set, not whether its text is blank, so an empty path still
    // makes the row count as filled.
    return name.trimmed().isEmpty() && shortName.trimmed().isEmpty() && !logo && won == 0 && leading == 0 && change == 0;
}

QString ElectionParty::band() const
{
    const QString s = shortName.trimmed();
    return s.isEmpty() ? name.trimmed() : s;
}

QColor ElectionParty::color() const
{
    QString hex = colorHex;
    hex.remove(QLatin1Char('#'));
    hex = hex.trimmed();
    bool ok = false;
    // Any length but six leaves ok false and ends in grey, so "#FFF" is not expanded. "#F57C00" is
    // split by the shifts below into 245, 124 and 0.
    const uint rgb = hex.size() == 6 ? hex.toUInt(&ok, 16) : 0;
    // toUInt accepts a sign and surrounding blanks, which are not colour digits.
    if (!ok || hex.contains(QLatin1Char('+')) || hex.contains(QLatin1Char('-')) || hex.contains(QLatin1Char(' ')))
        return QColor(0x9E, 0x9E, 0x9E);
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

std::int64_t ElectionParty::_int(const Json& value)
{
    if (value.is_number_integer()) {
        // Cut to the limit while still unsigned: a value above the signed 64-bit range would turn
        // negative in the cast and clamp to the wrong end.
        if (value.is_number_unsigned())
            return electionClamp(static_cast<std::int64_t>(std::min<std::uint64_t>(value.get<std::uint64_t>(), kNumberLimit)));
        return electionClamp(value.get<std::int64_t>());
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (!std::isfinite(d))
            return 0;
        // Clamped before the cast: a real beyond 64 bits would make the cast undefined.
        return static_cast<std::int64_t>(std::trunc(std::clamp(d, double(-kNumberLimit), double(kNumberLimit))));
    }
    const QString text = value.is_null() ? QString() : jsonread::textForm(&value);
    bool ok = false;
    // Takes whole decimal numbers only: " 42 " gives 42, but "12.5" gives 0 because the text does
    // not parse as a whole.
    const qlonglong n = text.trimmed().toLongLong(&ok, 10);
    return ok ? electionClamp(n) : 0;
}

ElectionParty ElectionParty::fromJson(const Json& map)
{
    jsonread::requireMap(map, "party");
    // Starts with a fresh id and grey, which remain when the map has no "id" or "color". An id
    // that is present replaces the fresh one even when it is empty.
    ElectionParty p(electionGrey());
    if (std::optional<QString> id = electionOptText(map, "id", "party"))
        p.id = *id;
    p.name = jsonread::textForm(jsonread::find(map, "name"));
    p.shortName = jsonread::textForm(jsonread::find(map, "short"));
    p.logo = electionOptText(map, "logo", "party");
    if (const Json* color = jsonread::find(map, "color"))
        p.colorHex = jsonread::textForm(color);
    const Json none;
    const Json* won = jsonread::find(map, "won");
    const Json* lead = jsonread::find(map, "lead");
    const Json* change = jsonread::find(map, "change");
    p.won = _int(won ? *won : none);
    p.leading = _int(lead ? *lead : none);
    p.change = _int(change ? *change : none);
    return p;
}

// Empty names and an unset logo are left out; the id, the colour and the three numbers are written
// even when empty or zero.
Json ElectionParty::toJson() const
{
    Json m = Json::object();
    m["id"] = id.toStdString();
    if (!name.isEmpty())
        m["name"] = name.toStdString();
    if (!shortName.isEmpty())
        m["short"] = shortName.toStdString();
    if (logo)
        m["logo"] = logo->toStdString();
    m["color"] = colorHex.toStdString();
    m["won"] = won;
    m["lead"] = leading;
    m["change"] = change;
    return m;
}
