#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/method_channel.h"
#include "engine/plugin_registrar.h"
#include "engine/texture_registrar.h"
#include "plugins/image_reel/reel_engine.h"
#include "plugins/image_reel/reel_export.h"

namespace tarnwick {

// The native end of the image reel: plays a reel into a pixel-buffer texture and exports
// reels to MP4 on one worker thread, driven through the image reel channel. The handler
// runs on the UI thread; frames arrive on the player's render thread.
class ImageReelEnginePlugin : public engine::Plugin {
public:
    ImageReelEnginePlugin(engine::BinaryMessenger* messenger, engine::TextureRegistrar* textures);
    ~ImageReelEnginePlugin() override;

private:
    // One registered texture with the pixels it shows. It lives on, after its release,
    // until the registrar's unregistration has completed.
    struct ReelTexture;

    void handleMethodCall(const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result);
    void dispatch(const engine::MethodCall& call, engine::MethodResult& result);
    void handleStart(const engine::MethodCall& call, engine::MethodResult& result);
    void handleSetKeyframes(const engine::MethodCall& call, engine::MethodResult& result);
    void handleSeek(const engine::MethodCall& call, engine::MethodResult& result);
    void handleStop(engine::MethodResult& result);
    void handleQueryState(engine::MethodResult& result);
    void handleExportStart(const engine::MethodCall& call, engine::MethodResult& result);
    void handleExportStatus(engine::MethodResult& result);

    std::shared_ptr<ReelTexture> registerTexture(int32_t width, int32_t height);
    void releaseTexture();
    void onFrame(ReelTexture& texture, const uint8_t* rgba, int32_t width, int32_t height);
    void exportThread(ReelConfig job);

    std::unique_ptr<engine::MethodChannel> channel_;
    engine::TextureRegistrar* textures_;
    ReelEngine player_;
    std::shared_ptr<ReelTexture> texture_;

    std::thread exportWorker_;
    std::atomic<bool> cancelRequested_{false};
    std::atomic<bool> running_{false};
    std::atomic<bool> done_{false};
    std::atomic<bool> success_{false};
    std::atomic<double> progress_{0.0};
    std::mutex errorLock_;
    std::string errorText_;
};

} // namespace tarnwick
