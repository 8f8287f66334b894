/*
 * Reads, writes and copies the record of a drawn shape. fromJson brings odd input into range,
 * toJson writes only what the kind uses, and signature builds a picture's cache key on toJson, so
 * a change to the written map changes the keys as well.
 */
#include "app/models/live/elements/shape_spec.h"

#include "app/utils/tolerant_clamp.h"

#include <array>
#include <cmath>

namespace {

// Indexed by ShapeKind, and also the words stored under "kind": keep the order, and renaming one
// makes stored shapes read as rect.
constexpr std::array<const char*, 9> kShapeKindNames = {"rect",     "ellipse", "line", "arrow", "triangle",
                                                        "polygon",  "star",    "icon", "svg"};

// Integer part of a number; nothing for other values or one beyond the range.
std::optional<std::int64_t> shapeInteger(const Json& map, const char* key)
{
    auto it = map.find(key);
    if (it == map.end() || !it->is_number())
        return std::nullopt;
    // Signed integers are taken exactly. Unsigned and fractional numbers go through double, where
    // the limit just under 2^63 keeps the cast valid; 7.9 gives 7.
    if (it->is_number_integer() && !it->is_number_unsigned())
        return it->get<std::int64_t>();
    const double d = std::trunc(it->get<double>());
    if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
        return std::nullopt;
    return static_cast<std::int64_t>(d);
}

} // namespace

const char* shapeKindName(ShapeKind kind)
{
    return kShapeKindNames[static_cast<std::size_t>(kind)];
}

ShapeSpec ShapeSpec::defaultShape()
{
    ShapeSpec s;
    s.style.fill = ElementFill{SolidFill{0xFFC62828}};
    return s;
}

ShapeSpec ShapeSpec::fromJson(const Json& value)
{
    if (!value.is_object())
        return defaultShape();
    // A map without "style" keeps the plain default style, not the red fill of defaultShape.
    ShapeSpec s;
    if (auto it = value.find("kind"); it != value.end() && it->is_string())
        s.kind = enumByName(kShapeKindNames, it->get_ref<const std::string&>(), ShapeKind::rect);
    // A missing value gives 5, while 20 is brought down to 12.
    s.sides = static_cast<int>(tolerantClamp<std::int64_t>(shapeInteger(value, "sides").value_or(5), 3, 12));
    if (auto it = value.find("inner"); it != value.end() && it->is_number())
        s.inner = it->get<double>();
    s.inner = tolerantClamp(s.inner, 0.2, 0.9);
    if (auto it = value.find("diagonal"); it != value.end())
        s.diagonal = it->is_boolean() && it->get<bool>();
    s.icon = shapeInteger(value, "icon").value_or(0);
    if (auto it = value.find("svg"); it != value.end() && it->is_string()) {
        QString svg = QString::fromStdString(it->get<std::string>());
        // Too long a document is dropped whole, since a cut one could not be parsed.
        if (svg.size() <= kMaxSvgChars)
            s.svg = std::move(svg);
    }
    if (auto it = value.find("style"); it != value.end())
        s.style = ElementStyle::fromJson(*it);
    return s;
}

Json ShapeSpec::toJson() const
{
    Json m = Json::object();
    m["kind"] = shapeKindName(kind);
    // Fields the kind does not use are left out, so they return as defaults after a round trip.
    if (kind == ShapeKind::polygon || kind == ShapeKind::star)
        m["sides"] = sides;
    if (kind == ShapeKind::star)
        m["inner"] = inner;
    if ((kind == ShapeKind::line || kind == ShapeKind::arrow) && diagonal)
        m["diagonal"] = true;
    if (kind == ShapeKind::icon)
        m["icon"] = icon;
    if (kind == ShapeKind::svg)
        m["svg"] = svg.toStdString();
    m["style"] = style.toJson();
    return m;
}

ShapeSpec ShapeSpec::copyWith(std::optional<ShapeKind> kind_, std::optional<int> sides_, std::optional<double> inner_,
                              std::optional<bool> diagonal_, std::optional<ElementStyle> style_) const
{
    // Values are taken as given; the ranges are enforced only in fromJson.
    ShapeSpec s = *this;
    if (kind_)
        s.kind = *kind_;
    if (sides_)
        s.sides = *sides_;
    if (inner_)
        s.inner = *inner_;
    if (diagonal_)
        s.diagonal = *diagonal_;
    if (style_)
        s.style = std::move(*style_);
    return s;
}

QString ShapeSpec::signature(int width, int height) const
{
    // nlohmann's writer prints numbers with its own shortest round-trip formatter,
    // whatever the locale.
    return QString::fromStdString(toJson().dump()) + QLatin1Char('|') + QString::number(width) + QLatin1Char('|')
           + QString::number(height);
}
