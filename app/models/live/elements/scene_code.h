#pragma once
// Scene markup: one live scene as tag text ("tk-scene", "tk-box", "tk-text", ...) in
// design-canvas pixels, written from a scene, read back into new elements, and the design
// guide that teaches the markup to an outside assistant. All static and pure.
//
// The reader takes text from outside (pasted from a chat or the clipboard): it runs in
// time linear in the text and memory bounded by it, never fails and never throws.

#include "app/models/live/elements/canvas_space.h"
#include "app/models/live/elements/global_layer.h"
#include "app/models/live/elements/scene_code_result.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class LiveScene;
class LiveVariables;
struct ElementStyle;

class SceneCode {
public:
    static constexpr int kMaxMarkup = 409600;     // UTF-16 units
    static constexpr int kMaxVector = 51200;
    static constexpr int kMaxElements = 200;
    static constexpr int kMaxLine = 500;

    // The colour with its alpha byte times the opacity (clamped to 0..1), rounded; the
    // colour bytes kept.
    static std::int64_t alpha(std::int64_t argb, double opacity);

    // ---- writer
    // The scene as markup for the orientation; globals are the graphics shown.
    static QString exportCode(const LiveScene& scene, const std::vector<GlobalLayer>& globals, bool portrait);
    static QString textCode(const LiveText& text, const ElementRect& rect, const CanvasSpace& canvas);
    static QString boxCode(const LiveScene& scene, int index, const QString& geometry);
    // The look declarations, each after one space; glyph for icons and vectors.
    static QString lookCss(const ElementStyle& style, bool glyph);
    static QString pos(const ElementRect& rect);
    // Half away from zero, no "-0"; with decimals, trailing zeros and point removed.
    static QString n(double value, int decimals = 0);
    // "#rrggbb", or "#rrggbbaa" when the alpha is not 255.
    static QString hex(std::int64_t argb);
    static QString attr(const QString& text);
    static QString text(const QString& text);

    // ---- reader
    static SceneCodeResult parse(QStringView markup, bool portrait);
    // Whether an SVG text is a drawing the vector renderer accepts. The services layer
    // installs the SVG reader here; without one, a text holding an "<svg" tag is taken.
    using VectorCheck = std::function<bool(const QString& svg)>;
    static void setVectorCheck(VectorCheck check);

    // Colour of a markup value: "#" forms and rgb()/rgba() by the SVG colour rule, or one
    // of 16 names; anything else (none, transparent, url(...)) is no colour.
    static std::optional<std::int64_t> parseColor(QStringView value);
    // Trimmed, lower case, runs of other characters than a-z, 0-9 and "_" made one "_",
    // "_" runs collapsed, one leading and trailing "_" dropped; 1..60 units or none.
    static std::optional<QString> varName(QStringView value);

    // ---- guide
    // The Markdown design guide for an orientation and the scene book's variables.
    static QString aiGuide(bool portrait, const LiveVariables& variables);
};
