#include "frame_forge/frame_forge.h"
#include "plugins/common/pending_plugin.h"

// The live plug-in registers two plug-in objects: the program engine and the
// preview engine, each on its own channel.
extern "C" void LiveStreamPluginRegisterWithRegistrar(engine::PluginRegistrar* registrar)
{
    tarnwick::registerPendingChannel(registrar, tarnwick::kLiveStreamChannel);
    tarnwick::registerPendingChannel(registrar, tarnwick::kLiveStreamPreviewChannel);
}
