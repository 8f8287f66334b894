#pragma once
// The four panels of the text-sticker builder's right-hand column, built from its
// state on every rebuild: Font (family, bold, italic, alignment, size, spacing), Color
// (swatches, custom colour, gradient text, text background), Effects (quick presets,
// outline, shadow, 3D extrusion) and Canvas (size cards, background mode, colours and
// gradient direction). Controls write the state; sliders only redraw the canvas (the
// panel stays, so a drag goes on), every other control rebuilds the panel too.

#include <QColor>
#include <QString>

#include <cstdint>
#include <functional>

class QWidget;
struct StickerBuilderState;

struct StickerBuilderPanelHooks {
    std::function<void()> redraw;  // the canvas follows the state
    std::function<void()> rebuild; // the panel and the canvas follow the state
    std::function<void()> pickFont;
    // Opens the colour dialog on `current`; a chosen colour goes to `apply`.
    std::function<void(std::uint32_t current, std::function<void(std::uint32_t)> apply)> pickColor;
};

namespace StickerBuilderPanels {

// Text colours, gradient pairs and canvas sizes offered, in order.
extern const std::uint32_t kTextSwatches[10];
extern const std::pair<std::uint32_t, std::uint32_t> kGradientChips[8];
struct CanvasSize {
    int w, h;
    const char* label;
};
extern const CanvasSize kCanvasSizes[3];

QWidget* font(StickerBuilderState& state, const StickerBuilderPanelHooks& hooks, QWidget* parent);
QWidget* color(StickerBuilderState& state, const StickerBuilderPanelHooks& hooks, QWidget* parent);
QWidget* effects(StickerBuilderState& state, const StickerBuilderPanelHooks& hooks, QWidget* parent);
QWidget* canvas(StickerBuilderState& state, const StickerBuilderPanelHooks& hooks, QWidget* parent);

} // namespace StickerBuilderPanels
