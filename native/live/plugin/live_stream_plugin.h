#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/encodable_value.h"
#include "engine/plugin_registrar.h"
#include "engine/texture_registrar.h"
#include "live/engine/live_engine_win.h"
#include "live/plugin/live_monitor_scaler.h"

namespace engine {
class MethodChannel;
class MethodCall;
class MethodResult;
} // namespace engine

namespace tarnwicklive {

class LiveGuestSourceWin;

// One live plug-in: the program plug-in or the preview plug-in, each with its own engine,
// channel and preview texture, plus one texture per video-call guest.
class LiveStreamPlugin : public engine::Plugin {
public:
    LiveStreamPlugin(std::unique_ptr<engine::MethodChannel> channel, engine::TextureRegistrar* textureRegistrar,
                     bool isPreview);
    ~LiveStreamPlugin() override;
    LiveStreamPlugin(const LiveStreamPlugin&) = delete;
    LiveStreamPlugin& operator=(const LiveStreamPlugin&) = delete;

    // Registers the program plug-in and then the preview plug-in with their shared objects.
    // The registrar owns both; the pointers stay valid until the embedding shuts down.
    struct Registered {
        LiveStreamPlugin* program = nullptr;
        LiveStreamPlugin* preview = nullptr;
    };
    static Registered registerChannels(engine::PluginRegistrar* registrar);

    // (Re)creates the preview texture for that size; the id, or -1.
    int64_t setPreviewSize(int32_t width, int32_t height);
    void unregisterTexture();
    // Locks the preview picture until the returned buffer's release runs; null (holding
    // nothing) when there is no picture.
    const engine::PixelBuffer* copyPixelBuffer(size_t width, size_t height);
    void onEngineFrame(const uint8_t* rgba, int32_t width, int32_t height);

    int64_t registerGuestTexture(const std::string& guestId, std::shared_ptr<LiveGuestSourceWin> source);
    void unregisterGuestTexture(const std::string& guestId);
    void releaseGuestTextures();

    int64_t textureId() const;
    bool isPreview() const { return isPreview_; }
    LiveEngineWin& engine() { return engine_; }

    // --- the recording repack: one at a time, on a thread of its own; the application
    // polls its state. Answers "remuxRecording" (true, "INVALID" or "BUSY").
    void remuxRecording(const engine::EncodableMap* args, engine::MethodResult& result);
    bool repackRunningNow() const { return repackRunning.load(); }
    double repackProgressNow() const { return repackProgress.load(); }
    std::string repackErrorNow() const;
    // Starts the repack thread; tests install one that fails like a system without threads.
    std::function<std::thread(std::function<void()>)> repackThreadStarter;

private:
    struct GuestTexture;
    void handleMethodCall(const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result);
    void answerOfferOnCallQueue(const engine::EncodableMap* args, std::unique_ptr<engine::MethodResult> result);

    std::unique_ptr<engine::MethodChannel> channel_;
    engine::TextureRegistrar* textureRegistrar_;
    const bool isPreview_;
    LiveEngineWin engine_;

    void onMonitorPicture();

    mutable std::mutex frameLock;
    std::unique_ptr<engine::TextureVariant> previewTexture_;
    std::atomic<int64_t> textureId_{-1};
    int32_t previewWidth = 0;
    int32_t previewHeight = 0;

    std::set<std::string> loggedMethods_; // platform thread

    std::mutex guestLock;
    std::map<std::string, std::unique_ptr<GuestTexture>> guestTextures; // guestLock

    // --- the recording repack
    void joinRepack();
    std::thread repackWorker; // platform thread
    std::atomic<bool> repackRunning{false};
    std::atomic<double> repackProgress{0.0};
    mutable std::mutex repackLock;
    std::string repackError; // repackLock

    // Last: its thread, which marks the texture, ends before anything it reads.
    LiveMonitorScaler monitor_{[this] { onMonitorPicture(); }};
};

} // namespace tarnwicklive
