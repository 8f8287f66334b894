#pragma once
// What a shape element draws and its look. A shape element is a live text box whose
// "shape" key holds this record's JSON map.

#include "app/models/live/elements/element_style.h"

#include <QString>

#include <cstdint>
#include <optional>

// The order matters to the element view's labels.
enum class ShapeKind { rect, ellipse, line, arrow, triangle, polygon, star, icon, svg };

const char* shapeKindName(ShapeKind kind);

struct ShapeSpec {
    static constexpr int kMaxSvgChars = 51200;

    ShapeKind kind = ShapeKind::rect;
    int sides = 5;              // 3..12, polygon and star
    double inner = 0.45;        // 0.2..0.9, star: inner radius of the outer
    bool diagonal = false;      // line and arrow run corner to corner
    std::int64_t icon = 0;      // glyph code point of the icon font; 0 = none
    QString svg;                // the SVG document of an svg shape
    ElementStyle style;

    // A red rectangle: what a missing shape map reads as.
    static ShapeSpec defaultShape();
    // Never fails: what is not a map gives the default shape, odd values their defaults.
    static ShapeSpec fromJson(const Json& value);
    Json toJson() const;

    // Only the given fields differ; icon and svg are always carried over.
    ShapeSpec copyWith(std::optional<ShapeKind> kind = std::nullopt, std::optional<int> sides = std::nullopt,
                       std::optional<double> inner = std::nullopt, std::optional<bool> diagonal = std::nullopt,
                       std::optional<ElementStyle> style = std::nullopt) const;

    // The key of a picture of this shape baked at width x height pixels: the JSON map
    // as written, then "|" width "|" height. Equal shapes give equal keys.
    QString signature(int width, int height) const;

    bool operator==(const ShapeSpec&) const = default;
};
