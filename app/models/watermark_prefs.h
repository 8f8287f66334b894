#pragma once
// The user's last watermark design, kept between runs: placement, motion, the design's
// text and style, and the paths of its rendered PNG and kept picture.

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include <cstdint>
#include <optional>

struct WatermarkPrefs {
    std::optional<QString> pngPath;
    std::optional<QString> imagePath;
    double posX = 0.5;
    double posY = 0.5;
    double scale = 0.2;
    double opacity = 0.5;
    int behavior = 0;          // 0 fixed, 1 scrolling
    double scrollSpeed = 80;
    int type = 0;              // 0 picture, 1 both, 2 text
    QString text;
    int textStyle = 0;         // 0 chip, 1 shadow, 2 outline
    std::uint32_t textColor = 0xFFFFFFFFu;
    std::uint32_t bgColor = 0x88000000u;
    double fontSize = 24;
    bool textMultiline = false;
    int photoLayout = 0;       // 0 above, 1 below, 2 left, 3 right of the text
    double imageScale = 0.5;

    // Missing keys take the defaults above. A value of the wrong JSON type (a real where
    // an integer belongs, a number for the text...) throws JsonReadError.
    static WatermarkPrefs fromJson(const nlohmann::ordered_json& map);
    nlohmann::ordered_json toJson() const;
    WatermarkPrefs copyWith(std::optional<QString> imagePath, std::optional<QString> pngPath) const;
    bool operator==(const WatermarkPrefs&) const = default;
};
