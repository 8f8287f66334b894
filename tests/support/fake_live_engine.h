#pragma once
// Scripted live engines on the plug-ins' end of a test embedding's messenger, in place of
// the native program engine ("…/live_stream") and preview engine ("…/live_stream_preview").
// Each records every call (method and arguments as they crossed the channel, with their
// types) and answers from a per-method script: a value, a channel error, not-implemented,
// an answer held until the test releases it, or no answer ever; or from the engine's state
// at the moment of the call, the same for every caller. Unscripted methods answer null.
// The preview engine serves only its own methods (not-implemented for the others) and
// answers `setWindowMonitor` with null at once. A method name the engines do not have
// is recorded as a fault and fails the test, so a misspelt name cannot pass.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/method_channel.h"
#include "engine/method_result.h"
#include "engine_qt/embedding.h"

namespace testsupport {

// Every method of the program engine.
inline const std::set<std::string>& liveEngineMethods()
{
    static const std::set<std::string> names{
        "armRecording", "cancelGoLive", "availableCameras", "availableCamerasAsync", "availableCamerasResult", "availableMics",
        "availableMicsAsync", "availableMicsResult", "browserAvailable", "browserInteracting", "browserMedia",
        "browserPlay", "browserSeek", "browserTitles", "browserVolume", "checkConcurrentCameras", "closeProjector",
        "currentCamera", "currentMic", "deckLinkAvailable", "deckLinkDevices", "deckLinkDriverIssue",
        "deckLinkOutputDevices", "deckLinkOutputStart", "deckLinkOutputStatus", "deckLinkOutputStop",
        "deckLinkPreview", "deckLinkPreviewFrame", "deckLinkPreviewStatus", "deckLinkPreviewStop", "frameSlots",
        "frameStatus", "goLive", "goLiveMulti", "grabPreview", "isLive", "keepScreenOn", "networkStatus",
        "openProjector", "pickColor", "ping", "prepareScene", "previewAd", "projectorOpen", "reconnectNetwork",
        "reloadBrowser", "reloadTextItems", "remuxProgress", "remuxRecording", "remuxStatus", "requestFrameSlots",
        "restartCamera", "retryMic", "retryOutput", "sceneTxn", "screenMonitors", "screenWindows", "seekFrame",
        "seekWindow", "setAudioBitrate", "setBackground", "setBrightness", "setBrowserInteractive",
        "setBrowserMuted", "setBrowserPaused", "setCameraDevice", "setCameraEnabled", "setExtraMic",
        "setFadeToBlack", "setFrame", "setFrameGap", "setFramePaused", "setFrameRect", "setFrameVisible", "setIdle",
        "setLayoutOnly", "setLogoActive", "setLogoVisible", "setMicMonitor", "setMicMuted", "setMicSource",
        "setMixerOpen", "setMonitorAudio", "setNextCover", "setOverlay", "setOverlayVisible", "setScene",
        "setScroll", "setScrollVisible", "setSoundEngine", "setSourceGain", "setStamp", "setStampVisible",
        "setStickers", "setWindowAudioEnabled", "setWindowBoxRotation", "setWindowClip", "setWindowFitBlur",
        "setWindowLoop", "setWindowMonitor", "setWindowPaused", "setWindowPin", "setWindowReflection",
        "soundDiagnostics", "sourceLevels", "startPreview", "status", "stopLive", "stopLiveAsync", "studioInspect",
        "studioMotion", "studioPick", "studioSequence", "studioShot", "studioStatus", "studioView", "switchCamera",
        "updateCamera", "updateLogo", "updateOrientation", "updateOverlay", "updateSceneAudio", "updateScroll",
        "updateText", "updateWindowBg", "updateWindowCrop", "updateWindowRotation", "updateWindowTransform",
        "vcAddCandidate", "vcAddGuest", "vcAddTunnel", "vcAudioAlive", "vcHandleAnswer", "vcHandleOffer",
        "vcHandleOfferAsync", "vcInit", "vcRelease", "vcRemoveGuest", "vcSendCtrl", "vcSetCallsBus", "vcSetHostCam",
        "vcSetMicToGuests", "vcSetMuted", "vcSetPeerIce", "vcSetPeerListen", "vcSetPeerMuted", "vcSetTalkback",
        "vcTakeAnswer", "vcTakeEvents", "windowStatus",    };
    return names;
}

// The methods the preview engine serves too.
inline const std::set<std::string>& livePreviewEngineMethods()
{
    static const std::set<std::string> names{
        "frameSlots", "frameStatus", "grabPreview", "pickColor", "ping", "previewAd", "reloadTextItems",
        "requestFrameSlots", "seekFrame", "seekWindow", "setBackground", "setFrame", "setFrameGap", "setFramePaused",
        "setFrameRect", "setFrameVisible", "setIdle", "setLayoutOnly", "setLogoActive", "setLogoVisible",
        "setOverlay", "setOverlayVisible", "setScene", "setScroll", "setScrollVisible", "setStamp",
        "setStampVisible", "setStickers", "setWindowBoxRotation", "setWindowClip", "setWindowFitBlur",
        "setWindowLoop", "setWindowMonitor", "setWindowPaused", "setWindowPin", "setWindowReflection",
        "startPreview", "status", "stopLive", "stopLiveAsync", "studioInspect", "studioMotion", "studioPick",
        "studioSequence", "studioShot", "studioStatus", "studioView", "updateLogo", "updateOverlay", "updateScroll",
        "updateText", "updateWindowBg", "updateWindowCrop", "updateWindowRotation", "updateWindowTransform",
        "windowStatus",    };
    return names;
}

class FakeLiveChannel {
public:
    struct Answer {
        enum class Kind { Value, Error, NotImplemented, Held, Never };
        Kind kind = Kind::Value;
        engine::EncodableValue value;
        std::string code, message;

        static Answer of(engine::EncodableValue v) { return {Kind::Value, std::move(v), {}, {}}; }
        static Answer error(std::string code, std::string message = {})
        {
            return {Kind::Error, {}, std::move(code), std::move(message)};
        }
        static Answer notImplemented() { return {Kind::NotImplemented, {}, {}, {}}; }
        static Answer held() { return {Kind::Held, {}, {}, {}}; }
        static Answer never() { return {Kind::Never, {}, {}, {}}; }
    };
    struct Call {
        std::string method;
        engine::EncodableValue args;
    };

    FakeLiveChannel(const FakeLiveChannel&) = delete;
    FakeLiveChannel& operator=(const FakeLiveChannel&) = delete;
    virtual ~FakeLiveChannel()
    {
        channel_.setMethodCallHandler({});
        for (const std::string& name : faults)
            ADD_FAILURE() << "call to a method the live engine does not have: " << name;
    }

    // Answers for the next calls of a method, in order; the last one repeats.
    void script(const std::string& method, std::vector<Answer> answers)
    {
        states_.erase(method);
        scripts[method] = std::deque<Answer>(answers.begin(), answers.end());
    }
    // Answers every call of a method from the engine's state as it is at the call, as the
    // real engine does: no caller takes an answer meant for another. A later script
    // replaces it.
    void answerFrom(const std::string& method, std::function<Answer()> state) { states_[method] = std::move(state); }
    // Answers the oldest held call of the method; false when none is held.
    bool release(const std::string& method, const engine::EncodableValue& value = {})
    {
        auto it = std::find_if(held_.begin(), held_.end(), [&](const auto& h) { return h.first == method; });
        if (it == held_.end())
            return false;
        auto result = std::move(it->second);
        held_.erase(it);
        result->success(value);
        return true;
    }
    int heldCount() const { return int(held_.size()); }

    int count(const std::string& method) const
    {
        return int(std::count_if(calls.begin(), calls.end(), [&](const Call& c) { return c.method == method; }));
    }
    // The arguments of the last call of the method (null when it was never called).
    engine::EncodableValue lastArgs(const std::string& method) const
    {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->method == method)
                return it->args;
        return {};
    }
    std::vector<std::string> methods() const
    {
        std::vector<std::string> names;
        for (const Call& c : calls)
            names.push_back(c.method);
        return names;
    }
    void clear() { calls.clear(); }
    // Runs before a method's scripted answer, with its arguments: what the real engine
    // would do to files (the repack writing its output).
    void onCall(const std::string& method, std::function<void(const engine::EncodableValue& args)> effect)
    {
        effects_[method] = std::move(effect);
    }

    std::vector<Call> calls;
    std::vector<std::string> faults;
    std::map<std::string, std::deque<Answer>> scripts;

protected:
    FakeLiveChannel(engine_qt::Embedding& embedding, const char* plugin, const char* channel)
        : channel_(embedding.pluginRegistry()->registrarForPlugin(plugin)->messenger(), channel)
    {
        channel_.setMethodCallHandler([this](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> r) {
            handle(call, std::move(r));
        });
    }
    // The answer of a method this engine does not serve, or nothing to follow the script.
    virtual bool answerUnserved(const std::string&, engine::MethodResult&) { return false; }

private:
    void handle(const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> r)
    {
        const std::string& name = call.methodName();
        calls.push_back({name, call.args()});
        if (!liveEngineMethods().count(name)) {
            faults.push_back(name);
            r->success();
            return;
        }
        if (answerUnserved(name, *r))
            return;
        if (auto effect = effects_.find(name); effect != effects_.end() && effect->second)
            effect->second(call.args());
        Answer answer = nextAnswer(name);
        switch (answer.kind) {
        case Answer::Kind::Value: r->success(answer.value); break;
        case Answer::Kind::Error: r->error(answer.code, answer.message); break;
        case Answer::Kind::NotImplemented: r->notImplemented(); break;
        case Answer::Kind::Held: held_.emplace_back(name, std::move(r)); break;
        case Answer::Kind::Never: never_.push_back(std::move(r)); break;
        }
    }

    Answer nextAnswer(const std::string& name)
    {
        if (auto state = states_.find(name); state != states_.end())
            return state->second();
        auto& queue = scripts[name];
        Answer answer = queue.empty() ? Answer{} : queue.front();
        if (queue.size() > 1)
            queue.pop_front();
        return answer;
    }

    engine::MethodChannel channel_;
    std::map<std::string, std::function<void(const engine::EncodableValue&)>> effects_;
    std::map<std::string, std::function<Answer()>> states_;
    std::vector<std::pair<std::string, std::unique_ptr<engine::MethodResult>>> held_;
    std::vector<std::unique_ptr<engine::MethodResult>> never_;
};

class FakeLiveEngine : public FakeLiveChannel {
public:
    explicit FakeLiveEngine(engine_qt::Embedding& embedding)
        : FakeLiveChannel(embedding, "FakeLiveEngine", "com.orv.pellorin.tarnwickapp/live_stream") {}
};

class FakeLivePreviewEngine : public FakeLiveChannel {
public:
    explicit FakeLivePreviewEngine(engine_qt::Embedding& embedding)
        : FakeLiveChannel(embedding, "FakeLivePreviewEngine", "com.orv.pellorin.tarnwickapp/live_stream_preview") {}

protected:
    bool answerUnserved(const std::string& name, engine::MethodResult& r) override
    {
        if (name == "setWindowMonitor") {
            r.success();
            return true;
        }
        if (!livePreviewEngineMethods().count(name)) {
            r.notImplemented();
            return true;
        }
        return false;
    }
};

} // namespace testsupport
