#pragma once
// The channel graphics switched on for a scene as layers with canvas frames, for the
// layers list and scene markup, read from the studio's graphics state.

#include "app/models/live/elements/global_layer.h"
#include "app/screens/live_studio/canvas/canvas_graphics.h"

#include <vector>

class LiveScene;
class PcLayout;

class PcLayers {
public:
    explicit PcLayers(PcLayout& layout);

    std::vector<GlobalLayer> layerGlobals(const LiveScene& scene) const;
    // What the graphics state tells the canvas, for the studio's orientation and output.
    CanvasGraphics graphics() const;

private:
    PcLayout& layout_;
};
