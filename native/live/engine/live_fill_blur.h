#pragma once

#include <cstdint>

namespace tarnwicklive {

// The blur of a window's blurred fill: the renderer's box of 7 × 7 taps `spacing` texels
// apart, done as a row pass and a column pass of 7 taps each (14 texture reads a pixel
// instead of 49; a box is separable, so only the rounding of the row pass differs).
// Compose thread only.
class LiveFillBlur {
public:
    // Builds the program and a scratch target of width × height; false when either fails
    // (the caller then blurs through the renderer).
    bool prepare(int32_t width, int32_t height);
    // Blurs `texture` (width × height, the colour of `framebuffer`) in place and leaves
    // `framebuffer` bound with the viewport on it; blending and scissoring end disabled.
    void blur(uint32_t texture, uint32_t framebuffer, int32_t width, int32_t height, float spacing);
    void release();

private:
    bool ensureProgram();
    uint32_t program_ = 0, vao_ = 0;
    int32_t uTex_ = -1, uStep_ = -1, uSize_ = -1;
    bool failed_ = false;
    uint32_t scratchTexture_ = 0, scratchFramebuffer_ = 0;
    int32_t scratchWidth_ = 0, scratchHeight_ = 0;
};

} // namespace tarnwicklive
