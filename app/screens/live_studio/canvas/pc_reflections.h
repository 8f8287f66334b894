#pragma once
// A box's reflection on the canvas: which sources reflect, where a reflection sits on
// its target (the frame or another box), keeping it on the canvas, sending it to the
// engines, and the "Where to reflect?" menu that picks or removes it.

#include "app/models/live/scene_layout.h"

#include <QPoint>
#include <QRectF>

#include <optional>

class LiveScene;
class LiveSource;
class PcLayout;
class QWidget;
struct LiveReflection;

class PcReflections {
public:
    // The menu's value of "Remove reflection".
    static constexpr int kRemove = -99;

    static bool canReflect(const LiveSource& source);
    // The scene offers a target to box `index`: a frame or another box with a video or picture.
    static bool hasTarget(const LiveScene& scene, int index);
    // The reflection's target is still there (the frame, or a box holding a video or picture).
    static bool targetLive(const LiveScene& scene, const LiveReflection& refl);
    // The reflection of box `index` on a W × H canvas: the box's size, under the box moved
    // by (dx, dy); none without a reflection.
    static std::optional<QRectF> reflRect(const LiveScene& scene, bool portrait, int index, double W, double H);
    // Onto its target: top on the target's top, centred on it unless they overlap.
    static void place(const LiveScene& scene, bool portrait, int index, LiveReflection& refl);
    // At least 3 % of the reflection stays on the canvas each way.
    static void keepOnCanvas(const SceneRect& box, LiveReflection& refl);
    // To the preview engine, and to the program engine while the program scene is edited.
    static void push(PcLayout& layout, int index);
    // Opens the menu at `globalPos` (none with a notice when no target is offered).
    static void pick(PcLayout& layout, int index, QPoint globalPos, QWidget* parent);
    // What a choice of the menu does; applied only while the scene the menu opened on is
    // still the edited one.
    static void applyPick(PcLayout& layout, int index, int value);
    static void remove(PcLayout& layout, int index);
};
