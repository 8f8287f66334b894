#pragma once

#include <memory>

#include "engine/method_channel.h"
#include "engine/plugin_registrar.h"
#include "engine/texture_registrar.h"

namespace tarnwick {

// The plug-in behind the frame_forge channel: export, conversion, studio preview,
// audio mix, frame extraction, chroma frame and hardware detection.
class FrameForgePlugin : public engine::Plugin {
public:
    FrameForgePlugin(std::unique_ptr<engine::MethodChannel> channel,
                     engine::TextureRegistrar* textures);
    ~FrameForgePlugin() override;

    void handleMethodCall(const engine::MethodCall& call,
                          std::unique_ptr<engine::MethodResult> result);

private:
    std::unique_ptr<engine::MethodChannel> channel_;
    engine::TextureRegistrar* textures_;
};

} // namespace tarnwick
