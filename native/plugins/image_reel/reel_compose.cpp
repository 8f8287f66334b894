/*
 * Builds one output frame of a reel on the GPU and reads it back as RGBA bytes. For a time t the
 * timeline gives the progress within the shown picture and the state of a transition. The shown
 * picture is drawn first and the incoming one over it, both cropped to the window their
 * pan-and-zoom key selects. The pixels are then flipped and made opaque on the CPU. Drawing and
 * uploading need the renderer's GL context current on the calling thread.
 */
#include "plugins/image_reel/reel_compose.h"

#include <algorithm>
#include <cstring>

#include "core/gl/gl_renderer.h"
#include "plugins/image_reel/reel_picture_decoder.h"
#include "plugins/image_reel/reel_timeline.h"

namespace tarnwick {
namespace {

// Places a window of fraction `size` about `center` inside 0..1.
double windowStart(double center, double size)
{
    double start = std::max(0.0, center - size / 2.0);
    // Near the far edge the window is pushed back inside: center 0.9 with size 0.5 starts at 0.65,
    // would end at 1.15, and so starts at 0.5. This needs a size of at most 1, or the start turns
    // negative.
    if (start + size > 1.0)
        start = 1.0 - size;
    return start;
}

// OpenGL reads the canvas bottom row first; the frame is handed on top row first.
void flipRows(std::vector<uint8_t>& frame, int32_t width, int32_t height)
{
    const size_t row = size_t(width) * 4;
    std::vector<uint8_t> scratch(row);
    for (int32_t i = 0; i < height / 2; ++i) {
        uint8_t* a = frame.data() + size_t(i) * row;
        uint8_t* b = frame.data() + size_t(height - 1 - i) * row;
        std::memcpy(scratch.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, scratch.data(), row);
    }
}

// The frame lies on opaque black, but blending a translucent picture (a fade, a PNG with
// transparency) also blends the canvas's alpha (a fade half-way reads back 0.75): the
// frame is made opaque again so that no view shows its background through it.
void makeOpaque(std::vector<uint8_t>& frame)
{
    for (size_t i = 3; i < frame.size(); i += 4)
        frame[i] = 255;
}

} // namespace

// The longer side is trimmed to the output's aspect, then both sides shrink by the scale. A
// 1000x1000 picture in a 2:1 output keeps 1.0 by 0.5; scale 2 makes that 0.5 by 0.25, which about
// the center 0.5, 0.5 gives x 250, y 375, 500 wide, 250 high. The picture height must not be zero.
ReelSourceRect reelSourceRect(const ReelTimeline& timeline, int32_t pictureWidth,
                              int32_t pictureHeight, int32_t image, double progress)
{
    const PanZoomKey key = timeline.keyAt(image, progress);
    // A scale below 1 would ask for a window larger than the picture.
    const double s = std::max(key.scale, 1.0);
    const double a = double(pictureWidth) / double(pictureHeight);
    const double o = double(timeline.outputWidth()) / double(std::max(1, timeline.outputHeight()));
    double fw = 1.0, fh = 1.0;
    if (a > o)
        fw = o / a;
    else
        fh = a / o;
    fw /= s;
    fh /= s;
    const double x0 = windowStart(key.centerX, fw);
    const double y0 = windowStart(key.centerY, fh);
    ReelSourceRect r;
    r.x = int32_t(pictureWidth * x0);
    r.y = int32_t(pictureHeight * y0);
    // At a high zoom the truncated size could reach 0, so one pixel is kept.
    r.width = std::max(1, int32_t(fw * pictureWidth));
    r.height = std::max(1, int32_t(fh * pictureHeight));
    return r;
}

void uploadReelPicture(GlRenderer& renderer, const ReelDecodedPicture& decoded, int32_t index,
                       ReelPicture& picture)
{
    picture.texture = renderer.uploadTexture(picture.texture, decoded.rgba.data(), decoded.width,
                                             decoded.height);
    picture.width = decoded.width;
    picture.height = decoded.height;
    picture.index = index;
}

// With q at 0.25 and a width of 1000, a slide left starts at x 750 and a slide right at -750; both
// reach 0 at q = 1. An unknown code covers the canvas at once, as a plain cut.
ReelPlacement reelIncomingPlacement(int32_t code, double q, int32_t w0, int32_t h0)
{
    switch (code) {
    case kReelFade:
        return {0, 0, w0, h0, float(q)};
    case kReelZoomIn: {
        const int32_t w = int32_t(w0 * (0.55 + 0.45 * q));
        const int32_t h = int32_t(h0 * (0.55 + 0.45 * q));
        return {(w0 - w) / 2, (h0 - h) / 2, w, h, float(q)};
    }
    case kReelSlideLeft:
        return {int32_t((1.0 - q) * w0), 0, w0, h0, 1.0f};
    case kReelSlideRight:
        return {-int32_t((1.0 - q) * w0), 0, w0, h0, 1.0f};
    case kReelSlideUp:
        return {0, int32_t((1.0 - q) * h0), w0, h0, 1.0f};
    default:
        return {0, 0, w0, h0, 1.0f};
    }
}

void drawReelImage(GlRenderer& renderer, const ReelTimeline& timeline, const ReelPicture& picture,
                   double progress, int32_t x, int32_t y, int32_t width, int32_t height,
                   float alpha)
{
    if (!picture.drawable())
        return;
    const ReelSourceRect src =
        reelSourceRect(timeline, picture.width, picture.height, picture.index, progress);
    renderer.drawTextureCropped(picture.texture, x, y, width, height, src.x, src.y, src.width,
                                src.height, picture.width, picture.height, alpha);
}

void composeReelFrame(GlRenderer& renderer, const ReelTimeline& timeline,
                      const ReelPicture& current, const ReelPicture& next, double t,
                      std::vector<uint8_t>& frame)
{
    const int32_t w0 = timeline.outputWidth();
    const int32_t h0 = timeline.outputHeight();
    renderer.bindFramebuffer();
    renderer.clear(0xFF000000u);
    if (current.drawable())
        drawReelImage(renderer, timeline, current, timeline.localProgress(current.index, t), 0, 0,
                      w0, h0, 1.0f);
    const ReelTransition tr = timeline.transitionAt(current.index, t);
    if (tr.active && next.drawable() && next.index == current.index + 1) {
        const ReelPlacement p = reelIncomingPlacement(tr.code, tr.progress, w0, h0);
        // The incoming picture is held at the start of its own pan and zoom while it arrives.
        drawReelImage(renderer, timeline, next, 0.0, p.x, p.y, p.width, p.height, p.alpha);
    }
    frame.resize(size_t(w0) * size_t(h0) * 4);
    // Has to come before the default framebuffer is bound, while the canvas is still the one being
    // read.
    renderer.readPixels(frame.data(), w0, h0);
    renderer.bindDefaultFramebuffer();
    flipRows(frame, w0, h0);
    makeOpaque(frame);
}

} // namespace tarnwick
