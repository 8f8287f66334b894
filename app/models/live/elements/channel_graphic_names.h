#pragma once
// The one table of the names each channel graphic goes by: its preset key (the scene's
// `presetOff`, the master switch and the desk lists), its name in a scene's
// `hiddenLayers`, its key in a scene's `layerPos` and the key the engine bridge
// remembers its messages under. Every other place asks this table for a name.

#include <QString>

enum class ChannelGraphic { logo, clock, scroll1, scroll2, overlay, ads };

struct ChannelGraphicNames {
    ChannelGraphic graphic;
    QString presetKey;
    QString hiddenLayer;      // empty: the graphic cannot be hidden per scene
    QString layerPosKey;      // empty: the graphic has no position of its own per scene
    // Appended to the method name to make the remembered key; empty: the method alone.
    QString rememberedSuffix;

    QString rememberedKey(const QString& method) const { return method + rememberedSuffix; }
};

const ChannelGraphicNames& channelGraphicNames(ChannelGraphic graphic);
// A ticker by its index (0 or 1; anything else counts as 0).
const ChannelGraphicNames& tickerGraphicNames(int index);
// The graphic with that preset key; nullptr for an unknown key.
const ChannelGraphicNames* channelGraphicByPresetKey(const QString& presetKey);
