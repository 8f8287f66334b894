#pragma once

#include <cstdint>
#include <unordered_map>

namespace tarnwick {

// Shares textures of another GPU API with OpenGL so decoded pictures can be drawn
// without copies. This system has no such sharing (no dma-buf import into EGL), so the
// layer reports "not available": open() fails with one log line and every other call
// answers its "nothing" value, and its users take their CPU paths.
//
// Calls belong to the thread whose GL context is current.
class D3dGlInterop {
public:
    D3dGlInterop() = default;
    ~D3dGlInterop();
    D3dGlInterop(const D3dGlInterop&) = delete;
    D3dGlInterop& operator=(const D3dGlInterop&) = delete;

    // Whether the system can share textures with OpenGL at all.
    static bool available();

    // `device` is the handle of the GPU device that owns the textures.
    bool open(void* device);
    bool isOpen() const { return device != nullptr; }
    // GL name of a texture registered for reading (accessMode 0) or reading and
    // writing (1); 0 on failure.
    uint32_t registerTexture(void* texture, int32_t accessMode);
    bool lock(uint32_t glTexture);
    bool unlock(uint32_t glTexture);
    void unregisterTexture(uint32_t glTexture);
    void unregisterAll();

private:
    void* device = nullptr;
    std::unordered_map<uint32_t, void*> registrations;
};

} // namespace tarnwick
