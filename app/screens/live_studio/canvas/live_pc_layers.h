#pragma once
// The layers list's model: the rows of everything a scene draws, top layer first (the
// channel graphics switched on for it, stickers, texts and tables, boxes with their
// reflections, the frame and the background), and what a row's buttons and taps do:
// select, delete, lock, and the drag that reorders boxes among boxes and texts among
// texts. Also the channel graphics as layers with canvas frames, for the list and for
// scene markup.

#include "app/models/live/elements/global_layer.h"
#include "app/screens/live_studio/canvas/canvas_graphics.h"
#include "app/screens/live_studio/canvas/pc_layer_row.h"

#include <QCoreApplication>

#include <optional>
#include <vector>

class LiveScene;
class PcLayout;

class PcLayers {
    Q_DECLARE_TR_FUNCTIONS(PcLayers)

public:
    static constexpr int kRowHeight = 34;
    static constexpr int kListPad = 4;

    explicit PcLayers(PcLayout& layout);

    std::vector<GlobalLayer> layerGlobals(const LiveScene& scene) const;
    // What the graphics state tells the canvas, for the studio's orientation and output.
    CanvasGraphics graphics() const;

    // ---- Rows ----
    std::vector<PcLayerRow> layerRows(const LiveScene& scene) const;
    static bool layerDraggable(const PcLayerRow& row);
    static bool layerCanDelete(const PcLayerRow& row);
    // A box's pin, a text's lock or pin, the scene's frame lock; none for other rows.
    static std::optional<bool> layerLocked(const LiveScene& scene, const PcLayerRow& row);
    bool layerSelected(const LiveScene& scene, const PcLayerRow& row) const;

    // ---- What the rows do ----
    // A tap; with `multi` (Shift without Ctrl) in layout mode a box, text or table row
    // joins the group instead when the multi-selection takes it.
    void layerPick(const PcLayerRow& row, bool multi = false);
    void layerDelete(LiveScene& scene, const PcLayerRow& row);
    void layerToggleLock(LiveScene& scene, const PcLayerRow& row);
    // A dragged row from `from` to the gap `to` as the list reports it (counted before the
    // dragged row is taken out). Boxes move only among boxes, texts among texts.
    void layerReorder(LiveScene& scene, const std::vector<PcLayerRow>& rows, int from, int to);
    // The drop gap for a pointer at `y` in the list's content (34 px a row after 4 px).
    static int dropIndex(double y, int rowCount);

private:
    PcLayout& layout_;
};
