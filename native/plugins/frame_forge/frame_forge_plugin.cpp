#include "frame_forge_plugin.h"

#include "frame_forge/frame_forge.h"

namespace tarnwick {

FrameForgePlugin::FrameForgePlugin(std::unique_ptr<engine::MethodChannel> channel,
                                   engine::TextureRegistrar* textures)
    : channel_(std::move(channel)), textures_(textures)
{
    channel_->setMethodCallHandler(
        [this](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
            handleMethodCall(call, std::move(result));
        });
}

FrameForgePlugin::~FrameForgePlugin()
{
    channel_->setMethodCallHandler(nullptr);
}

void FrameForgePlugin::handleMethodCall(const engine::MethodCall& call,
                                        std::unique_ptr<engine::MethodResult> result)
{
    if (call.methodName() == "ping") {
        result->success(engine::EncodableValue("frame_forge_plugin_ok"));
        return;
    }
    result->notImplemented();
}

} // namespace tarnwick

extern "C" void FrameForgePluginRegisterWithRegistrar(engine::PluginRegistrar* registrar)
{
    if (!registrar)
        return;
    auto channel = std::make_unique<engine::MethodChannel>(registrar->messenger(),
                                                           tarnwick::kFrameForgeChannel);
    registrar->addPlugin(std::make_unique<tarnwick::FrameForgePlugin>(
        std::move(channel), registrar->textureRegistrar()));
}
