/*
 * Sends the editor canvas's commands over a method channel as maps of named values, and remembers
 * which owner holds the session and which texture it draws to. A start claims the session and
 * records the texture id or the error; a stop works only for the current owner. The layer methods
 * keep nothing here: they pack their arguments, wait for the reply and do not inspect it. Calls go
 * through callCanvas, which turns standard exceptions into failed replies.
 */
#include "app/services/editor_canvas_service.h"

#include <qcoro/qcorotask.h>

#include <QDebug>

#include <array>
#include <cmath>

#include "app/services/channel_call.h"
#include "engine/encodable_value.h"

namespace {

// The owner is set by each start, even one that then fails, and cleared by an accepted stop. The
// texture id exists only after a start that returned an integer. The error text describes the last
// start and survives a stop.
struct EditorCanvasState {
    EditorCanvasService::Owner owner = nullptr;
    std::optional<qint64> textureId;
    QString lastError;
};

// Created on first use and kept for the life of the process, so references to it stay valid across
// a co_await. It has no lock, so calls must not overlap on different threads.
EditorCanvasState& canvasState()
{
    static EditorCanvasState s;
    return s;
}

using engine::EncodableMap;
using engine::EncodableValue;

void canvasPutKey(EncodableMap& map, const char* key, EncodableValue value) { map[EncodableValue(key)] = std::move(value); }

EncodableValue canvasText(const QString& s) { return EncodableValue(s.toStdString()); }

// ARGB colours travel as 32-bit integers.
EncodableValue canvasColour(std::uint32_t argb) { return EncodableValue(static_cast<int32_t>(argb)); }

// The keys every picture or clip layer carries.
EncodableMap canvasLayerArgs(const QString& id, const QString& path, std::array<int, 4> rect, int z, const QString& fit,
                             double alpha, bool visible)
{
    EncodableMap args;
    canvasPutKey(args, "id", canvasText(id));
    canvasPutKey(args, "path", canvasText(path));
    // `rect` is matched to these keys by position, so callers must pass it as x, y, w, h.
    const char* keys[] = {"x", "y", "w", "h"};
    for (size_t i = 0; i < 4; ++i)
        canvasPutKey(args, keys[i], EncodableValue(int32_t(rect[i])));
    canvasPutKey(args, "z", EncodableValue(int32_t(z)));
    canvasPutKey(args, "fit", canvasText(fit));
    canvasPutKey(args, "alpha", EncodableValue(alpha));
    canvasPutKey(args, "visible", EncodableValue(visible));
    return args;
}

// A standard exception becomes a reply with code "exception" and its text as the error; start and
// videoTimeMs see it as a reply without a value and need no catch of their own.
QCoro::Task<ChannelCall::RawReply> callCanvas(const char* method, EncodableValue args = {})
{
    try {
        auto call = ChannelCall::invokeRaw(QString::fromLatin1(EditorCanvasService::kChannel), QString::fromLatin1(method),
                                           std::move(args));
        co_return co_await call;
    } catch (const std::exception& e) {
        ChannelCall::RawReply r;
        r.code = QStringLiteral("exception");
        r.error = QString::fromUtf8(e.what());
        co_return r;
    }
}

} // namespace

QCoro::Task<std::optional<qint64>> EditorCanvasService::start(int width, int height, Owner owner)
{
    EditorCanvasState& s = canvasState();
    // Taken over before the call, so a later stop of an older bridge is refused from now on.
    s.owner = owner;
    EncodableMap args;
    canvasPutKey(args, "width", EncodableValue(int32_t(width)));
    canvasPutKey(args, "height", EncodableValue(int32_t(height)));
    auto call = callCanvas("start", EncodableValue(std::move(args)));
    const ChannelCall::RawReply reply = co_await call;
    // A failed start also forgets the texture of an earlier session, so textureId() does not offer
    // an outdated one.
    if (!reply.value) {
        s.textureId.reset();
        s.lastError = reply.error;
        qWarning().noquote() << "[EditorCanvas] start FAILED:" << reply.error;
        co_return std::nullopt;
    }
    // The channel may carry an integer in 32 or 64 bits, so both are accepted.
    if (reply.value->is<int32_t>() || reply.value->is<int64_t>()) {
        s.textureId = reply.value->longValue();
        s.lastError.clear();
        qInfo().noquote() << QStringLiteral("[EditorCanvas] started %1x%2 texture=%3").arg(width).arg(height).arg(*s.textureId);
        co_return s.textureId;
    }
    s.textureId.reset();
    s.lastError = QStringLiteral("no_texture_id");
    qWarning().noquote() << "[EditorCanvas] start returned no texture id (got: value of kind" << reply.value->index() << ")";
    co_return std::nullopt;
}

QCoro::Task<void> EditorCanvasService::stop(Owner owner)
{
    EditorCanvasState& s = canvasState();
    // If A starts and then B starts, A's late stop ends here and B's canvas keeps running.
    if (owner != s.owner) {
        qInfo().noquote() << "[EditorCanvas] stop() ignored — session belongs to a newer canvas";
        co_return;
    }
    // Cleared before the wait: a start made while the stop is still under way would otherwise have
    // its new owner and texture wiped afterwards.
    s.owner = nullptr;
    s.textureId.reset();
    auto call = callCanvas("stop");
    co_await call;
}

QCoro::Task<void> EditorCanvasService::setBackground(std::uint32_t argb)
{
    EncodableMap args;
    // The bits are kept and only the sign changes: 0xFF00FF00 travels as -16711936.
    canvasPutKey(args, "color", canvasColour(argb));
    auto call = callCanvas("setBackground", EncodableValue(std::move(args)));
    co_await call;
}

QCoro::Task<void> EditorCanvasService::setImageLayer(ImageLayer l)
{
    EncodableMap args = canvasLayerArgs(l.id, l.path, {l.x, l.y, l.w, l.h}, l.z, l.fit, l.alpha, l.visible);
    auto call = callCanvas("setImageLayer", EncodableValue(std::move(args)));
    co_await call;
}

QCoro::Task<void> EditorCanvasService::setVideoLayer(VideoLayer l)
{
    EncodableMap args = canvasLayerArgs(l.id, l.path, {l.x, l.y, l.w, l.h}, l.z, l.fit, 1.0, true);
    canvasPutKey(args, "keyMode", EncodableValue(int32_t(l.keyMode)));
    canvasPutKey(args, "keyColor", canvasColour(l.keyColor));
    // Unset values are left out of the map, not sent as 0, so an explicit 0.0 remains distinct
    // from "not given".
    if (l.threshold)
        canvasPutKey(args, "threshold", EncodableValue(*l.threshold));
    if (l.softness)
        canvasPutKey(args, "softness", EncodableValue(*l.softness));
    if (l.spill)
        canvasPutKey(args, "spill", EncodableValue(*l.spill));
    canvasPutKey(args, "loop", EncodableValue(true));
    auto call = callCanvas("setVideoLayer", EncodableValue(std::move(args)));
    co_await call;
}

QCoro::Task<void> EditorCanvasService::updateLayer(LayerUpdate u)
{
    EncodableMap args;
    canvasPutKey(args, "id", canvasText(u.id));
    // The pointers refer to `u`, which the coroutine owns. The test in the loop asks whether a
    // value is present, not whether it is non-zero: with only x set to 0, the map holds "id" and
    // "x" = 0, and y, w and h are not mentioned.
    const std::pair<const char*, const std::optional<int>*> ints[] = {{"x", &u.x}, {"y", &u.y}, {"w", &u.w}, {"h", &u.h}};
    for (const auto& [key, value] : ints)
        if (*value)
            canvasPutKey(args, key, EncodableValue(int32_t(**value)));
    if (u.alpha)
        canvasPutKey(args, "alpha", EncodableValue(*u.alpha));
    if (u.visible)
        canvasPutKey(args, "visible", EncodableValue(*u.visible));
    auto call = callCanvas("updateLayer", EncodableValue(std::move(args)));
    co_await call;
}

QCoro::Task<void> EditorCanvasService::removeLayer(QString id)
{
    EncodableMap args;
    canvasPutKey(args, "id", canvasText(id));
    auto call = callCanvas("removeLayer", EncodableValue(std::move(args)));
    co_await call;
}

QCoro::Task<qint64> EditorCanvasService::videoTimeMs()
{
    EncodableMap args;
    // The id is fixed, so the time asked for is that of the layer named "gfx".
    canvasPutKey(args, "id", EncodableValue("gfx"));
    auto call = callCanvas("videoTime", EncodableValue(std::move(args)));
    const ChannelCall::RawReply reply = co_await call;
    if (!reply.value)
        co_return -1;
    if (reply.value->is<int32_t>() || reply.value->is<int64_t>())
        co_return reply.value->longValue();
    // Fractions are dropped, so 1499.9 gives 1499. NaN and infinity have no integer value and fall
    // through to -1, the same answer as for a failed call.
    if (const double* d = reply.value->getIf<double>(); d && std::isfinite(*d))
        co_return qint64(std::trunc(*d));
    co_return -1;
}

std::optional<qint64> EditorCanvasService::textureId() { return canvasState().textureId; }
QString EditorCanvasService::lastError() { return canvasState().lastError; }
EditorCanvasService::Owner EditorCanvasService::activeOwner() { return canvasState().owner; }
