#pragma once
// A teleprompter plug-in on the plug-ins' end of the messenger, in place of the native
// one: records every call with its arguments, answers each method with its scripted
// reply (null when none; `status` has a default idle reply), an error or a wrong shape
// on demand, sends "hotkey" to the application, and can be taken away.

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/method_channel.h"
#include "engine/method_result.h"
#include "engine_qt/embedding.h"

namespace testsupport {

class FakeTeleprompter {
public:
    static constexpr const char* kChannel = "com.orv.pellorin.tarnwickapp/teleprompter";

    struct Call {
        std::string method;
        engine::EncodableValue args;
    };

    explicit FakeTeleprompter(engine_qt::Embedding& embedding)
        : channel_(embedding.pluginRegistry()->registrarForPlugin("FakeTeleprompter")->messenger(), kChannel)
    {
        status(false, false, 0);
        install();
    }

    // The idle or reading state `status` answers with.
    void status(bool open, bool playing, double scrollY)
    {
        engine::EncodableMap m;
        m[engine::EncodableValue("open")] = engine::EncodableValue(open);
        m[engine::EncodableValue("operatorOpen")] = engine::EncodableValue(false);
        m[engine::EncodableValue("playing")] = engine::EncodableValue(playing);
        m[engine::EncodableValue("scrollY")] = engine::EncodableValue(scrollY);
        m[engine::EncodableValue("width")] = engine::EncodableValue(int32_t(1920));
        m[engine::EncodableValue("height")] = engine::EncodableValue(int32_t(1080));
        replies["status"] = engine::EncodableValue(std::move(m));
    }

    // Every method answers with an error from now on (or stops doing so).
    bool failAll = false;
    std::map<std::string, engine::EncodableValue> replies;

    // No handler: calls end as "not implemented", as without the native side.
    void remove() { channel_.setMethodCallHandler(nullptr); }
    void install()
    {
        channel_.setMethodCallHandler([this](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> r) {
            calls.push_back({call.methodName(), call.args()});
            if (failAll) {
                r->error("failed", "the output window could not be made");
                return;
            }
            const auto it = replies.find(call.methodName());
            r->success(it == replies.end() ? engine::EncodableValue() : it->second);
        });
    }

    // The native side's call back to the application; `args` null sends no map. The
    // application's reply lands in `reply` (an error or "not implemented" leaves it empty
    // but still ends the call).
    struct HotkeyReply {
        bool answered = false;
        std::optional<engine::EncodableValue> value;
    };
    void sendHotkey(const engine::EncodableValue& args, std::shared_ptr<HotkeyReply> reply = {})
    {
        auto done = [reply](std::optional<engine::EncodableValue> value) {
            if (reply) {
                reply->answered = true;
                reply->value = std::move(value);
            }
        };
        channel_.invokeMethod("hotkey", args,
                              std::make_unique<engine::MethodResultFunctions>(
                                  [done](const engine::EncodableValue& v) { done(v); },
                                  [done](const std::string&, const std::string&, const engine::EncodableValue&) {
                                      done(std::nullopt);
                                  },
                                  [done] { done(std::nullopt); }));
    }

    int count(const std::string& method) const
    {
        return int(std::count_if(calls.begin(), calls.end(), [&](const Call& c) { return c.method == method; }));
    }
    // The arguments of the latest call of `method` (null when never called).
    engine::EncodableValue last(const std::string& method) const
    {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->method == method)
                return it->args;
        return {};
    }

    std::vector<Call> calls;

private:
    engine::MethodChannel channel_;
};

} // namespace testsupport
