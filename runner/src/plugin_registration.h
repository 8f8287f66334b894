#pragma once

namespace engine {
class PluginRegistry;
}

namespace runner {

// The toolkit's own services, registered first, each under its name: web view,
// text-to-speech, video player (two), permissions, audio recorder, sharing,
// URL launcher, volume control. On this platform the application uses them
// in-process, so their plug-in objects only claim their names.
void registerPlugins(engine::PluginRegistry* registry);

// The native library's five plug-ins, in their fixed order.
void registerNativePlugins(engine::PluginRegistry* registry);

} // namespace runner
