#pragma once
// One element of the flat view of a live scene (SceneElements): what it is, where it
// lies in design-canvas pixels, how it stacks, its look and animation, and where the
// scene stores it (ElementOrigin), so an edit can be written back.

#include "app/models/json_read.h"
#include "app/models/live/elements/element_rect.h"
#include "app/models/live/elements/element_style.h"

#include <QString>

#include <optional>

enum class ElementScope { scene, global };
const char* elementScopeName(ElementScope scope);

// Every step the element view builds eases out.
enum class AnimEasing { easeOut };

struct AnimStep {
    QString kind;     // the animation's name
    int ms = 0;
    int delay = 0;    // milliseconds before the step starts
    AnimEasing easing = AnimEasing::easeOut;

    // kind, ms, and delay only when not 0; the easing is not written.
    Json toJson() const;
    bool operator==(const AnimStep&) const = default;
};

struct ElementAnim {
    std::optional<AnimStep> in;
    std::optional<AnimStep> out;

    bool hasStep() const { return in || out; }
    Json toJson() const;
    bool operator==(const ElementAnim&) const = default;
};

// Where an element is stored: kind "background", "box", "frame", "text", "table",
// "sticker" or "global"; index of a box or sticker; ref of a text box, table, sticker or
// global graphic.
struct ElementOrigin {
    QString kind;
    std::optional<int> index;
    std::optional<QString> ref;

    QString toString() const;
    bool operator==(const ElementOrigin&) const = default;
};

struct LiveElement {
    QString id;
    QString type;   // "background", "media", "frame", "text", "image", "shape", "table", ...
    QString name;
    ElementRect frame;
    double rotation = 0;
    double opacity = 1;
    int z = 0;
    bool visible = true;
    bool locked = false;
    ElementScope scope = ElementScope::scene;
    ElementStyle style;
    ElementAnim anim;
    Json props = Json::object();   // type-specific, in the view's order
    std::optional<QString> parent;
    ElementOrigin origin;

    // Sparse: rotation, opacity, flags, scope, style, anim, props and parent only when
    // they differ from their defaults.
    Json toJson() const;
    // "LiveElement(id, type, z N, ElementRect(...))".
    QString toString() const;
    bool operator==(const LiveElement&) const = default;
};
