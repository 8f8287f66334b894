#pragma once

#include "engine/export.h"

namespace engine {
class PluginRegistrar;
}

// Registration entry points of the native plug-in library, called once each by the
// runner with the registrar of the plug-in's name, in this order.
extern "C" {
ENGINE_EXPORT void FrameForgePluginRegisterWithRegistrar(engine::PluginRegistrar* registrar);
ENGINE_EXPORT void ImageReelEnginePluginRegisterWithRegistrar(engine::PluginRegistrar* registrar);
ENGINE_EXPORT void LiveStreamPluginRegisterWithRegistrar(engine::PluginRegistrar* registrar);
ENGINE_EXPORT void EditorCanvasPluginRegisterWithRegistrar(engine::PluginRegistrar* registrar);
ENGINE_EXPORT void TeleprompterPluginRegisterWithRegistrar(engine::PluginRegistrar* registrar);
}

namespace tarnwick {
// Channel names shared with the application.
inline constexpr const char* kFrameForgeChannel = "com.orv.pellorin.tarnwickapp/frame_forge";
inline constexpr const char* kEditorCanvasChannel = "com.orv.pellorin.tarnwickapp/editor_canvas";
inline constexpr const char* kImageReelChannel = "com.orv.pellorin.tarnwickapp/image_reel_engine";
inline constexpr const char* kTeleprompterChannel = "com.orv.pellorin.tarnwickapp/teleprompter";
inline constexpr const char* kLiveStreamChannel = "com.orv.pellorin.tarnwickapp/live_stream";
inline constexpr const char* kLiveStreamPreviewChannel = "com.orv.pellorin.tarnwickapp/live_stream_preview";
} // namespace tarnwick
