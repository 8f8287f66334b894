#pragma once

#include <memory>
#include <string>

#include "engine/method_channel.h"
#include "engine/plugin_registrar.h"

namespace tarnwicktp {

// The teleprompter's channel: drives the output and operator windows and the global
// hotkeys, and sends "hotkey" {"action"} to the application for hotkey presses and
// window buttons. The windows, the hotkey manager, the channel and the action queue are
// process-wide; the plug-in object only tears them down when the embedding releases it.
class TeleprompterPlugin : public engine::Plugin {
public:
    static void registerWithRegistrar(engine::PluginRegistrar* registrar);
    ~TeleprompterPlugin() override;

private:
    TeleprompterPlugin() = default;
};

// Queues an action for the application and has the queue delivered on the UI thread.
// Callable from any thread.
void postHotkeyAction(const std::string& action);

} // namespace tarnwicktp
