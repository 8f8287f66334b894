#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/binary_messenger.h"
#include "engine/plugin_registrar.h"
#include "engine/task_runner.h"
#include "engine/texture_registrar.h"
#include "engine/window_service.h"

class QImage;
class QObject;

namespace engine_qt {

class TextureNotifier;

// The in-process embedding: a messenger with two ends (the application's, messenger(),
// and the plug-ins', which their registrars hand out), one texture registrar, one
// UI-thread task runner, the window service and the plug-in registry. Created on the UI thread after the application
// object; the most recently created one is reachable through current().
class Embedding {
public:
    Embedding();
    ~Embedding();
    Embedding(const Embedding&) = delete;
    Embedding& operator=(const Embedding&) = delete;

    static Embedding* current();

    // The application's end: a call sent here reaches the plug-ins' handlers, and a
    // handler installed here answers calls the plug-ins send.
    engine::BinaryMessenger* messenger();
    engine::TextureRegistrar* textureRegistrar();
    engine::TaskRunner* taskRunner();
    engine::WindowService* windowService();
    engine::PluginRegistry* pluginRegistry();

    // Plug-in names in the order their registrars were first asked for.
    std::vector<std::string> registeredPluginNames() const;

    // Copies the newest frame of a pixel-buffer texture (null image when none).
    QImage copyTextureFrame(int64_t textureId, size_t wantWidth = 0, size_t wantHeight = 0);
    // Emits frameAvailable(id) on the UI thread when a texture gets a new frame.
    TextureNotifier* textureNotifier();

    // Destroys every plug-in (newest first) and stops delivering messages.
    // Called before the application object goes away; safe to call twice.
    void shutdown();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace engine_qt
