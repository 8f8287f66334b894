#pragma once
// The look of a live scene element: fill, stroke, corner radii, shadow and glow, each a
// small value with one JSON form. Colours are 32-bit ARGB values held in 64 bits;
// lengths are pixels of the design canvas. The readers never fail: what does not
// match gives no part (or the default), so a scene with one odd style still loads.

#include "app/models/json_read.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

// The first value whose name (names[i] for the value i) equals text exactly, else
// fallback.
template<class E>
E enumByName(std::span<const char* const> names, std::string_view text, E fallback)
{
    for (std::size_t i = 0; i < names.size(); ++i)
        if (text == names[i])
            return static_cast<E>(i);
    return fallback;
}

struct GradientStop {
    double position = 0;   // 0..1 along the gradient
    std::int64_t color = 0;

    // [position, color]: exactly two numbers; the position clamped to 0..1.
    static std::optional<GradientStop> fromJson(const Json& value);
    Json toJson() const;
    bool operator==(const GradientStop&) const = default;
};

// The stops of a list, malformed entries skipped, in ascending position (equal
// positions keep their order); anything but a list gives none.
std::vector<GradientStop> stopsFromJson(const Json& value);

struct SolidFill {
    std::int64_t color = 0;
    Json toJson() const;
    bool operator==(const SolidFill&) const = default;
};

struct LinearFill {
    std::vector<GradientStop> stops;   // two or more
    double angle = 0;                  // degrees; 0 left to right, 90 top to bottom
    Json toJson() const;
    bool operator==(const LinearFill&) const = default;
};

struct RadialFill {
    std::vector<GradientStop> stops;   // two or more
    double cx = 0.5;                   // centre, fractions of the element box
    double cy = 0.5;
    double radius = 0.5;               // fraction of the box's longer side
    Json toJson() const;
    bool operator==(const RadialFill&) const = default;
};

struct ImageFill {
    QString asset;   // never empty
    bool tile = false;
    bool contain = false;
    Json toJson() const;
    bool operator==(const ImageFill&) const = default;
};

// Exactly one of the four fills.
struct ElementFill {
    std::variant<SolidFill, LinearFill, RadialFill, ImageFill> value;

    static std::optional<ElementFill> fromJson(const Json& value);
    Json toJson() const;
    bool operator==(const ElementFill&) const = default;
};

enum class LineCap { butt, round, square };
enum class LineJoin { miter, round, bevel };
enum class StrokeAlign { inside, centre, outside };

struct ElementStroke {
    std::int64_t color = 0;
    double width = 1;            // above 0
    std::vector<double> dash{};  // dash and gap lengths; empty = solid
    LineCap cap = LineCap::butt;
    LineJoin join = LineJoin::miter;
    StrokeAlign align = StrokeAlign::inside;

    static std::optional<ElementStroke> fromJson(const Json& value);
    Json toJson() const;
    bool operator==(const ElementStroke&) const = default;
};

struct ElementShadow {
    std::int64_t color = 0;
    double blur = 4;
    double dx = 2;
    double dy = 2;

    static std::optional<ElementShadow> fromJson(const Json& value);
    Json toJson() const;
    bool operator==(const ElementShadow&) const = default;
};

struct ElementGlow {
    std::int64_t color = 0;
    double blur = 12;
    double strength = 0.8;   // 0..1, scales the colour's alpha

    static std::optional<ElementGlow> fromJson(const Json& value);
    Json toJson() const;
    bool operator==(const ElementGlow&) const = default;
};

struct CornerRadii {
    double topLeft = 0;
    double topRight = 0;
    double bottomRight = 0;
    double bottomLeft = 0;

    static CornerRadii all(double r) { return {r, r, r, r}; }
    bool isZero() const { return topLeft == 0 && topRight == 0 && bottomRight == 0 && bottomLeft == 0; }

    // One number for all four corners, or a list of exactly four; else all 0.
    static CornerRadii fromJson(const Json& value);
    // One number when the corners are equal, else the list of four.
    Json toJson() const;
    bool operator==(const CornerRadii&) const = default;
};

struct ElementStyle {
    std::optional<ElementFill> fill;
    std::optional<ElementStroke> stroke;
    CornerRadii radius;
    std::optional<ElementShadow> shadow;
    std::optional<ElementGlow> glow;

    // Any value; what is not a map gives the empty style.
    static ElementStyle fromJson(const Json& value);
    Json toJson() const;
    bool isEmpty() const;
    bool operator==(const ElementStyle&) const = default;
};
