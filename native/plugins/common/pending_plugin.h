#pragma once

#include <memory>
#include <string>

#include "engine/method_channel.h"
#include "engine/plugin_registrar.h"

namespace tarnwick {

// A plug-in whose channel is registered but whose methods are not built yet:
// every call answers "not implemented", which callers treat as "not available".
class PendingChannelPlugin : public engine::Plugin {
public:
    PendingChannelPlugin(engine::BinaryMessenger* messenger, const std::string& channelName);
    ~PendingChannelPlugin() override;

private:
    std::unique_ptr<engine::MethodChannel> channel_;
};

// Registers one PendingChannelPlugin per channel name with the registrar.
void registerPendingChannel(engine::PluginRegistrar* registrar, const std::string& channelName);

} // namespace tarnwick
