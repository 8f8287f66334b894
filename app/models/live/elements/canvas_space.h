#pragma once
// The design canvas of one orientation: 1920 × 1080 pixels for landscape and
// 1080 × 1920 for portrait, whatever the output size. Scene geometry is stored in
// fractions of the output; the element view and scene markup work in these pixels.

#include "app/models/live/elements/element_rect.h"

#include <vector>

struct CanvasSpace {
    double width = 1920;
    double height = 1080;

    static CanvasSpace landscape() { return {1920, 1080}; }
    static CanvasSpace portrait() { return {1080, 1920}; }
    static CanvasSpace of(bool portrait) { return portrait ? CanvasSpace::portrait() : landscape(); }

    ElementRect rectFromFractions(double x, double y, double w, double h) const;
    // The list's four numbers when it has exactly four, else the fallback.
    ElementRect rectFromFractionList(const std::optional<std::vector<double>>& list, const ElementRect& fallback) const;
    ElementRect full() const;
    // [x / width, y / height, w / width, h / height]; a quotient over a zero side is 0.
    std::vector<double> rectToFractions(const ElementRect& rect) const;
};
