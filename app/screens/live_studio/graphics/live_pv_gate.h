#pragma once
// The preview-monitor gate: how a channel-graphic message meant for the program engine
// must reach the preview engine. Positions follow the Preview scene only while the two
// monitors show different scenes; visibilities always follow the Preview scene's
// switches; the overlay never shows there. Pure: the scene state comes in whole.

#include "engine/encodable_value.h"

#include <QString>
#include <QStringList>

#include <optional>

struct PvGateScene {
    bool separate = false;                  // studio mode and Preview shows another scene
    std::optional<QStringList> stagePresetOff;   // none: there is no stage scene
    double logoCx = 0;                      // where the Preview monitor shows the logo
    double logoCy = 0;
    double logoScale = 0;
    double stampX = 0;                      // ... the clock
    double stampY = 0;
    double scrollPosY[2] = {0, 0};          // ... each ticker (output pixels, not rounded)
};

engine::EncodableMap pcPvGate(const QString& method, const engine::EncodableMap& arguments, const PvGateScene& scene);
