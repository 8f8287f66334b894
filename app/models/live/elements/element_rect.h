#pragma once
// A rectangle in pixels of the design canvas (x and y the top-left corner), the unit
// of the flat element view, the canvas tools and scene markup.

#include "app/models/json_read.h"

#include <QString>

#include <cstddef>
#include <optional>

struct ElementRect {
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;

    // (cx - w / 2, cy - h / 2, w, h).
    static ElementRect centred(double cx, double cy, double w, double h);
    ElementRect copyWith(std::optional<double> x = std::nullopt, std::optional<double> y = std::nullopt,
                         std::optional<double> w = std::nullopt, std::optional<double> h = std::nullopt) const;

    // [x, y, w, h], each rounded to two decimals.
    Json toJson() const;
    // "ElementRect(x, y, w × h)".
    QString toString() const;

    bool operator==(const ElementRect&) const = default;
};

std::size_t qHash(const ElementRect& rect, std::size_t seed = 0) noexcept;
