/*
 * Reads and writes the look of an element as JSON. ElementStyle::fromJson passes each key it finds
 * to the reader of that part, and these readers share small helpers that turn a missing or
 * mistyped value into nothing or a default. A part that lacks a required value is dropped alone,
 * and the other parts are still read. Writing takes the same path back and leaves out absent
 * parts, zero radii, and stroke and image options at their defaults.
 */
#include "app/models/live/elements/element_style.h"

#include "app/utils/tolerant_clamp.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The order of the names in these three tables must match their enums: enumByName turns an index
// into an enum value, and ElementStroke::toJson uses the enum value as an index.
constexpr std::array<const char*, 3> kLineCapNames = {"butt", "round", "square"};
constexpr std::array<const char*, 3> kLineJoinNames = {"miter", "round", "bevel"};
constexpr std::array<const char*, 3> kStrokeAlignNames = {"inside", "centre", "outside"};

const Json* styleFind(const Json& map, const char* key)
{
    // A value that is not an object counts as having no keys, so callers need no type check first.
    // The pointer returned leads into the map and must not outlive it.
    if (!map.is_object())
        return nullptr;
    auto it = map.find(key);
    return it == map.end() ? nullptr : &*it;
}

// The number under key; def when absent or not a number.
double styleReal(const Json& map, const char* key, double def)
{
    const Json* v = styleFind(map, key);
    return v && v->is_number() ? v->get<double>() : def;
}

// A colour: any number cut to an integer, the low 32 bits kept (a signed ARGB value
// reads as its unsigned form). Nothing for other values.
std::optional<std::int64_t> styleColour(const Json* v)
{
    if (!v || !v->is_number())
        return std::nullopt;
    std::int64_t n = 0;
    if (v->is_number_unsigned()) {
        n = static_cast<std::int64_t>(v->get<std::uint64_t>() & 0xFFFFFFFFu);
    } else if (v->is_number_integer()) {
        n = v->get<std::int64_t>();
    } else {
        const double d = std::trunc(v->get<double>());
        // A double outside the signed 64-bit range, which ends near 9.22e18, has no defined
        // conversion to an integer, so it is refused before the cast along with NaN and infinity.
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
            return std::nullopt;
        n = static_cast<std::int64_t>(d);
    }
    // The step through 32 unsigned bits drops the sign: -16777216 becomes 4278190080, which is
    // 0xFF000000, opaque black.
    return static_cast<std::int64_t>(static_cast<std::uint32_t>(n));
}

bool styleExactlyTrue(const Json& map, const char* key)
{
    const Json* v = styleFind(map, key);
    // Only a JSON true counts; the number 1 and the text "true" read as false.
    return v && v->is_boolean() && v->get<bool>();
}

Json stopsJson(const std::vector<GradientStop>& stops)
{
    Json list = Json::array();
    for (const GradientStop& s : stops)
        list.push_back(s.toJson());
    return list;
}

} // namespace

// ---- gradient stops ------------------------------------------------------------------

std::optional<GradientStop> GradientStop::fromJson(const Json& value)
{
    // The type and size are tested first, because value[0] may be read only when the list has that
    // entry.
    if (!value.is_array() || value.size() != 2 || !value[0].is_number())
        return std::nullopt;
    auto color = styleColour(&value[1]);
    if (!color)
        return std::nullopt;
    // A position out of range is moved to the nearer end, not dropped: 1.4 becomes 1.
    return GradientStop{tolerantClamp(value[0].get<double>(), 0.0, 1.0), *color};
}

Json GradientStop::toJson() const
{
    return Json::array({position, color});
}

std::vector<GradientStop> stopsFromJson(const Json& value)
{
    std::vector<GradientStop> stops;
    if (!value.is_array())
        return stops;
    for (const Json& e : value)
        if (auto s = GradientStop::fromJson(e))
            stops.push_back(*s);
    // The sort must be stable: two stops at 0.5 form a hard colour edge, and swapping them would
    // flip its sides.
    std::stable_sort(stops.begin(), stops.end(),
                     [](const GradientStop& a, const GradientStop& b) { return a.position < b.position; });
    return stops;
}

// ---- fills ---------------------------------------------------------------------------

Json SolidFill::toJson() const
{
    Json m = Json::object();
    m["kind"] = "solid";
    m["color"] = color;
    return m;
}

Json LinearFill::toJson() const
{
    Json m = Json::object();
    m["kind"] = "linear";
    m["stops"] = stopsJson(stops);
    m["angle"] = angle;
    return m;
}

Json RadialFill::toJson() const
{
    Json m = Json::object();
    m["kind"] = "radial";
    m["stops"] = stopsJson(stops);
    m["cx"] = cx;
    m["cy"] = cy;
    m["radius"] = radius;
    return m;
}

Json ImageFill::toJson() const
{
    Json m = Json::object();
    m["kind"] = "image";
    m["asset"] = asset.toStdString();
    // Both flags are written only when true, as fromJson reads a missing flag as false.
    if (tile)
        m["tile"] = true;
    if (contain)
        m["contain"] = true;
    return m;
}

// Picks the fill type by "kind" and gives nothing when the kind is unknown or its required values
// are missing: a colour for solid, two usable stops for a gradient, an asset name for an image.
std::optional<ElementFill> ElementFill::fromJson(const Json& value)
{
    const Json* kindValue = styleFind(value, "kind");
    if (!kindValue || !kindValue->is_string())
        return std::nullopt;
    const auto& kind = kindValue->get_ref<const std::string&>();
    if (kind == "solid") {
        if (auto color = styleColour(styleFind(value, "color")))
            return ElementFill{SolidFill{*color}};
        return std::nullopt;
    }
    if (kind == "linear" || kind == "radial") {
        const Json* stopsValue = styleFind(value, "stops");
        auto stops = stopsValue ? stopsFromJson(*stopsValue) : std::vector<GradientStop>{};
        // Counts what is left after malformed entries are skipped: three entries of which two are
        // malformed leave one stop, and so no fill.
        if (stops.size() < 2)
            return std::nullopt;
        if (kind == "linear")
            return ElementFill{LinearFill{std::move(stops), styleReal(value, "angle", 0)}};
        // Centre and radius are taken as they come, so a centre outside the element box is kept.
        return ElementFill{RadialFill{std::move(stops), styleReal(value, "cx", 0.5), styleReal(value, "cy", 0.5),
                                      styleReal(value, "radius", 0.5)}};
    }
    if (kind == "image") {
        const Json* asset = styleFind(value, "asset");
        // Refusing empty text here upholds the rule that an ImageFill has an asset name.
        if (!asset || !asset->is_string() || asset->get_ref<const std::string&>().empty())
            return std::nullopt;
        return ElementFill{ImageFill{QString::fromStdString(asset->get<std::string>()),
                                     styleExactlyTrue(value, "tile"), styleExactlyTrue(value, "contain")}};
    }
    return std::nullopt;
}

Json ElementFill::toJson() const
{
    // Compiles for each type in the variant, so a new fill type needs its own toJson, and fromJson
    // must know the kind it writes.
    return std::visit([](const auto& fill) { return fill.toJson(); }, value);
}

// ---- stroke, shadow, glow, radii ------------------------------------------------------

std::optional<ElementStroke> ElementStroke::fromJson(const Json& value)
{
    auto color = styleColour(styleFind(value, "color"));
    const Json* width = styleFind(value, "width");
    // Colour and width are both required. The width test is written as "not above 0" so that it
    // refuses NaN as well as zero and negative numbers.
    if (!color || !width || !width->is_number() || !(width->get<double>() > 0))
        return std::nullopt;
    ElementStroke s;
    s.color = *color;
    s.width = width->get<double>();
    // Entries that are not numbers are skipped and the rest close up, so 6, "x", 3 is read as 6,
    // 3.
    if (const Json* dash = styleFind(value, "dash"); dash && dash->is_array())
        for (const Json& e : *dash)
            if (e.is_number())
                s.dash.push_back(e.get<double>());
    // The view points at the text inside value and copies nothing, so it must not be kept after
    // the call. Missing or non-text values give an empty view, which equals none of the names and
    // so selects the fallback.
    const auto name = [&value](const char* key) -> std::string_view {
        const Json* v = styleFind(value, key);
        return v && v->is_string() ? std::string_view(v->get_ref<const std::string&>()) : std::string_view();
    };
    s.cap = enumByName(kLineCapNames, name("cap"), LineCap::butt);
    s.join = enumByName(kLineJoinNames, name("join"), LineJoin::miter);
    s.align = enumByName(kStrokeAlignNames, name("align"), StrokeAlign::inside);
    return s;
}

Json ElementStroke::toJson() const
{
    Json m = Json::object();
    m["color"] = color;
    m["width"] = width;
    if (!dash.empty()) {
        Json list = Json::array();
        for (double d : dash)
            list.push_back(d);
        m["dash"] = std::move(list);
    }
    // Each default left out here must be the fallback used in fromJson, or the option would read
    // back as a different one.
    if (cap != LineCap::butt)
        m["cap"] = kLineCapNames[static_cast<std::size_t>(cap)];
    if (join != LineJoin::miter)
        m["join"] = kLineJoinNames[static_cast<std::size_t>(join)];
    if (align != StrokeAlign::inside)
        m["align"] = kStrokeAlignNames[static_cast<std::size_t>(align)];
    return m;
}

std::optional<ElementShadow> ElementShadow::fromJson(const Json& value)
{
    auto color = styleColour(styleFind(value, "color"));
    if (!color)
        return std::nullopt;
    // Only the colour is required; a map with nothing else gives blur 4 and an offset of 2, 2.
    return ElementShadow{*color, styleReal(value, "blur", 4), styleReal(value, "dx", 2), styleReal(value, "dy", 2)};
}

Json ElementShadow::toJson() const
{
    Json m = Json::object();
    m["color"] = color;
    m["blur"] = blur;
    m["dx"] = dx;
    m["dy"] = dy;
    return m;
}

std::optional<ElementGlow> ElementGlow::fromJson(const Json& value)
{
    auto color = styleColour(styleFind(value, "color"));
    if (!color)
        return std::nullopt;
    // A strength of 3 reads as 1, while the blur is not limited.
    return ElementGlow{*color, styleReal(value, "blur", 12), tolerantClamp(styleReal(value, "strength", 0.8), 0.0, 1.0)};
}

Json ElementGlow::toJson() const
{
    Json m = Json::object();
    m["color"] = color;
    m["blur"] = blur;
    m["strength"] = strength;
    return m;
}

CornerRadii CornerRadii::fromJson(const Json& value)
{
    if (value.is_number())
        return all(value.get<double>());
    // The list runs clockwise from the top left, so [8, 8, 0, 0] rounds the two upper corners. One
    // entry that is not a number rejects the whole list.
    if (value.is_array() && value.size() == 4
        && std::all_of(value.begin(), value.end(), [](const Json& e) { return e.is_number(); }))
        return {value[0].get<double>(), value[1].get<double>(), value[2].get<double>(), value[3].get<double>()};
    return {};
}

Json CornerRadii::toJson() const
{
    // Four corners of 8 are written as the single number 8, which fromJson spreads over all four
    // again.
    if (topLeft == topRight && topLeft == bottomRight && topLeft == bottomLeft)
        return topLeft;
    return Json::array({topLeft, topRight, bottomRight, bottomLeft});
}

// ---- style ---------------------------------------------------------------------------

ElementStyle ElementStyle::fromJson(const Json& value)
{
    ElementStyle s;
    if (!value.is_object())
        return s;
    if (const Json* v = styleFind(value, "fill"))
        s.fill = ElementFill::fromJson(*v);
    if (const Json* v = styleFind(value, "stroke"))
        s.stroke = ElementStroke::fromJson(*v);
    if (const Json* v = styleFind(value, "radius"))
        s.radius = CornerRadii::fromJson(*v);
    if (const Json* v = styleFind(value, "shadow"))
        s.shadow = ElementShadow::fromJson(*v);
    if (const Json* v = styleFind(value, "glow"))
        s.glow = ElementGlow::fromJson(*v);
    return s;
}

Json ElementStyle::toJson() const
{
    Json m = Json::object();
    if (fill)
        m["fill"] = fill->toJson();
    if (stroke)
        m["stroke"] = stroke->toJson();
    if (!radius.isZero())
        m["radius"] = radius.toJson();
    if (shadow)
        m["shadow"] = shadow->toJson();
    if (glow)
        m["glow"] = glow->toJson();
    return m;
}

bool ElementStyle::isEmpty() const
{
    // True exactly when toJson would write an empty map. A new part must be added to both, because
    // LiveElement::toJson leaves out the style when this is true.
    return !fill && !stroke && radius.isZero() && !shadow && !glow;
}
