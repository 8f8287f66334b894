#pragma once
// One sticker of a step: a styled text rendered to an image, or a picked image, with
// its place and size on the frame and when and how it shows.

#include "app/models/json_read.h"

#include <QString>

#include <cstdint>
#include <optional>

struct StickerItem {
    QString id;
    QString text;
    QString type = QStringLiteral("text");          // "text" or "image"
    std::optional<QString> imagePath;
    QString fontFamily = QStringLiteral("Roboto");
    double fontSize = 48.0;
    std::uint32_t textColor = 0xFFFFFFFFu;
    bool isBold = true;
    bool isItalic = false;
    QString textAlign = QStringLiteral("center");
    bool outlineEnabled = false;
    std::uint32_t outlineColor = 0xFF000000u;
    double outlineWidth = 2.0;
    bool shadowEnabled = false;
    std::uint32_t shadowColor = 0x80000000u;
    double shadowOffsetX = 2.0;
    double shadowOffsetY = 2.0;
    double shadowBlur = 4.0;
    bool gradientEnabled = false;
    std::uint32_t gradientTopColor = 0xFFFFEB3Bu;
    std::uint32_t gradientBottomColor = 0xFFF44336u;
    bool is3D = false;
    std::uint32_t threeDColor = 0xFF333333u;
    double threeDDepth = 4.0;
    bool bgEnabled = false;
    std::uint32_t bgColor = 0x80000000u;
    double bgPadding = 8.0;
    double bgRadius = 4.0;
    double letterSpacing = 0.0;
    double posX = 0.5;                               // centre, fraction of frame width
    double posY = 0.5;                               // centre, fraction of frame height
    double scale = 0.2;                              // width, fraction of frame width
    QString displayMode = QStringLiteral("default"); // "default", "once" or "loop"
    double inDelay = 0.0;
    double stayTime = 3.0;
    double repeatTime = 5.0;
    QString inAnimation = QStringLiteral("none");
    QString outAnimation = QStringLiteral("none");
    double inAnimDuration = 0.5;
    double outAnimDuration = 0.5;
    int stickerCanvasW = 500;
    int stickerCanvasH = 500;
    std::uint32_t canvasBgColor = 0;
    bool canvasBgGradient = false;
    std::uint32_t canvasBgColor2 = 0xFF000000u;
    QString canvasBgGradientDir = QStringLiteral("vertical");
    std::optional<QString> pngPath;

    // Every key optional; a wrong JSON type throws JsonReadError.
    static StickerItem fromJson(const Json& map);
    Json toJson() const;
    // Written and read back: values the writer leaves out return to their defaults.
    StickerItem copyWith() const;

    // Height the live scene gives a sticker of the given drawn width.
    double liveHeightFor(double width) const;

    bool operator==(const StickerItem&) const = default;
};
