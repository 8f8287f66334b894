#pragma once
// The scene's boxes over a preview of W × H px as overlay items, in stacking order: one
// layer per box (its look says empty, selected or on air), then the round edit buttons
// that select a box's source, then, in studio mode, the play buttons that play a cued
// video in the Preview.

#include "app/screens/live_studio/canvas/pc_overlay_item.h"

#include <vector>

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
    // The "Add source" label of an empty box: 2 icon and text, 1 icon alone, 0 nothing.
    static int emptyLabelParts(double boxW, double boxH);
};
