#include "app/screens/live_studio/canvas/live_pc_layers.h"

#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/graphics/live_graphics_state.h"
#include "app/screens/live_studio/live_studio_state.h"

PcLayers::PcLayers(PcLayout& layout)
    : layout_(layout)
{
}

CanvasGraphics PcLayers::graphics() const
{
    const LiveStudioState& s = layout_.state();
    const LiveGraphicsState& g = s.graphics;
    CanvasGraphics out;
    out.logoReady = livePresetReady(s, QStringLiteral("logo"));
    out.logoMasterOn = livePresetMasterOn(s, QStringLiteral("logo"));
    out.logoCx = g.logoGlobalCx;
    out.logoCy = g.logoGlobalCy;
    out.logoScale = g.logoGlobalScale;
    out.clockMasterOn = livePresetMasterOn(s, QStringLiteral("clock"));
    out.clockX = g.stampGlobalX;
    out.clockY = g.stampGlobalY;
    const int outH = s.outH();
    out.clockSize = [g, outH](double cw, double ch) { return liveClockSize(g, cw, ch, outH); };
    for (int i = 0; i < 2; ++i) {
        const QString key = i == 0 ? QStringLiteral("scroll0") : QStringLiteral("scroll1");
        CanvasGraphics::Ticker& t = out.tickers[i];
        t.ready = livePresetReady(s, key);
        t.masterOn = livePresetMasterOn(s, key);
        t.barH = g.tickers[i].barH;
        t.gapL = g.tickers[i].gapL;
        t.gapR = g.tickers[i].gapR;
        t.posY = g.tickers[i].posY;
    }
    out.adsReady = livePresetReady(s, QStringLiteral("ads"));
    out.adsMasterOn = livePresetMasterOn(s, QStringLiteral("ads"));
    return out;
}

std::vector<GlobalLayer> PcLayers::layerGlobals(const LiveScene& scene) const
{
    const LiveStudioState& s = layout_.state();
    return canvasLayerGlobals(graphics(), scene, s.portrait(), s.outW(), s.outH());
}
