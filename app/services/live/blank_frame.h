#pragma once
// A named arrangement of box rectangles for one orientation, with no frame
// video.

#include <nlohmann/json.hpp>

#include <QString>

#include <array>
#include <optional>
#include <vector>

struct BlankFrame {
    QString id;
    QString name;
    // x, y, width, height as fractions of the canvas.
    std::vector<std::array<double, 4>> rects;
    bool portrait = false;

    // Keys id, name, portrait, rects in this order.
    nlohmann::ordered_json toJson() const;
    // Nothing without a non-empty id; a rectangle entry with fewer than four
    // items is dropped, one with more keeps its first four, a null or non-number
    // reads as 0.
    static std::optional<BlankFrame> fromJson(const nlohmann::ordered_json& json);
};
