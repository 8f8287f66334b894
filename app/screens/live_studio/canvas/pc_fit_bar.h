#pragma once
// The fit bar on the selected box: its three fit modes (stretch, fit with a blurred
// backdrop, fill) and the two flips, and applying a mode, which starts the picture's
// framing afresh.

#include "app/screens/live_studio/canvas/pc_overlay_item.h"

#include <QRectF>

#include <vector>

class LiveSource;
class PcLayout;

class PcFitBar {
public:
    static constexpr double kW = 146;
    static constexpr double kH = 24;

    // The bar's place for a box at `box` on a W × H canvas (px): inside its lower edge
    // when the box is large enough, else under it (further down when the button row sits
    // there); kept on the canvas.
    static QRectF place(const QRectF& box, double W, double H, bool rowBelow);
    // The bar of box `index` in `slot`.
    static std::vector<PcOverlayItem> build(PcLayout& layout, int index, const LiveSource& source, const QRectF& slot);
    // Mode 0 fill, 1 fit (with the blurred backdrop unless keyed), 2 stretch: zoom,
    // offsets and crop start again; opacity and stretch stay.
    static void applyFit(PcLayout& layout, int index, int mode);
    // The blurred backdrop of a fitted picture, sent to the program engine while it shows
    // the edited scene.
    static void setFitBlur(PcLayout& layout, int index, bool on);
    // A finished source edit: an undo step on the edited scene in studio mode, else a save.
    static void srcEditDone(PcLayout& layout);
};
