#include "app/screens/live_studio/canvas/live_pc_layers.h"

#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/live_studio_state.h"

PcLayers::PcLayers(PcLayout& layout)
    : layout_(layout)
{
}

std::vector<GlobalLayer> PcLayers::layerGlobals(const LiveScene& scene) const
{
    const CanvasGraphics shown = graphics ? graphics() : CanvasGraphics();
    const LiveStudioState& s = layout_.state();
    return canvasLayerGlobals(shown, scene, s.portrait(), s.outW(), s.outH());
}
