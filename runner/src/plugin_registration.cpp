/*
 * Fills the plug-in registry in two passes: empty placeholder objects under fixed names, then the
 * native library's own register functions, each given the registrar for its name.
 */
#include "plugin_registration.h"

#include <memory>

#include "engine/plugin_registrar.h"
#include "frame_forge/frame_forge.h"

namespace runner {

namespace {

// Adds nothing to the base class; one instance stands behind each published name.
class HostServicePlugin final : public engine::Plugin {};

constexpr const char* kPublishedPlugins[] = {
    "WebViewPlugin",       "TextToSpeechPlugin", "VideoPlayerLibsPlugin",
    "VideoPlayerPlugin",   "PermissionsPlugin",  "AudioRecorderPlugin",
    "SharePlugin",         "UrlLauncherPlugin",  "VolumeControlPlugin",
};

} // namespace

void registerPlugins(engine::PluginRegistry* registry)
{
    // A fresh object per name, since each registrar receives its plug-in through a unique_ptr and
    // cannot share it.
    for (const char* name : kPublishedPlugins)
        registry->registrarForPlugin(name)->addPlugin(std::make_unique<HostServicePlugin>());
}

void registerNativePlugins(engine::PluginRegistry* registry)
{
    FrameForgePluginRegisterWithRegistrar(registry->registrarForPlugin("FrameForgePlugin"));
    ImageReelEnginePluginRegisterWithRegistrar(registry->registrarForPlugin("ImageReelEnginePlugin"));
    LiveStreamPluginRegisterWithRegistrar(registry->registrarForPlugin("LiveStreamPlugin"));
    EditorCanvasPluginRegisterWithRegistrar(registry->registrarForPlugin("EditorCanvasPlugin"));
    TeleprompterPluginRegisterWithRegistrar(registry->registrarForPlugin("TeleprompterPlugin"));
}

} // namespace runner
