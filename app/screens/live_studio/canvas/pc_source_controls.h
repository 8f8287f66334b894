#pragma once
// The small buttons in the top-right corner of every box of the program's scene that
// plays a video (sound, loop) or shows a web page (let the page take the mouse), laid
// over the program preview so the operator steers what is on air without a panel.

#include "app/screens/live_studio/canvas/pc_overlay_item.h"

#include <vector>

class PcLayout;

class PcSourceControls {
public:
    static constexpr double kMinW = 56;
    static constexpr double kMinH = 34;
    static constexpr double kButton = 22;

    // On a program preview of W × H px; empty when the program has no such box shown
    // large enough.
    static std::vector<PcOverlayItem> build(PcLayout& layout, double W, double H);
};
