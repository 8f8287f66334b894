#pragma once
// The channel graphics switched on for the edited scene as layers with canvas frames,
// for the layers list and scene markup. The live graphics layers answer `graphics`;
// until they do, no graphic is shown.

#include "app/models/live/elements/global_layer.h"
#include "app/screens/live_studio/canvas/canvas_graphics.h"

#include <functional>
#include <vector>

class LiveScene;
class PcLayout;

class PcLayers {
public:
    explicit PcLayers(PcLayout& layout);

    std::function<CanvasGraphics()> graphics;

    std::vector<GlobalLayer> layerGlobals(const LiveScene& scene) const;

private:
    PcLayout& layout_;
};
