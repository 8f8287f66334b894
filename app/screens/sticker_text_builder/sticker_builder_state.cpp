/*
 * Carries a text sticker's style between the saved record and the builder's editable state, and
 * holds the rules for changing it. from() fills the state, the setters and applyPreset() change it
 * in place, and toSticker() writes it back over the edited record or a fresh one. The canvas mode
 * is not stored as one value: two flags encode it, and canvasMode() and setCanvasMode() translate.
 * A style field added later has to be copied in both from() and toSticker(), or it is lost on one
 * of the two ways.
 */
#include "app/screens/sticker_text_builder/sticker_builder_state.h"

#include <algorithm>
#include <cmath>

namespace {

// Rounds to one decimal, halves away from zero: 1.26 becomes 13 / 10 = 1.3, and -1.26 becomes
// -1.3.
double builderRoundTenth(double v) { return std::round(v * 10) / 10; }

} // namespace

StickerBuilderState StickerBuilderState::from(const std::optional<StickerItem>& editing)
{
    StickerBuilderState st;
    if (!editing)
        return st;
    const StickerItem& s = *editing;
    st.text = s.text;
    st.fontFamily = s.fontFamily;
    st.fontSize = s.fontSize;
    st.textColor = s.textColor;
    st.isBold = s.isBold;
    st.isItalic = s.isItalic;
    st.textAlign = s.textAlign;
    st.letterSpacing = s.letterSpacing;
    st.outlineEnabled = s.outlineEnabled;
    st.outlineColor = s.outlineColor;
    st.outlineWidth = s.outlineWidth;
    st.shadowEnabled = s.shadowEnabled;
    st.shadowColor = s.shadowColor;
    st.shadowOffsetX = s.shadowOffsetX;
    st.shadowOffsetY = s.shadowOffsetY;
    st.shadowBlur = s.shadowBlur;
    st.gradientEnabled = s.gradientEnabled;
    st.gradientTopColor = s.gradientTopColor;
    st.gradientBottomColor = s.gradientBottomColor;
    st.is3D = s.is3D;
    st.threeDColor = s.threeDColor;
    st.threeDDepth = s.threeDDepth;
    st.bgEnabled = s.bgEnabled;
    st.bgColor = s.bgColor;
    st.bgPadding = s.bgPadding;
    st.bgRadius = s.bgRadius;
    st.stickerCanvasW = s.stickerCanvasW;
    st.stickerCanvasH = s.stickerCanvasH;
    st.canvasBgColor = s.canvasBgColor;
    st.canvasBgGradient = s.canvasBgGradient;
    st.canvasBgColor2 = s.canvasBgColor2;
    st.canvasBgGradientDir = s.canvasBgGradientDir;
    // The mode is worked out from the record, which has no flag for "none". A gradient whose first
    // colour is fully clear still counts as a gradient, so its second colour is not lost.
    st.canvasTransparent = (s.canvasBgColor >> 24) == 0 && !s.canvasBgGradient;
    return st;
}

StickerBuilderState::CanvasMode StickerBuilderState::canvasMode() const
{
    // The transparent flag is tested first, so it wins if both flags are ever set directly on the
    // public fields.
    if (canvasTransparent)
        return CanvasMode::none;
    return canvasBgGradient ? CanvasMode::gradient : CanvasMode::solid;
}

void StickerBuilderState::setCanvasMode(CanvasMode mode)
{
    // Both flags are written together, so they cannot contradict each other after this call.
    // Choosing none leaves canvasBgColor alone, and going back to solid in the same session brings
    // the earlier colour back.
    canvasTransparent = mode == CanvasMode::none;
    canvasBgGradient = mode == CanvasMode::gradient;
    // A first background gets a colour of its own rather than invisible black.
    if (mode == CanvasMode::solid && canvasBgColor == 0)
        canvasBgColor = 0xFF1A1A2Eu;
    if (mode == CanvasMode::gradient && canvasBgColor == 0)
        canvasBgColor = 0xFF1A237Eu;
}

void StickerBuilderState::applyPreset(Preset preset)
{
    // Presets replace one another: the three effects are switched off first and the chosen one
    // turns on what it needs. Colours and widths of effects left off stay stored, and shadow
    // offsets, text colour and text gradient are not touched.
    outlineEnabled = shadowEnabled = is3D = false;
    switch (preset) {
    case Preset::clean:
        break;
    case Preset::outlined:
        outlineEnabled = true;
        outlineColor = 0xFFFFFFFFu;
        outlineWidth = 3;
        break;
    case Preset::shadow:
        shadowEnabled = true;
        shadowColor = 0x80000000u;
        shadowBlur = 6;
        break;
    case Preset::neon:
        outlineEnabled = shadowEnabled = true;
        outlineColor = shadowColor = 0xFF00FFFFu;
        outlineWidth = 2;
        shadowBlur = 12;
        break;
    case Preset::pop3d:
        is3D = true;
        threeDColor = 0xFF333333u;
        threeDDepth = 5;
        break;
    case Preset::fire:
        outlineEnabled = shadowEnabled = true;
        outlineColor = 0xFFFF6D00u;
        outlineWidth = 2;
        shadowColor = 0xFFFF0000u;
        shadowBlur = 10;
        break;
    }
}

double StickerBuilderState::effectPad() const
{
    // Only effects that are on take room. Neon with the default vertical offset of 2 gives 8 + 2
    // (outline) + 12 + 2 (shadow) = 24. The sum is in canvas pixels, so a scaled drawing must
    // multiply it by its scale.
    return 8 + (is3D ? threeDDepth : 0) + (outlineEnabled ? outlineWidth : 0)
           + (shadowEnabled ? shadowBlur + std::abs(shadowOffsetY) : 0) + (bgEnabled ? bgPadding : 0);
}

// A depth of 4 gives 4 layers, 0 still gives 1 and 9 stops at 5. effectPad() uses the unclamped
// depth.
int StickerBuilderState::threeDLayers() const { return std::clamp(int(std::lround(threeDDepth)), 1, 5); }

void StickerBuilderState::setLetterSpacing(double v) { letterSpacing = builderRoundTenth(v); }
void StickerBuilderState::setOutlineWidth(double v) { outlineWidth = builderRoundTenth(v); }
void StickerBuilderState::setShadowBlur(double v) { shadowBlur = std::round(v); }
void StickerBuilderState::setShadowOffsetX(double v) { shadowOffsetX = std::round(v); }
void StickerBuilderState::setShadowOffsetY(double v) { shadowOffsetY = std::round(v); }
void StickerBuilderState::setThreeDDepth(double v) { threeDDepth = std::round(v); }

StickerItem StickerBuilderState::withDefaultTiming(StickerItem s)
{
    // A default-constructed record supplies the values, so the defaults are kept in one place, the
    // StickerItem type. The argument is a copy; its other fields, such as id, style and canvas,
    // pass through unchanged.
    const StickerItem fresh;
    s.displayMode = fresh.displayMode;
    s.inDelay = fresh.inDelay;
    s.stayTime = fresh.stayTime;
    s.repeatTime = fresh.repeatTime;
    s.inAnimation = fresh.inAnimation;
    s.outAnimation = fresh.outAnimation;
    s.inAnimDuration = fresh.inAnimDuration;
    s.outAnimDuration = fresh.outAnimDuration;
    return s;
}

StickerItem StickerBuilderState::toSticker(const QString& id, const QString& trimmedText, const std::optional<QString>& pngPath,
                                           const std::optional<StickerItem>& editing) const
{
    // An edited sticker keeps what this page does not show (place, size, timing,
    // animations); a new one starts from the record's defaults.
    StickerItem s = editing ? *editing : StickerItem();
    s.id = id;
    s.text = trimmedText;
    s.type = QStringLiteral("text");
    // The record now describes a text sticker, so an image path carried over from the edited
    // record is cleared; the rendered picture goes into pngPath below.
    s.imagePath.reset();
    s.fontFamily = fontFamily;
    s.fontSize = fontSize;
    s.textColor = textColor;
    s.isBold = isBold;
    s.isItalic = isItalic;
    s.textAlign = textAlign;
    s.letterSpacing = letterSpacing;
    s.outlineEnabled = outlineEnabled;
    s.outlineColor = outlineColor;
    s.outlineWidth = outlineWidth;
    s.shadowEnabled = shadowEnabled;
    s.shadowColor = shadowColor;
    s.shadowOffsetX = shadowOffsetX;
    s.shadowOffsetY = shadowOffsetY;
    s.shadowBlur = shadowBlur;
    s.gradientEnabled = gradientEnabled;
    s.gradientTopColor = gradientTopColor;
    s.gradientBottomColor = gradientBottomColor;
    s.is3D = is3D;
    s.threeDColor = threeDColor;
    s.threeDDepth = threeDDepth;
    s.bgEnabled = bgEnabled;
    s.bgColor = bgColor;
    s.bgPadding = bgPadding;
    s.bgRadius = bgRadius;
    s.stickerCanvasW = stickerCanvasW;
    s.stickerCanvasH = stickerCanvasH;
    // Mode none is saved as colour 0 without a gradient, which from() reads back as transparent. A
    // colour still held in the state from an earlier solid mode would otherwise make the canvas
    // opaque on the next edit.
    s.canvasBgColor = canvasMode() == CanvasMode::none ? 0 : canvasBgColor;
    s.canvasBgGradient = canvasMode() == CanvasMode::gradient;
    s.canvasBgColor2 = canvasBgColor2;
    s.canvasBgGradientDir = canvasBgGradientDir;
    s.pngPath = pngPath;
    return s;
}
