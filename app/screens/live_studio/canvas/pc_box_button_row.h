#pragma once
// The selected box's row of badges on the studio canvas (source tag, lock, picture pan,
// layer up and down, reflection, delete) and what they do: the layer stack of boxes and
// the frame with its one-step reorder, the box lock and the canvas's delete command.

#include "app/screens/live_studio/canvas/pc_overlay_item.h"

#include <QColor>
#include <QRectF>
#include <QString>

#include <functional>

#include <vector>

class LiveScene;
class QPainter;
class PcLayout;

class PcBoxButtonRow {
public:
    static constexpr double kBadge = 18;
    static constexpr double kStep = 20;   // a badge and the 2 px after it

    struct Place {
        double left = 0;
        double top = 0;
        bool below = false;   // the row went under the box (a fit bar there moves down)
    };
    // One rounded badge at (0, 0): its fill, a painted icon, a tooltip and a tap (none: inert).
    static PcOverlayItem badge(const QString& key, QColor fill, std::function<void(QPainter&, const QRectF&)> icon,
                               const QString& tooltip, std::function<void()> tap);
    // Where a row of `badges` goes for a box on a W × H canvas (px): inside its top-left
    // corner when it fits, else above it, else below it; always kept on the canvas.
    static Place place(int badges, const QRectF& box, double W, double H);
    // The row of box `index` of the edited scene, the box at `box` (canvas px).
    static std::vector<PcOverlayItem> build(PcLayout& layout, int index, const QRectF& box, double W, double H,
                                            bool* below = nullptr);

    // Bottom first: box indices, −1 for the frame picture (boxes drawn above it after it).
    static std::vector<int> layerStack(const LiveScene& scene, bool portrait);
    static bool canLayerStep(PcLayout& layout, int index, bool up);
    // Swaps the box with its neighbour in the stack; ranks and the above-frame flags follow.
    static void layerStep(PcLayout& layout, int index, bool up);
    static void toggleBoxLock(PcLayout& layout, int index);
    // Deletes what is selected: a reflection alone, a text or a box (each refused with a
    // notice when locked, and a table cell always).
    static void layoutDelete(PcLayout& layout);
};
