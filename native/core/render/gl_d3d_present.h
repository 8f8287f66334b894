#pragma once

#include <cstdint>

namespace tarnwick {

class GlRenderer;

// Hands GL pictures to the UI as shared GPU surfaces without a read-back. This system
// has no way to share a GL texture with the UI's surfaces (no dma-buf export on the
// drivers in use), so the layer reports "not available": init() fails with one log line
// and the render engine reads pictures back instead.
class GlD3dPresent {
public:
    GlD3dPresent() = default;
    ~GlD3dPresent();
    GlD3dPresent(const GlD3dPresent&) = delete;
    GlD3dPresent& operator=(const GlD3dPresent&) = delete;

    static bool available() { return false; }

    bool init(int32_t width, int32_t height);
    // Shared handle of the buffer just written; null when not ready.
    void* present(GlRenderer& renderer, uint32_t texture);
    void release();

    bool isReady() const { return ready; }
    int32_t width = 0;
    int32_t height = 0;
    int32_t current = -1;

private:
    bool ready = false;
};

} // namespace tarnwick
