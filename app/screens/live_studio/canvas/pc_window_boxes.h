#pragma once
// The scene's boxes over a preview of W × H px as overlay items, in stacking order: one
// layer per box (its look says empty, selected or on air), then the round edit buttons
// that select a box's source, then, in studio mode, the play buttons that play a cued
// video in the Preview.

#include "app/screens/live_studio/canvas/pc_overlay_item.h"

#include <Qt>

#include <optional>
#include <vector>

class LiveScene;
class PcLayout;

struct PcBoxLayerFlags {
    bool boxes = true;
    bool editButtons = true;
    bool emptyOnly = false;
    bool handlesForSelected = false;
    bool onAir = false;
    bool skipSelected = true;
    bool deskStage = false;   // built for the desk's stage monitor (studio mode)
};

class PcWindowBoxes {
public:
    static std::vector<PcOverlayItem> build(PcLayout& layout, double W, double H, const PcBoxLayerFlags& flags);
    // Selects the source in box `index` of the stage scene and shows its panel.
    static void selectSourceWindow(PcLayout& layout, int index);
    // The boxes under a canvas point (px of a W × H canvas), topmost first, edges
    // inclusive; none for a scene on its preset layout.
    static std::vector<int> boxesAt(const LiveScene& scene, bool portrait, QPointF at, double W, double H);
    // The boxes of any scene (a preset layout too) under the point, topmost first; the
    // right and bottom edges count as inside only when `farEdgesInside`.
    static std::vector<int> boxesUnder(const LiveScene& scene, bool portrait, QPointF at, double W, double H,
                                       bool farEdgesInside);
    // The box a click chooses among `under` (topmost first): the topmost, or with Alt the
    // one below the selected, wrapping round (the second when the selected is not there).
    static int clickChoice(const std::vector<int>& under, int clicked, std::optional<int> selected, bool alt);
    // The box a drag starting on `pressed` moves: the selected one when it lies under the point.
    static int pressTarget(const std::vector<int>& under, int pressed, std::optional<int> selected);
    // A click on box `clicked` of the stage at `at` (px of a W × H stage): Shift offers the
    // box to the multi-selection first; otherwise the topmost box there, or with Alt the
    // next one down, is selected.
    static void boxClick(PcLayout& layout, int clicked, QPointF at, double W, double H, Qt::KeyboardModifiers mods);
    // The add-source button in an empty box on the desk's stage (none in a box too small).
    static std::optional<PcOverlayItem> emptyAddButton(PcLayout& layout, int index, const QRectF& box);
    // The "Add source" label of an empty box: 2 icon and text, 1 icon alone, 0 nothing.
    static int emptyLabelParts(double boxW, double boxH);
};
