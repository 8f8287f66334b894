#pragma once

#include <cstdint>
#include <vector>

namespace tarnwick {

class GlRenderer;
class ReelTimeline;
struct ReelDecodedPicture;

// A reel picture on the GPU: texture name (0 = none), its size and its index in the reel.
struct ReelPicture {
    uint32_t texture = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t index = -1;
    bool drawable() const { return texture != 0 && width >= 1 && height >= 1; }
};

// The source window of picture `image` at `progress`: the part of the picture, of the
// output's aspect, that its pan-and-zoom key shows. In picture pixels, top-left origin.
struct ReelSourceRect {
    int32_t x = 0, y = 0, width = 1, height = 1;
};
ReelSourceRect reelSourceRect(const ReelTimeline& timeline, int32_t pictureWidth,
                              int32_t pictureHeight, int32_t image, double progress);

// Uploads a decoded picture into picture.texture (0 makes a new texture) as picture `index`.
void uploadReelPicture(GlRenderer& renderer, const ReelDecodedPicture& decoded, int32_t index,
                       ReelPicture& picture);

// Where the incoming picture of a transition goes, in output pixels, and its opacity.
struct ReelPlacement {
    int32_t x = 0, y = 0, width = 0, height = 0;
    float alpha = 1.0f;
};
ReelPlacement reelIncomingPlacement(int32_t code, double progress, int32_t outputWidth,
                                    int32_t outputHeight);

// Draws one picture through its key into the destination rectangle of the bound canvas.
void drawReelImage(GlRenderer& renderer, const ReelTimeline& timeline, const ReelPicture& picture,
                   double progress, int32_t x, int32_t y, int32_t width, int32_t height,
                   float alpha);

// Composes the output frame at time t for the shown picture `current` (and `next`, the
// incoming picture of a transition when it holds current.index + 1), then reads it back
// into frame (width x height x 4 bytes, RGBA, top row first).
void composeReelFrame(GlRenderer& renderer, const ReelTimeline& timeline,
                      const ReelPicture& current, const ReelPicture& next, double t,
                      std::vector<uint8_t>& frame);

} // namespace tarnwick
