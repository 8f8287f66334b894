/*
 * Works out where the channel graphics sit on the canvas for one scene. Global settings arrive in
 * CanvasGraphics, and numbers in the scene's layerPos override them one by one. canvasLayerGlobals
 * carries the main path: it takes the position in effect from the canvasScene... functions, turns
 * it into canvas pixels and appends a GlobalLayer for a graphic that is shown, asking the name
 * table whether the scene has its own entry. The scene is only read, and the table is the only
 * state kept between calls.
 */
#include "app/screens/live_studio/canvas/canvas_graphics.h"

#include "app/models/live/elements/canvas_space.h"
#include "app/models/live/elements/channel_graphic_names.h"
#include "app/models/live/live_scene.h"
#include "app/utils/tolerant_clamp.h"

namespace {
namespace canvas_graphics_parts {

// A number of a scene's layerPos entry, when the scene keeps the entry and the number.
std::optional<double> layerNumber(const LiveScene& scene, const char* entry, const char* key)
{
    if (!scene.layerPos.is_object())
        return std::nullopt;
    const auto found = scene.layerPos.find(entry);
    if (found == scene.layerPos.end() || !found->is_object())
        return std::nullopt;
    const auto value = found->find(key);
    // The type test keeps get from throwing on a string or null, so a malformed number falls back
    // just as a missing one does.
    if (value == found->end() || !value->is_number())
        return std::nullopt;
    return value->get<double>();
}

bool keepsLayer(const LiveScene& scene, const QString& layerPosKey)
{
    // Asks only for presence: an entry of the wrong type still counts as kept, although
    // layerNumber then reads nothing from it.
    return !layerPosKey.isEmpty() && scene.layerPos.is_object() && scene.layerPos.contains(layerPosKey.toStdString());
}

} // namespace canvas_graphics_parts
} // namespace

namespace cgp = canvas_graphics_parts;

const std::vector<CanvasGraphicNames>& canvasGraphicNames()
{
    // The scene's names come from the one table of channel-graphic names; the element id
    // and the layer key are the canvas's own.
    const auto entry = [](ChannelGraphic graphic, const char* canvasKey) {
        const ChannelGraphicNames& names = channelGraphicNames(graphic);
        const QString key = QString::fromLatin1(canvasKey);
        // The canvas key fills both elementId and globalKey. The order must follow the struct's
        // fields: all are QString, so a swap would still compile.
        return CanvasGraphicNames{key, names.presetKey, names.layerPosKey, names.hiddenLayer, key};
    };
    // Built on the first call and never changed, so the returned reference stays valid. Ticker 1
    // is "scroll", not "scroll1"; canvasLayerGlobals passes these same words to the lookup.
    static const std::vector<CanvasGraphicNames> table{
        entry(ChannelGraphic::logo, "logo"),       entry(ChannelGraphic::clock, "clock"),
        entry(ChannelGraphic::scroll1, "scroll"),  entry(ChannelGraphic::scroll2, "scroll2"),
        entry(ChannelGraphic::ads, "ads"),         entry(ChannelGraphic::overlay, "overlay"),
    };
    return table;
}

std::optional<CanvasGraphicNames> canvasGraphicByGraphicKey(const QString& graphicKey)
{
    for (const CanvasGraphicNames& names : canvasGraphicNames()) {
        if (names.graphicKey == graphicKey)
            return names;
    }
    return std::nullopt;
}

std::optional<CanvasGraphicNames> canvasGraphicByGlobalKey(const QString& globalKey)
{
    for (const CanvasGraphicNames& names : canvasGraphicNames()) {
        if (names.globalKey == globalKey)
            return names;
    }
    return std::nullopt;
}

CanvasLogoPos canvasSceneLogo(const CanvasGraphics& graphics, const LiveScene& scene)
{
    if (!cgp::keepsLayer(scene, QStringLiteral("logo")))
        return {graphics.logoCx, graphics.logoCy, graphics.logoScale};
    // Each number falls back separately: an entry holding only cx 0.2 gives 0.2 with the global cy
    // and scale.
    return {cgp::layerNumber(scene, "logo", "cx").value_or(graphics.logoCx),
            cgp::layerNumber(scene, "logo", "cy").value_or(graphics.logoCy),
            cgp::layerNumber(scene, "logo", "scale").value_or(graphics.logoScale)};
}

std::pair<double, double> canvasSceneStamp(const CanvasGraphics& graphics, const LiveScene& scene)
{
    // The clock's place is stored under "stamp", not under its canvas key "clock".
    return {cgp::layerNumber(scene, "stamp", "x").value_or(graphics.clockX),
            cgp::layerNumber(scene, "stamp", "y").value_or(graphics.clockY)};
}

double canvasSceneScrollPosY(const CanvasGraphics& graphics, const LiveScene& scene, int ticker)
{
    // Tickers count from 0 here; a value other than 1 reads the first one, so the array is never
    // overrun.
    const CanvasGraphics::Ticker& t = graphics.tickers[ticker == 1 ? 1 : 0];
    return cgp::layerNumber(scene, ticker == 1 ? "scroll2" : "scroll", "posY").value_or(t.posY);
}

std::vector<GlobalLayer> canvasLayerGlobals(const CanvasGraphics& graphics, const LiveScene& scene, bool portrait,
                                            int outW, int outH)
{
    const CanvasSpace space = CanvasSpace::of(portrait);
    const double cw = space.width;
    const double ch = space.height;
    // Falling back to the canvas side makes the ticker scale 1 and keeps zero out of the divisions
    // below.
    const double oW = outW > 0 ? outW : cw;
    const double oH = outH > 0 ? outH : ch;
    std::vector<GlobalLayer> out;
    const auto add = [&](const QString& globalKey, const ElementRect& rect) {
        const std::optional<CanvasGraphicNames> names = canvasGraphicByGlobalKey(globalKey);
        out.push_back({globalKey, true, rect, names && cgp::keepsLayer(scene, names->layerPosKey)});
    };
    if (graphics.logoReady && graphics.logoMasterOn) {
        const CanvasLogoPos logo = canvasSceneLogo(graphics, scene);
        // The scale is a fraction of the canvas width and the frame is square: 0.1 on a 1280 px
        // wide canvas gives 128 × 128 px.
        const double side = tolerantClamp(logo.scale * cw, 1.0, cw);
        add(QStringLiteral("logo"), ElementRect::centred(logo.cx * cw, logo.cy * ch, side, side));
    }
    if (graphics.clockMasterOn) {
        const auto [x, y] = canvasSceneStamp(graphics, scene);
        // Calling an empty std::function would throw, so without a size callback the clock still
        // gets a layer, with a 0 × 0 frame at its centre.
        const auto [w, h] = graphics.clockSize ? graphics.clockSize(cw, ch) : std::pair<double, double>{0, 0};
        add(QStringLiteral("clock"), ElementRect::centred(x * cw, y * ch, w, h));
    }
    for (int i = 0; i < 2; ++i) {
        const CanvasGraphics::Ticker& t = graphics.tickers[i];
        if (!t.ready || !t.masterOn)
            continue;
        const double posY = canvasSceneScrollPosY(graphics, scene, i);
        const double left = t.gapL * cw / oW;
        const double right = t.gapR * cw / oW;
        ElementRect rect;
        rect.x = left;
        // Ticker sizes are output pixels and posY counts up from the bottom, so the top edge is
        // found in output pixels and then scaled. With output height 1080, canvas height 720, barH
        // 48 and posY 132: (1080 − 180) × 720 / 1080 = 600, and the bar is 32 high.
        rect.y = (oH - t.barH - posY) * ch / oH;
        rect.w = tolerantClamp(cw - left - right, 1.0, cw);
        rect.h = t.barH * ch / oH;
        add(i == 0 ? QStringLiteral("scroll") : QStringLiteral("scroll2"), rect);
    }
    // The band is fixed to the bottom fifth of the canvas and skips `add`, so its last flag is
    // false whatever layerPos holds.
    if (graphics.adsReady && graphics.adsMasterOn)
        out.push_back({QStringLiteral("ads"), true, ElementRect{0, 0.8 * ch, cw, 0.2 * ch}, false});
    return out;
}
