#pragma once

#include <cstdint>

namespace tarnwick {
class GlRenderer;
}

namespace tarnwicklive {

struct LiveSourcePicture;

// Turns a picture of 4:2:0 planes into an RGBA texture (rows top-down, like an uploaded
// one) on the GPU, through the renderer's YUV program and a framebuffer of its own.
// Compose thread only; the caller binds its canvas framebuffer again afterwards.
class LiveYuvConverter {
public:
    // The texture now holding the picture: `target` (re)defined when its size differs, or
    // a new one when 0. Without planes or on an incomplete target `target` is returned.
    uint32_t draw(tarnwick::GlRenderer& renderer, uint32_t target, const LiveSourcePicture& picture);
    void release();
    // Conversions that (re)defined their target, process-wide.
    static int64_t definitions();

private:
    uint32_t framebuffer_ = 0;
};

} // namespace tarnwicklive
