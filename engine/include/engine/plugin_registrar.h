#pragma once

#include <memory>
#include <string>

namespace engine {

class BinaryMessenger;
class TextureRegistrar;
class TaskRunner;
class WindowService;

// Base of every plug-in object; the registrar owns it and destroys it at shut-down.
class Plugin {
public:
    virtual ~Plugin() = default;
};

// What a plug-in gets at registration, one registrar per plug-in name.
class PluginRegistrar {
public:
    virtual ~PluginRegistrar() = default;
    virtual const std::string& pluginName() const = 0;
    virtual BinaryMessenger* messenger() = 0;
    virtual TextureRegistrar* textureRegistrar() = 0;
    virtual TaskRunner* taskRunner() = 0;
    // Top-level windows for plug-ins that own some; null where there are none.
    virtual WindowService* windowService() { return nullptr; }
    // Takes ownership of a plug-in object until the embedding shuts down.
    virtual void addPlugin(std::unique_ptr<Plugin> plugin) = 0;
};

// Hands out the registrar of a plug-in name (the same one for the same name).
class PluginRegistry {
public:
    virtual ~PluginRegistry() = default;
    virtual PluginRegistrar* registrarForPlugin(const std::string& pluginName) = 0;
};

} // namespace engine
