#pragma once
// Everything the text-sticker builder edits: the text, its style and the canvas, taken
// from the sticker being edited (or the new-sticker defaults) and turned back into a
// sticker record on "Done". The panels' rules live here too: the quick presets, the
// slider roundings and the canvas background modes.

#include <QString>

#include <cstdint>
#include <optional>

#include "app/models/sticker_item.h"

struct StickerBuilderState {
    enum class CanvasMode { none, solid, gradient };
    enum class Preset { clean, outlined, shadow, neon, pop3d, fire };

    QString text;
    QString fontFamily = QStringLiteral("Roboto");
    double fontSize = 140;
    std::uint32_t textColor = 0xFF000000u;
    bool isBold = true;
    bool isItalic = false;
    QString textAlign = QStringLiteral("center");
    double letterSpacing = 0;
    bool outlineEnabled = false;
    std::uint32_t outlineColor = 0xFF000000u;
    double outlineWidth = 2;
    bool shadowEnabled = false;
    std::uint32_t shadowColor = 0x80000000u;
    double shadowOffsetX = 2;
    double shadowOffsetY = 2;
    double shadowBlur = 4;
    bool gradientEnabled = false;
    std::uint32_t gradientTopColor = 0xFFFFEB3Bu;
    std::uint32_t gradientBottomColor = 0xFFF44336u;
    bool is3D = false;
    std::uint32_t threeDColor = 0xFF333333u;
    double threeDDepth = 4;
    bool bgEnabled = false;
    std::uint32_t bgColor = 0x80000000u;
    double bgPadding = 8;
    double bgRadius = 4;
    int stickerCanvasW = 800;
    int stickerCanvasH = 300;
    std::uint32_t canvasBgColor = 0;
    bool canvasTransparent = true;
    bool canvasBgGradient = false;
    std::uint32_t canvasBgColor2 = 0xFF000000u;
    QString canvasBgGradientDir = QStringLiteral("vertical");

    // The new-sticker defaults, or the edited sticker's values (mode None when its
    // canvas colour has no alpha and it has no gradient).
    static StickerBuilderState from(const std::optional<StickerItem>& editing);
    CanvasMode canvasMode() const;
    void setCanvasMode(CanvasMode mode);
    void applyPreset(Preset preset);
    // Canvas pixels kept free on each side for the effects.
    double effectPad() const;
    // Drawn 3D layers: the depth rounded, 1..5.
    int threeDLayers() const;

    // Slider setters with their stored roundings.
    void setFontSize(double v) { fontSize = v; }
    void setLetterSpacing(double v);
    void setOutlineWidth(double v);
    void setShadowBlur(double v);
    void setShadowOffsetX(double v);
    void setShadowOffsetY(double v);
    void setThreeDDepth(double v);

    // The finished sticker: this state with `id`, the trimmed `text` and `pngPath`. An
    // edited sticker keeps its place, size, display mode, timing and animations (a new
    // one gets the defaults).
    // `sticker` with the display mode, timing and animations a new sticker starts with.
    static StickerItem withDefaultTiming(StickerItem sticker);
    StickerItem toSticker(const QString& id, const QString& trimmedText, const std::optional<QString>& pngPath,
                          const std::optional<StickerItem>& editing) const;
};
