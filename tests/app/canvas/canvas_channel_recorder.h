/*
 * Appends each call that arrives on the channel to one growing log and answers it from reply
 * fields a test can change. The handler reads those fields when the call comes in, so they must be
 * set before the action under test. The query methods filter the log by method name and layer id
 * and hand out copies, which stay valid while new calls are appended. Nothing here clears the log,
 * so tests compare counts or wait for it to grow.
 */
#pragma once
// A recording stand-in for the native editor canvas, registered on the editor canvas
// channel like the plug-in: every call is kept with its arguments; "start" answers a
// texture id (or is held until the test answers it), "videoTime" answers `videoTime`,
// everything else answers true.

#include <QRect>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/services/editor_canvas_service.h"
#include "engine/method_channel.h"
#include "engine/method_result.h"
#include "engine_qt/embedding.h"

namespace canvastest {

struct CanvasCall {
    std::string method;
    engine::EncodableMap args;

    // Points into args, so the result must not outlive this call object; null when the key is
    // absent.
    const engine::EncodableValue* arg(const char* key) const
    {
        auto it = args.find(engine::EncodableValue(key));
        return it == args.end() ? nullptr : &it->second;
    }
    QString text(const char* key) const
    {
        const auto* v = arg(key);
        const auto* s = v ? v->getIf<std::string>() : nullptr;
        return s ? QString::fromStdString(*s) : QString();
    }
    // Takes both integer widths, so a test need not know which was sent; a missing key, a double
    // or a string gives the fallback.
    std::int64_t number(const char* key, std::int64_t fallback = -99999) const
    {
        const auto* v = arg(key);
        return v && (v->is<int32_t>() || v->is<int64_t>()) ? v->longValue() : fallback;
    }
    double real(const char* key, double fallback = -1) const
    {
        const auto* v = arg(key);
        const auto* d = v ? v->getIf<double>() : nullptr;
        return d ? *d : fallback;
    }
    // Empty when the key is missing or not a bool, which keeps "not sent" apart from false.
    std::optional<bool> flag(const char* key) const
    {
        const auto* v = arg(key);
        const auto* b = v ? v->getIf<bool>() : nullptr;
        return b ? std::optional<bool>(*b) : std::nullopt;
    }
    std::set<std::string> keys() const
    {
        std::set<std::string> out;
        for (const auto& [k, v] : args)
            if (const auto* s = k.getIf<std::string>())
                out.insert(*s);
        return out;
    }
    QRect rect() const { return QRect(int(number("x")), int(number("y")), int(number("w")), int(number("h"))); }
};

class CanvasChannelRecorder {
public:
    // The handler captures this, so the recorder must stay at one address while calls can arrive.
    explicit CanvasChannelRecorder(engine_qt::Embedding& embedding)
        : channel_(embedding.pluginRegistry()->registrarForPlugin("EditorCanvasPlugin")->messenger(),
                   EditorCanvasService::kChannel)
    {
        channel_.setMethodCallHandler([this](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> r) {
            CanvasCall c;
            c.method = call.methodName();
            if (const auto* map = call.args().getIf<engine::EncodableMap>())
                c.args = *map;
            // Logged before any reply, so a held start already counts.
            calls.push_back(c);
            if (c.method == "start") {
                if (holdStart) {
                    held.push_back(std::move(r));
                    return;
                }
                r->success(startReply);
                return;
            }
            if (c.method == "videoTime") {
                r->success(videoTime);
                return;
            }
            r->success(engine::EncodableValue(true));
        });
    }

    // The calls of one method, optionally only those for one layer id.
    std::vector<CanvasCall> of(const std::string& method, const QString& id = QString()) const
    {
        std::vector<CanvasCall> out;
        // An empty id matches every layer.
        for (const CanvasCall& c : calls)
            if (c.method == method && (id.isEmpty() || c.text("id") == id))
                out.push_back(c);
        return out;
    }
    std::optional<CanvasCall> last(const std::string& method, const QString& id = QString()) const
    {
        const auto list = of(method, id);
        return list.empty() ? std::nullopt : std::optional<CanvasCall>(list.back());
    }
    // Layer ids that were set, in order, with their z.
    QStringList layers() const
    {
        // Updates and removals are ignored, and a layer set twice appears twice.
        QStringList out;
        for (const CanvasCall& c : calls)
            if (c.method == "setImageLayer" || c.method == "setVideoLayer")
                out << QStringLiteral("%1@%2").arg(c.text("id")).arg(c.number("z"));
        return out;
    }

    std::vector<CanvasCall> calls;
    bool holdStart = false;
    std::vector<std::unique_ptr<engine::MethodResult>> held;
    engine::EncodableValue startReply{std::int64_t(41)};
    engine::EncodableValue videoTime{std::int64_t(-1)};

private:
    // Declared last, so it is destroyed before the log and replies its handler uses.
    engine::MethodChannel channel_;
};

} // namespace canvastest
