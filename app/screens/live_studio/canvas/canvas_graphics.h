#pragma once
// The channel graphics (logo, clock, the two scroll tickers, the advertisement band and
// the overlay) as the canvas sees them: the one table of the names each graphic goes by
// in the scene and the desk, the graphics' settings the canvas reads, and their layers
// with canvas rectangles for a scene. Pure.

#include "app/models/live/elements/global_layer.h"

#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class LiveScene;

// One graphic's names: its element id in the flat element view, its graphic key
// (presetOff, layer rows "gfx:"), its key in a scene's layerPos, its value in a scene's
// hiddenLayers and its GlobalLayer key. Empty where the graphic has no such name.
struct CanvasGraphicNames {
    QString elementId;
    QString graphicKey;
    QString layerPosKey;
    QString hiddenLayer;
    QString globalKey;
};

// Logo, clock, ticker 1, ticker 2, advertisements, overlay.
const std::vector<CanvasGraphicNames>& canvasGraphicNames();
// The entry with that graphic key, or that GlobalLayer key; none for an unknown key.
std::optional<CanvasGraphicNames> canvasGraphicByGraphicKey(const QString& graphicKey);
std::optional<CanvasGraphicNames> canvasGraphicByGlobalKey(const QString& globalKey);

// What the live graphics layers tell the canvas (their settings, global values).
struct CanvasGraphics {
    struct Ticker {
        bool ready = false;      // the ticker can be shown at all
        bool masterOn = false;
        double barH = 48;        // output pixels
        double gapL = 0;
        double gapR = 0;
        double posY = 0;         // global distance of the bar above the bottom, output pixels
    };
    bool logoReady = false;      // a logo file is set
    bool logoMasterOn = false;
    double logoCx = 0.5;         // global centre and width, fractions of the canvas
    double logoCy = 0.5;
    double logoScale = 0.1;
    bool clockMasterOn = false;
    double clockX = 0.5;         // global centre, fractions of the canvas
    double clockY = 0.5;
    // The clock's width and height in pixels of a cw × ch canvas; none counts as 0 × 0.
    std::function<std::pair<double, double>(double cw, double ch)> clockSize;
    Ticker tickers[2];
    bool adsReady = false;       // there are advertisement items
    bool adsMasterOn = false;
};

// The logo (cx, cy, scale) and clock (x, y) in effect on a scene: its own layerPos
// entry when it keeps one, else the global values; a ticker's distance likewise.
struct CanvasLogoPos {
    double cx = 0;
    double cy = 0;
    double scale = 0;
};
CanvasLogoPos canvasSceneLogo(const CanvasGraphics& graphics, const LiveScene& scene);
std::pair<double, double> canvasSceneStamp(const CanvasGraphics& graphics, const LiveScene& scene);
double canvasSceneScrollPosY(const CanvasGraphics& graphics, const LiveScene& scene, int ticker);

// The shown graphics as layers of the scene, in the order logo, clock, scroll, scroll2,
// ads, with frames in pixels of the orientation's design canvas. An output side of 0 or
// less counts as the canvas side.
std::vector<GlobalLayer> canvasLayerGlobals(const CanvasGraphics& graphics, const LiveScene& scene, bool portrait,
                                            int outW, int outH);
