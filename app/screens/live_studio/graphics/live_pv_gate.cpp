/*
 * Turns a message made for the program engine into the one the preview engine gets. While the
 * monitors show different scenes, a position message takes the Preview scene's coordinates and is
 * done; otherwise a visibility message may be forced to hidden, and whatever else comes in passes
 * unchanged. The result depends on the arguments alone, and changes are made to copies, so the
 * caller's message stays as it was.
 */
#include "app/screens/live_studio/graphics/live_pv_gate.h"

#include "app/models/live/elements/channel_graphic_names.h"
#include "app/screens/live_studio/graphics/live_ticker_settings.h"

using engine::EncodableMap;
using engine::EncodableValue;

namespace {
namespace live_pv_gate_parts {

// The number may arrive as a 32-bit or 64-bit integer or as a double, so each is tried. A missing
// "idx" or another type counts as ticker 0, and a double loses its fraction.
int tickerIndex(const EncodableMap& arguments)
{
    const auto it = arguments.find(EncodableValue("idx"));
    if (it == arguments.end())
        return 0;
    if (const auto* i = std::get_if<int32_t>(&it->second.variant()))
        return *i;
    if (const auto* l = std::get_if<int64_t>(&it->second.variant()))
        return int(*l);
    if (const auto* d = std::get_if<double>(&it->second.variant()))
        return int(*d);
    return 0;
}

// The graphic a visibility message names; none for any other method.
const ChannelGraphicNames* visibilityGraphic(const QString& method, const EncodableMap& arguments)
{
    if (method == QLatin1String("setLogoVisible"))
        return &channelGraphicNames(ChannelGraphic::logo);
    if (method == QLatin1String("setOverlayVisible"))
        return &channelGraphicNames(ChannelGraphic::overlay);
    if (method == QLatin1String("setStampVisible"))
        return &channelGraphicNames(ChannelGraphic::clock);
    if (method == QLatin1String("setScrollVisible"))
        return &tickerGraphicNames(tickerIndex(arguments));
    return nullptr;
}

// An empty result means that there is no position to replace, and pcPvGate goes on to the
// visibility check with the message as it came.
std::optional<EncodableMap> movedForPreview(const QString& method, const EncodableMap& arguments,
                                            const PvGateScene& scene)
{
    EncodableMap out = arguments;
    if (method == QLatin1String("updateLogo")) {
        out[EncodableValue("cx")] = scene.logoCx;
        out[EncodableValue("cy")] = scene.logoCy;
        out[EncodableValue("scale")] = scene.logoScale;
        return out;
    }
    if (method == QLatin1String("setStamp")) {
        // The clock's place lies inside the nested "style" map. That map is copied, changed and
        // put back, so its other entries survive; a message without such a map has no position to
        // change.
        const auto it = arguments.find(EncodableValue("style"));
        if (it == arguments.end())
            return std::nullopt;
        const auto* style = std::get_if<EncodableMap>(&it->second.variant());
        if (!style)
            return std::nullopt;
        EncodableMap moved = *style;
        moved[EncodableValue("posX")] = scene.stampX;
        moved[EncodableValue("posY")] = scene.stampY;
        out[EncodableValue("style")] = std::move(moved);
        return out;
    }
    if (method == QLatin1String("updateScroll")) {
        const int idx = tickerIndex(arguments);
        // The scene's value is not rounded, so it is rounded here for the message. Any index but 1
        // reads the first slot, which keeps the access inside the two-element array.
        out[EncodableValue("posY")] = roundAway(scene.scrollPosY[idx == 1 ? 1 : 0]);
        return out;
    }
    return std::nullopt;
}

} // namespace live_pv_gate_parts
} // namespace

namespace lpg = live_pv_gate_parts;

EncodableMap pcPvGate(const QString& method, const EncodableMap& arguments, const PvGateScene& scene)
{
    // When both monitors show the same scene, the program's positions are right for the preview
    // too and are left alone.
    if (scene.separate) {
        if (std::optional<EncodableMap> moved = lpg::movedForPreview(method, arguments, scene))
            return *moved;
    }
    const ChannelGraphicNames* graphic = lpg::visibilityGraphic(method, arguments);
    if (!graphic)
        return arguments;
    // The overlay is hidden in every case. The other graphics are hidden only when there is a
    // stage scene and its list of switched-off graphics holds their key; with no stage scene the
    // message keeps its own value.
    const bool hidden = graphic->graphic == ChannelGraphic::overlay
        || (scene.stagePresetOff && scene.stagePresetOff->contains(graphic->presetKey));
    if (!hidden)
        return arguments;
    // The gate can only switch off: a message that already says false is never turned into true.
    EncodableMap out = arguments;
    out[EncodableValue("visible")] = false;
    return out;
}
