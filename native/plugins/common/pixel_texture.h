#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "engine/texture_registrar.h"

namespace tarnwick {

// A pixel-buffer texture of one size fed with RGBA pictures from any thread. The picture
// is copied under a lock; the view's copy request copies it once more under the same
// lock into a buffer of the view's own and releases at once, so no lock is held while
// the view reads and a new picture never tears the one being shown.
class PixelTexture {
public:
    explicit PixelTexture(engine::TextureRegistrar* registrar) : registrar_(registrar) {}
    ~PixelTexture() { unregister(); }
    PixelTexture(const PixelTexture&) = delete;
    PixelTexture& operator=(const PixelTexture&) = delete;

    // Registers a texture of the size showing transparent black; the registered one is
    // kept when it already has that size. The id, or -1 without a registrar or texture.
    int64_t registerSized(int32_t width, int32_t height);
    // Unregisters the texture; its pictures stay alive until the registrar is done.
    void unregister();
    int64_t id() const { return id_.load(); }

    // Copies a picture of the texture's size (others are dropped) and marks a new frame.
    // Any thread, but never while registerSized or unregister runs.
    void deliver(const uint8_t* rgba, int32_t width, int32_t height);

private:
    struct Frames;
    engine::TextureRegistrar* registrar_;
    std::shared_ptr<Frames> frames_;
    std::shared_ptr<engine::TextureVariant> variant_;
    std::atomic<int64_t> id_{-1};
    int32_t width_ = 0;
    int32_t height_ = 0;
};

} // namespace tarnwick
