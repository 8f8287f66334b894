#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <variant>

namespace engine {

// One picture offered by a native texture: tightly packed RGBA8, width * height * 4 bytes.
// The bytes must stay valid until releaseCallback runs (or, without one, until the
// texture's callback is called again or the texture is unregistered).
struct PixelBuffer {
    const uint8_t* buffer = nullptr;
    size_t width = 0;
    size_t height = 0;
    std::function<void()> releaseCallback;
};

// A texture whose newest frame is read by the CPU. The callback is called on the UI
// thread with the size the view would like; it returns the newest picture or null.
class PixelBufferTexture {
public:
    using CopyBufferCallback = std::function<const PixelBuffer*(size_t width, size_t height)>;
    explicit PixelBufferTexture(CopyBufferCallback callback) : callback_(std::move(callback)) {}
    const CopyBufferCallback& callback() const { return callback_; }

private:
    CopyBufferCallback callback_;
};

// A texture shared by GPU handle. Sharing GPU surfaces across processes or APIs is not
// available on this platform; registering one fails and the plug-in falls back to
// a pixel-buffer texture.
struct GpuSurfaceDescriptor {
    void* handle = nullptr;
    size_t width = 0;
    size_t height = 0;
};
class GpuSurfaceTexture {
public:
    using ObtainDescriptorCallback =
        std::function<const GpuSurfaceDescriptor*(size_t width, size_t height)>;
    explicit GpuSurfaceTexture(ObtainDescriptorCallback callback) : callback_(std::move(callback)) {}
    const ObtainDescriptorCallback& callback() const { return callback_; }

private:
    ObtainDescriptorCallback callback_;
};

using TextureVariant = std::variant<PixelBufferTexture, GpuSurfaceTexture>;

// Hands textures of the native plug-ins to the application's texture views.
class TextureRegistrar {
public:
    virtual ~TextureRegistrar() = default;

    // Registers a texture and returns its id (>= 0), or -1 when the kind is not
    // available. The texture object must live until unregistration has completed.
    virtual int64_t registerTexture(TextureVariant* texture) = 0;

    // Tells views that a new frame is ready; callable from any thread.
    // False when the id is unknown.
    virtual bool markTextureFrameAvailable(int64_t textureId) = 0;

    // Removes a texture; callback (may be empty) runs once no view will read it again.
    // Callable from any thread.
    virtual void unregisterTexture(int64_t textureId, std::function<void()> callback = nullptr) = 0;

    // Whether GPU-surface textures can be registered here.
    virtual bool supportsGpuSurfaces() const { return false; }
};

} // namespace engine
