#pragma once
// One text line of a text input box, with its own style.

#include "app/models/json_read.h"

#include <QString>

#include <cstdint>
#include <optional>

struct TextDataItem {
    QString text;
    QString fontFamily = QStringLiteral("Poppins");
    double fontSize = 40.0;
    std::uint32_t color = 0xFFFFFFFFu;          // ARGB; JSON "#AARRGGBB"
    QString animation = QStringLiteral("slideleft");
    int duration = 3000;                         // ms
    bool isBold = true;
    bool isItalic = false;
    int fontWeight = 700;
    QString textAlign = QStringLiteral("center");
    double lineHeight = 1.0;
    bool strokeEnabled = false;
    std::uint32_t strokeColor = 0xFF000000u;
    double strokeWidth = 2.0;
    bool shadowEnabled = false;
    std::uint32_t shadowColor = 0x80000000u;
    double shadowBlur = 4.0;
    double shadowDx = 2.0;
    double shadowDy = 2.0;
    std::optional<QString> pngBase64;            // carried through unchanged

    // duration and fontWeight take integers only; fontWeight defaults to 700 for a bold
    // line, else 400. A colour text whose digits are not hexadecimal fails the read.
    static TextDataItem fromJson(const Json& map);
    Json toJson() const;

    // "#" and eight upper-case hexadecimal digits AARRGGBB.
    static QString colorToHex(std::uint32_t argb);
    // Absent or shorter than two characters: opaque white. Otherwise the first
    // character is dropped and the rest read as hexadecimal (six digits give alpha 0).
    static std::uint32_t colorFromHex(const std::optional<QString>& text);
};
