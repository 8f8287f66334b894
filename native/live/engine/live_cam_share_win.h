#pragma once

#include <atomic>
#include <mutex>

namespace tarnwick {
class GlContext;
}

namespace tarnwicklive {

// What the program engine offers the preview engine: its GL context for sharing textures
// (under the share lock) and whether a preview is active and shares GPU pictures.
struct LiveCamShareWin {
    std::mutex shareLock;
    const tarnwick::GlContext* programContext = nullptr; // share lock
    std::atomic<bool> previewActive{false};
    std::atomic<bool> previewSharesGpu{false};
    std::atomic<int32_t> cameraIndex{0};
    std::atomic<bool> cameraEnabled{true};
};

} // namespace tarnwicklive
