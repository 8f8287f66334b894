#pragma once
// A scripted image reel engine on the plug-ins' end of the messenger, in place of the
// native one: each method answers with the next scripted reply (the last one repeats),
// null when it has none; a "silent" reply is never answered.

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/services/image_reel_engine.h"
#include "engine/method_channel.h"
#include "engine/method_result.h"
#include "engine_qt/embedding.h"

namespace testsupport {

class FakeReelEngine {
public:
    struct Reply {
        Reply(engine::EncodableValue v = {}, std::string code = {}, bool quiet = false)
            : value(std::move(v)), errorCode(std::move(code)), silent(quiet) {}
        engine::EncodableValue value;
        std::string errorCode;
        bool silent;
    };

    explicit FakeReelEngine(engine_qt::Embedding& embedding)
        : channel_(embedding.pluginRegistry()->registrarForPlugin("FakeReelEngine")->messenger(),
                   ImageReelEngine::kChannel)
    {
        channel_.setMethodCallHandler([this](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> r) {
            calls.push_back(call.methodName());
            lastArgs[call.methodName()] = call.args();
            auto& script = scripts[call.methodName()];
            Reply reply = script.empty() ? Reply{} : script.front();
            if (script.size() > 1)
                script.pop_front();
            if (reply.silent) {
                held.push_back(std::move(r));
                return;
            }
            if (!reply.errorCode.empty())
                r->error(reply.errorCode, "Another export already running");
            else
                r->success(reply.value);
        });
    }
    int count(const std::string& method) const { return int(std::count(calls.begin(), calls.end(), method)); }

    std::map<std::string, std::deque<Reply>> scripts;
    std::map<std::string, engine::EncodableValue> lastArgs;
    std::vector<std::string> calls;
    std::vector<std::unique_ptr<engine::MethodResult>> held;

private:
    engine::MethodChannel channel_;
};

} // namespace testsupport
