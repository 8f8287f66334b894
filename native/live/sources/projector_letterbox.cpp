/*
 * Letterboxes an RGBA picture into a window-sized BGRA buffer that the object keeps between calls.
 * draw asks fit for the picture's rectangle, rebuilds the swscale context when the source size or
 * the rectangle's size has changed, paints the bars, and lets the scaler write straight into the
 * rectangle's place in the buffer. Alpha is set last, over what the scaler wrote. The context and
 * the buffer have no lock, so calls to draw on one object must not overlap, and buffer() must not
 * be read meanwhile.
 */
#include "live/sources/projector_letterbox.h"

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <thread>

namespace tarnwicklive {

namespace {

// The letterbox's buffers belong to it and to the caller: a frame only borrows them.
void letterboxKeep(void*, uint8_t*) {}

} // namespace

ProjectorLetterbox::~ProjectorLetterbox()
{
    sws_freeContext(scaler_);
}

ProjectorLetterbox::Rect ProjectorLetterbox::fit(int32_t pw, int32_t ph, int32_t ww, int32_t wh)
{
    Rect r;
    if (pw <= 0 || ph <= 0 || ww <= 0 || wh <= 0)
        return r;
    // The smaller ratio wins, so both sides fit: 1920x1080 into 1024x768 gives min(0.711, 0.533),
    // a picture of 1024x576 at x = 0, y = 96.
    const double s = std::min(double(wh) / ph, double(ww) / pw);
    // Rounding can reach 0 for extreme shapes: 10000x10 into 100x100 gives a height of 0.1, which
    // is held at 1 so the scaler gets a valid size.
    r.width = std::clamp(int32_t(std::lround(s * pw)), 1, ww);
    r.height = std::clamp(int32_t(std::lround(s * ph)), 1, wh);
    r.x = (ww - r.width) / 2;
    r.y = (wh - r.height) / 2;
    return r;
}

bool ProjectorLetterbox::draw(const uint8_t* rgba, int32_t width, int32_t height, int32_t windowWidth,
                              int32_t windowHeight)
{
    if (!rgba || width <= 0 || height <= 0 || windowWidth <= 0 || windowHeight <= 0)
        return false;
    const Rect r = fit(width, height, windowWidth, windowHeight);
    if (!scaler_ || srcW_ != width || srcH_ != height || dstW_ != r.width || dstH_ != r.height) {
        sws_freeContext(scaler_);
        scaler_ = sws_alloc_context();
        if (!scaler_)
            return false;
        av_opt_set_int(scaler_, "srcw", width, 0);
        av_opt_set_int(scaler_, "srch", height, 0);
        av_opt_set_int(scaler_, "src_format", AV_PIX_FMT_RGBA, 0);
        av_opt_set_int(scaler_, "dstw", r.width, 0);
        av_opt_set_int(scaler_, "dsth", r.height, 0);
        av_opt_set_int(scaler_, "dst_format", AV_PIX_FMT_BGRA, 0);
        // Fast bilinear: 2.5x cheaper than bilinear into 4:3 and 4K windows, alike to the eye
        // on a projector.
        av_opt_set_int(scaler_, "sws_flags", SWS_FAST_BILINEAR, 0);
        // hardware_concurrency may report 0, which the clamp turns into one thread; 12 gives 6,
        // and 32 stops at 8.
        av_opt_set_int(scaler_, "threads", std::clamp<int>(int(std::thread::hardware_concurrency()) / 2, 1, 8), 0);
        if (sws_init_context(scaler_, nullptr, nullptr) < 0) {
            sws_freeContext(scaler_);
            scaler_ = nullptr;
            return false;
        }
        // Recorded only after a successful init; a failed one leaves the scaler null, so the next
        // draw builds it again.
        srcW_ = width;
        srcH_ = height;
        dstW_ = r.width;
        dstH_ = r.height;
    }
    const size_t stride = size_t(windowWidth) * 4;
    const size_t bytes = stride * size_t(windowHeight);
    // A resize that keeps the byte count (200x100 to 100x200) keeps the old pixels here; the bars
    // and the scaled picture together overwrite them.
    if (buffer_.size() != bytes)
        buffer_.assign(bytes, 0);
    // The bars: opaque black, only where the picture does not go.
    auto black = [](uint8_t* p, int32_t pixels) {
        for (int32_t i = 0; i < pixels; ++i, p += 4) {
            p[0] = p[1] = p[2] = 0;
            p[3] = 255;
        }
    };
    for (int32_t y = 0; y < windowHeight; ++y) {
        uint8_t* row = buffer_.data() + size_t(y) * stride;
        if (y < r.y || y >= r.y + r.height) {
            black(row, windowWidth);
        } else {
            black(row, r.x);
            black(row + size_t(r.x + r.width) * 4, windowWidth - r.x - r.width);
        }
    }
    uint8_t* target = buffer_.data() + size_t(r.y) * stride + size_t(r.x) * 4;
    // The frame call runs the scaler's slice threads (the plain one uses one thread); the
    // frames only borrow the two buffers.
    AVFrame* src = av_frame_alloc();
    AVFrame* dst = av_frame_alloc();
    bool scaled = false;
    if (src && dst) {
        src->format = AV_PIX_FMT_RGBA;
        src->width = width;
        src->height = height;
        src->data[0] = const_cast<uint8_t*>(rgba);
        // Source rows are read as tightly packed, width * 4 bytes each.
        src->linesize[0] = width * 4;
        src->buf[0] = av_buffer_create(src->data[0], size_t(width) * size_t(height) * 4, letterboxKeep, nullptr,
                                       AV_BUFFER_FLAG_READONLY);
        dst->format = AV_PIX_FMT_BGRA;
        dst->width = r.width;
        dst->height = r.height;
        dst->data[0] = target;
        dst->linesize[0] = int(stride);
        // swscale allocates its own output for a frame without a buffer reference; giving it one
        // makes it write into buffer_.
        dst->buf[0] = av_buffer_create(target, stride * size_t(r.height), letterboxKeep, nullptr, 0);
        scaled = src->buf[0] && dst->buf[0] && sws_scale_frame(scaler_, dst, src) >= 0;
    }
    av_frame_free(&src);
    av_frame_free(&dst);
    if (!scaled)
        return false;
    uint8_t* dstRows[1] = {target};
    // The program picture is opaque; a stray alpha would show the desktop through.
    for (int32_t y = 0; y < r.height; ++y) {
        uint8_t* row = dstRows[0] + size_t(y) * stride;
        for (int32_t x = 0; x < r.width; ++x)
            row[size_t(x) * 4 + 3] = 255;
    }
    return true;
}

} // namespace tarnwicklive
