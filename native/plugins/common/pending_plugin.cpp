/*
 * Gives a channel a handler that answers "not implemented" to whatever method is called, and hands
 * the plug-in holding it to the registrar, which then owns it.
 */
#include "pending_plugin.h"

namespace tarnwick {

PendingChannelPlugin::PendingChannelPlugin(engine::BinaryMessenger* messenger,
                                           const std::string& channelName)
    : channel_(std::make_unique<engine::MethodChannel>(messenger, channelName))
{
    channel_->setMethodCallHandler(
        [](const engine::MethodCall&, std::unique_ptr<engine::MethodResult> result) {
            result->notImplemented();
        });
}

PendingChannelPlugin::~PendingChannelPlugin()
{
    // Detaches the handler before the channel itself is destroyed.
    channel_->setMethodCallHandler(nullptr);
}

void registerPendingChannel(engine::PluginRegistrar* registrar, const std::string& channelName)
{
    if (!registrar)
        return;
    registrar->addPlugin(
        std::make_unique<PendingChannelPlugin>(registrar->messenger(), channelName));
}

} // namespace tarnwick
