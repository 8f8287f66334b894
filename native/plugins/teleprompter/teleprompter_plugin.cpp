#include "frame_forge/frame_forge.h"
#include "plugins/common/pending_plugin.h"

extern "C" void TeleprompterPluginRegisterWithRegistrar(engine::PluginRegistrar* registrar)
{
    tarnwick::registerPendingChannel(registrar, tarnwick::kTeleprompterChannel);
}
