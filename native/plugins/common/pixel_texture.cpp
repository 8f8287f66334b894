/*
 * Shows RGBA pictures of a fixed size through an engine texture. registerSized creates the shared
 * picture store and the texture, deliver copies a new picture in and signals the registrar, and
 * the texture's callback copies the newest picture out for the view.
 */
#include "plugins/common/pixel_texture.h"

#include <cstring>
#include <mutex>
#include <vector>

namespace tarnwick {

struct PixelTexture::Frames {
    std::mutex mutex;                // guards everything below
    std::vector<uint8_t> pixels;     // newest picture
    std::vector<uint8_t> delivered;  // the copy the view reads
    engine::PixelBuffer descriptor;
    int32_t width = 0;
    int32_t height = 0;
};

int64_t PixelTexture::registerSized(int32_t width, int32_t height)
{
    // Asking again for the current size keeps the texture and its id; another size replaces both.
    if (id_.load() >= 0 && width == width_ && height == height_)
        return id_.load();
    unregister();
    if (!registrar_ || width < 1 || height < 1)
        return -1;
    auto frames = std::make_shared<Frames>();
    frames->pixels.assign(size_t(width) * size_t(height) * 4, 0);
    frames->width = width;
    frames->height = height;
    // The callback holds a weak reference, so it does not keep the pictures alive and returns null
    // once they are gone.
    std::weak_ptr<Frames> weak = frames;
    variant_ = std::make_shared<engine::TextureVariant>(engine::PixelBufferTexture(
        [weak](size_t, size_t) -> const engine::PixelBuffer* {
            auto f = weak.lock();
            if (!f)
                return nullptr;
            std::lock_guard lock(f->mutex);
            // The view reads from its own copy, so a later deliver can overwrite pixels without
            // changing the picture being read.
            f->delivered = f->pixels;
            f->descriptor.buffer = f->delivered.data();
            f->descriptor.width = size_t(f->width);
            f->descriptor.height = size_t(f->height);
            f->descriptor.releaseCallback = nullptr;
            return &f->descriptor;
        }));
    frames_ = frames;
    width_ = width;
    height_ = height;
    id_.store(registrar_->registerTexture(variant_.get()));
    return id_.load();
}

void PixelTexture::unregister()
{
    // The exchange makes a repeated call see -1 and skip the second unregistering.
    const int64_t id = id_.exchange(-1);
    if (id >= 0 && registrar_) {
        // The texture and its pictures live until the registrar has finished with them.
        registrar_->unregisterTexture(id, [variant = variant_, frames = frames_] {});
    }
    variant_.reset();
    frames_.reset();
    width_ = height_ = 0;
}

void PixelTexture::deliver(const uint8_t* rgba, int32_t width, int32_t height)
{
    const int64_t id = id_.load();
    std::shared_ptr<Frames> frames = frames_;
    if (id < 0 || !frames || !rgba)
        return;
    {
        std::lock_guard lock(frames->mutex);
        // A picture of another size is dropped, since the copy below takes its length from the
        // registered size.
        if (width != frames->width || height != frames->height)
            return;
        std::memcpy(frames->pixels.data(), rgba, frames->pixels.size());
    }
    registrar_->markTextureFrameAvailable(id);
}

} // namespace tarnwick
