// Channel graphics: the layer memory, the preset gates and the layer wrappers.
#include "app/services/live/live_stream_service.h"

#include <qcoro/qcorotask.h>

#include <algorithm>

#include "app/services/live/live_channel_call.h"

using engine::EncodableMap;
using engine::EncodableValue;
using Call = LiveChannelCall;

// Called by _layer with each message it stores. The arguments are those the caller asked for,
// before a preset gate has changed them. When it is unset, messages are only stored.
std::function<void(const QString&, const EncodableMap&)> LiveStreamService::layerTap;
// Second condition for showing a preset, asked only when the preset's own switch is on. When it is
// unset, the switch alone decides.
std::function<bool(const QString&)> LiveStreamService::presetGate;
// A vector of pairs rather than a map, because the order of first storing matters to whoever goes
// through the messages. It is static, so there is one memory for the whole program.
std::vector<std::pair<QString, LiveStreamService::LayerMessage>> LiveStreamService::_studioLayers;
// Last requested visibility of each preset, kept before the gate is applied. reapplyPresetGates
// needs this wish to work out the result again when the gate's answer has changed.
std::vector<std::pair<QString, bool>> LiveStreamService::_presetMaster;

// Stores the last message under a key and then passes it to the tap. The key equals the method
// name except for tickers, whose keys carry an index so that two tickers don't overwrite each
// other. The message is stored first, so a tap that reads studioLayers already finds it there.
void LiveStreamService::_layer(const QString& key, const QString& method, const EncodableMap& arguments)
{
    // A replaced key keeps the place it was first stored at.
    auto it = std::find_if(_studioLayers.begin(), _studioLayers.end(),
                           [&key](const auto& entry) { return entry.first == key; });
    if (it != _studioLayers.end())
        it->second = {method, arguments};
    else
        _studioLayers.emplace_back(key, LayerMessage{method, arguments});
    if (layerTap) {
        // A copy: the tap may replace itself while it runs.
        const auto tap = layerTap;
        tap(method, arguments);
    }
}

// Records the requested visibility and returns the one to send. With visible true and a gate that
// answers false, true is stored and false returned, so a later reapplyPresetGates can still show
// the preset. Because it writes, call it only for a real request and not as a query.
bool LiveStreamService::_gated(const QString& presetKey, bool visible)
{
    auto it = std::find_if(_presetMaster.begin(), _presetMaster.end(),
                           [&presetKey](const auto& entry) { return entry.first == presetKey; });
    if (it != _presetMaster.end())
        it->second = visible;
    else
        _presetMaster.emplace_back(presetKey, visible);
    // A switch that is off settles the matter, so the gate is not asked.
    if (!visible)
        return false;
    return presetGate ? presetGate(presetKey) : true;
}

// Returns copies of the messages without their keys, in the order of the memory. Changing the
// result does not change the memory.
std::vector<LiveStreamService::LayerMessage> LiveStreamService::studioLayers()
{
    std::vector<LayerMessage> messages;
    messages.reserve(_studioLayers.size());
    for (const auto& entry : _studioLayers)
        messages.push_back(entry.second);
    return messages;
}

// Like studioLayers, but with the keys, which tell apart messages of the same method, such as the
// setScroll of two tickers.
std::vector<std::pair<QString, LiveStreamService::LayerMessage>> LiveStreamService::studioLayerEntries()
{
    return _studioLayers;
}

// Tells a preset that was never switched (nullopt) from one that was switched off (false). The
// gate plays no part in the answer.
std::optional<bool> LiveStreamService::presetMaster(const QString& presetKey)
{
    for (const auto& [key, master] : _presetMaster)
        if (key == presetKey)
            return master;
    return std::nullopt;
}

// Clears both memories together, so no switch survives without its layers. The engine is not told.
// Until a visibility wrapper runs again, reapplyPresetGates has nothing to send.
void LiveStreamService::forgetLayers()
{
    _studioLayers.clear();
    _presetMaster.clear();
}

// Call this after the gate's answers may have changed. It sends the visibility of each remembered
// preset again, even if it is the same as before. It goes past _layer and _gated, so the stored
// wishes stay as they are and the tap is not called.
QCoro::Task<void> LiveStreamService::reapplyPresetGates()
{
    // Wrappers that run between the awaited calls may change the switches: walk a copy.
    const std::vector<std::pair<QString, bool>> masters = _presetMaster;
    for (const auto& [key, master] : masters) {
        // The same rule as in _gated, worked out from the stored switch: a preset shows only if
        // its switch is on and the gate, when there is one, agrees.
        const bool visible = master && (presetGate ? presetGate(key) : true);
        QString method;
        EncodableMap arguments = Call::args({{"visible", visible}});
        if (key == QLatin1String("logo")) {
            method = QStringLiteral("setLogoVisible");
        } else if (key == QLatin1String("overlay")) {
            // These keys must match the ones the wrappers pass to _gated. A key changed in only
            // one place would no longer be found here.
            method = QStringLiteral("setOverlayVisible");
        } else if (key == QLatin1String("clock")) {
            method = QStringLiteral("setStampVisible");
        } else if (key == QLatin1String("scroll0") || key == QLatin1String("scroll1")) {
            method = QStringLiteral("setScrollVisible");
            // The tickers share one method and are told apart by number: "scroll1" sends idx 1 and
            // "scroll0" sends idx 0.
            arguments[EncodableValue("idx")] = key == QLatin1String("scroll1") ? 1 : 0;
        } else {
            // A key without a command in this chain is passed over, and the walk goes on with the
            // next one.
            continue;
        }
        // Each command is awaited before the next is built, so the gate is asked for a later
        // preset only after the earlier command has finished.
        auto sending = Call::command(method, std::move(arguments));
        co_await sending;
    }
}

namespace {

// Builds the keys of one ticker. "setScroll#" with index 1 gives the memory key "setScroll#1",
// while "scroll" with index 1 gives "scroll1", the preset key that reapplyPresetGates looks for.
QString scrollKey(const char* prefix, int index) { return QLatin1String(prefix) + QString::number(index); }

} // namespace

// Sends true in every case; there is no parameter to send false with. As in the other remembered
// wrappers, the message is stored before the engine is called, so the memory holds it even if the
// call fails.
QCoro::Task<void> LiveStreamService::setLogoActive()
{
    const EncodableMap a = Call::args({{"active", true}});
    _layer(QStringLiteral("setLogoActive"), QStringLiteral("setLogoActive"), a);
    auto sending = Call::command(QStringLiteral("setLogoActive"), a);
    co_await sending;
}

// Two values may differ here: the memory and the tap get the requested visibility, the engine gets
// the gated one. If the gate refuses the logo, `visible` true is stored as true but sent as false.
// _layer runs first, so a tap that asks presetMaster still sees the previous switch.
QCoro::Task<void> LiveStreamService::setLogoVisible(bool visible)
{
    _layer(QStringLiteral("setLogoVisible"), QStringLiteral("setLogoVisible"), Call::args({{"visible", visible}}));
    const EncodableMap sent = Call::args({{"visible", _gated(QStringLiteral("logo"), visible)}});
    auto sending = Call::command(QStringLiteral("setLogoVisible"), sent);
    co_await sending;
}

QCoro::Task<void> LiveStreamService::updateLogo(double cx, double cy, double scale)
{
    const EncodableMap a = Call::args({{"cx", cx}, {"cy", cy}, {"scale", scale}});
    _layer(QStringLiteral("updateLogo"), QStringLiteral("updateLogo"), a);
    auto sending = Call::command(QStringLiteral("updateLogo"), a);
    co_await sending;
}

// A call without a path is stored too. It takes the place of the earlier path under the same key,
// so the memory doesn't hold on to an overlay that was since replaced by none.
QCoro::Task<void> LiveStreamService::setOverlay(std::optional<QString> path)
{
    const EncodableMap a = Call::args({{"path", Call::textOrNull(path)}});
    _layer(QStringLiteral("setOverlay"), QStringLiteral("setOverlay"), a);
    auto sending = Call::command(QStringLiteral("setOverlay"), a);
    co_await sending;
}

// The memory key is the method name, but the gate knows this preset as "overlay". As with the
// logo, only the engine's copy is gated.
QCoro::Task<void> LiveStreamService::setOverlayVisible(bool visible)
{
    _layer(QStringLiteral("setOverlayVisible"), QStringLiteral("setOverlayVisible"),
           Call::args({{"visible", visible}}));
    const EncodableMap sent = Call::args({{"visible", _gated(QStringLiteral("overlay"), visible)}});
    auto sending = Call::command(QStringLiteral("setOverlayVisible"), sent);
    co_await sending;
}

QCoro::Task<void> LiveStreamService::updateOverlay(double cx, double cy, double scale, double zoom, double panX,
                                                   double panY)
{
    const EncodableMap a = Call::args(
        {{"cx", cx}, {"cy", cy}, {"scale", scale}, {"zoom", zoom}, {"panX", panX}, {"panY", panY}});
    _layer(QStringLiteral("updateOverlay"), QStringLiteral("updateOverlay"), a);
    auto sending = Call::command(QStringLiteral("updateOverlay"), a);
    co_await sending;
}

// Without a style the key is still sent, with a null value, and that null replaces the remembered
// style.
QCoro::Task<void> LiveStreamService::setStamp(std::optional<EncodableMap> style)
{
    const EncodableMap a = Call::args({{"style", style ? EncodableValue(*style) : EncodableValue()}});
    _layer(QStringLiteral("setStamp"), QStringLiteral("setStamp"), a);
    auto sending = Call::command(QStringLiteral("setStamp"), a);
    co_await sending;
}

// The preset key for the stamp is "clock", not "stamp". The gate and reapplyPresetGates go by that
// name.
QCoro::Task<void> LiveStreamService::setStampVisible(bool visible)
{
    _layer(QStringLiteral("setStampVisible"), QStringLiteral("setStampVisible"), Call::args({{"visible", visible}}));
    const EncodableMap sent = Call::args({{"visible", _gated(QStringLiteral("clock"), visible)}});
    auto sending = Call::command(QStringLiteral("setStampVisible"), sent);
    co_await sending;
}

// Sends the full definition of one ticker and drops its remembered updateScroll. Suppose the
// memory holds setScroll#0 and then updateScroll#0. A new setScroll#0 keeps the first place, so
// without the removal the old position would still follow it and override the new one when the
// messages are sent again in order.
QCoro::Task<void> LiveStreamService::setScroll(int index, std::optional<QString> text, EncodableMap style,
                                               std::int64_t bgColor, int barH, int posY, double speed, bool ltr,
                                               int gapL, int gapR)
{
    const EncodableMap a = Call::args({{"idx", index},
                                       {"text", Call::textOrNull(text)},
                                       {"style", std::move(style)},
                                       {"bgColor", bgColor},
                                       {"barH", barH},
                                       {"posY", posY},
                                       {"speed", speed},
                                       {"ltr", ltr},
                                       {"gapL", gapL},
                                       {"gapR", gapR}});
    // The memory never keeps a position change older than the ticker's full definition.
    const QString moved = scrollKey("updateScroll#", index);
    // Only this index is removed; a position change of another ticker stays remembered.
    std::erase_if(_studioLayers, [&moved](const auto& entry) { return entry.first == moved; });
    _layer(scrollKey("setScroll#", index), QStringLiteral("setScroll"), a);
    auto sending = Call::command(QStringLiteral("setScroll"), a);
    co_await sending;
}

// Changes the measures and speed of a ticker without its text or style. It has a key of its own,
// so it stands beside the full definition in the memory instead of replacing it.
QCoro::Task<void> LiveStreamService::updateScroll(int index, int barH, int posY, double speed, int gapL, int gapR)
{
    const EncodableMap a = Call::args(
        {{"idx", index}, {"barH", barH}, {"posY", posY}, {"speed", speed}, {"gapL", gapL}, {"gapR", gapR}});
    _layer(scrollKey("updateScroll#", index), QStringLiteral("updateScroll"), a);
    auto sending = Call::command(QStringLiteral("updateScroll"), a);
    co_await sending;
}

// Uses two keys for one ticker: for index 0, "setScrollVisible#0" in the layer memory and
// "scroll0" for the switch and the gate.
QCoro::Task<void> LiveStreamService::setScrollVisible(bool visible, int index)
{
    _layer(scrollKey("setScrollVisible#", index), QStringLiteral("setScrollVisible"),
           Call::args({{"visible", visible}, {"idx", index}}));
    const EncodableMap sent = Call::args({{"visible", _gated(scrollKey("scroll", index), visible)}, {"idx", index}});
    auto sending = Call::command(QStringLiteral("setScrollVisible"), sent);
    co_await sending;
}

// The list goes as one JSON text, not as nested values. From here on the wrappers don't call
// _layer, so their messages are missing from studioLayers and don't reach the tap. Whoever
// restores the graphics must send these again by other means.
QCoro::Task<void> LiveStreamService::setStickers(QString sceneId, engine::EncodableList stickers)
{
    const std::string json = Call::toJsonText(EncodableValue(std::move(stickers)));
    auto sending = Call::command(QStringLiteral("setStickers"),
                                 Call::args({{"scene", sceneId.toStdString()}, {"json", json}}));
    co_await sending;
}

QCoro::Task<void> LiveStreamService::setFrame(std::optional<QString> path, bool chroma, std::int64_t color,
                                              double threshold, double softness, double spill, double clipBlack,
                                              double clipWhite)
{
    auto sending = Call::command(QStringLiteral("setFrame"),
                                 Call::frameArgs(path, chroma, color, threshold, softness, spill, clipBlack, clipWhite));
    co_await sending;
}

QCoro::Task<void> LiveStreamService::setFrameRect(std::optional<std::vector<std::optional<double>>> rect)
{
    // When Call::frameRectArgs yields no arguments, nothing is sent to the engine and the caller
    // is not told.
    std::optional<engine::EncodableMap> sides = Call::frameRectArgs(rect);
    if (!sides)
        co_return;
    auto sending = Call::command(QStringLiteral("setFrameRect"), std::move(*sides));
    co_await sending;
}

QCoro::Task<void> LiveStreamService::setFrameGap(double l, double t, double r, double b)
{
    auto sending = Call::command(QStringLiteral("setFrameGap"), Call::args({{"l", l}, {"t", t}, {"r", r}, {"b", b}}));
    co_await sending;
}

// The color is sent with or without a path, so a call that changes only one of them must still
// supply the other.
QCoro::Task<void> LiveStreamService::setBackground(std::int64_t color, std::optional<QString> path)
{
    auto sending = Call::command(QStringLiteral("setBackground"),
                                 Call::args({{"color", color}, {"path", Call::textOrNull(path)}}));
    co_await sending;
}

QCoro::Task<void> LiveStreamService::previewAd(int index, int durMs)
{
    auto sending = Call::command(QStringLiteral("previewAd"), Call::args({{"index", index}, {"durMs", durMs}}));
    co_await sending;
}

// Replaces the content of one text item in a single call, with style and timing included. The
// lists and the style are taken by value, so they stay valid while the coroutine is suspended.
QCoro::Task<void> LiveStreamService::reloadTextItems(int index, std::vector<QString> lines, std::vector<QString> sigs,
                                                     EncodableMap style, int stayMs, QString anim, int animMs,
                                                     int inTimeMs)
{
    // Converts to the engine's string type one by one. Order and empty entries are kept, so
    // positions in the result match those in the input.
    auto texts = [](const std::vector<QString>& values) {
        engine::EncodableList list;
        for (const QString& v : values)
            list.emplace_back(v.toStdString());
        return list;
    };
    auto sending = Call::command(QStringLiteral("reloadTextItems"), Call::args({{"idx", index},
                                                                                {"lines", texts(lines)},
                                                                                {"sigs", texts(sigs)},
                                                                                {"style", std::move(style)},
                                                                                {"stayMs", stayMs},
                                                                                {"anim", anim.toStdString()},
                                                                                {"animMs", animMs},
                                                                                {"inTimeMs", inTimeMs}}));
    co_await sending;
}

QCoro::Task<void> LiveStreamService::updateText(int index, double x, double y)
{
    auto sending = Call::command(QStringLiteral("updateText"), Call::args({{"idx", index}, {"x", x}, {"y", y}}));
    co_await sending;
}
