#include "frame_forge/frame_forge.h"
#include "plugins/common/pending_plugin.h"

extern "C" void EditorCanvasPluginRegisterWithRegistrar(engine::PluginRegistrar* registrar)
{
    tarnwick::registerPendingChannel(registrar, tarnwick::kEditorCanvasChannel);
}
