#pragma once

#include <cstdint>
#include <memory>

#include "engine/method_channel.h"
#include "engine/plugin_registrar.h"
#include "engine/texture_registrar.h"
#include "plugins/common/pixel_texture.h"
#include "plugins/editor_canvas/graphics_probe.h"
#include "plugins/editor_canvas/layer_canvas.h"

namespace tarnwickeditorcanvas {

// The plug-in behind the editor_canvas channel: one layer canvas at a time drawing into
// a pixel-buffer texture, plus the graphics probe. Calls arrive on the platform thread;
// layer methods read their arguments there and post a task to the canvas's render thread
// (their reply only says that the task was handed over).
class EditorCanvasPlugin : public engine::Plugin {
public:
    EditorCanvasPlugin(std::unique_ptr<engine::MethodChannel> channel, engine::TextureRegistrar* textures);
    // Stops the canvas (its thread ends first), then unregisters the texture.
    ~EditorCanvasPlugin() override;

    void handleMethodCall(const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result);
    void dispatch(const engine::MethodCall& call, engine::MethodResult& result);

    // OpenGL and the graphics cards, checked on a short-lived thread of its own.
    static GraphicsProbeResult probeGraphics();
    // The largest canvas side the GL can draw (0 when unknown).
    static int32_t maxCanvasSide();

private:
    void handleStart(const engine::MethodCall& call, engine::MethodResult& result);
    void handleStop(engine::MethodResult& result);
    void handleProbeGraphics(engine::MethodResult& result);
    void handleVideoTime(const engine::MethodCall& call, engine::MethodResult& result);
    // The layer methods: false without a canvas or (but for the two that take none)
    // without an argument map.
    void handleLayerMethod(const engine::MethodCall& call, engine::MethodResult& result);
    void stopCanvas();
    void onCanvasFrame(const uint8_t* rgba, int32_t width, int32_t height);

    std::unique_ptr<engine::MethodChannel> channel_;
    tarnwick::PixelTexture texture_;
    std::unique_ptr<LayerCanvas> canvas_;
};

void registerEditorCanvasPlugin(engine::PluginRegistrar* registrar);

} // namespace tarnwickeditorcanvas
