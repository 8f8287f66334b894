/*
 * Copies the newest captured picture into a GL texture on request and replaces the capture when it
 * asks for a restart. The constructor starts the capture; currentTexture then borrows a slot from
 * it, uploads the slot's pixels through readBack and gives the slot back. lastSequence_ keeps one
 * picture from being uploaded twice, and outputWidth_ and outputHeight_ let the texture's storage
 * be reused. The two sides end separately: releaseGl stops the hand-out of pictures, while
 * stopCapture, which the destructor also calls, ends the capture.
 */
#include "live/sources/live_screen_source_win.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>

#include "core/gl/d3d_gl_interop.h"
#include "live/sources/live_screen_capture_win.h"

namespace tarnwicklive {

LiveScreenSourceWin::LiveScreenSourceWin(const LiveScreenSettings& settings)
    : settings_(settings), capture_(std::make_shared<LiveScreenCaptureWin>(settings))
{
    capture_->start();
}

LiveScreenSourceWin::~LiveScreenSourceWin()
{
    // No GL here: without releaseGl the names are left to the context's end.
    stopCapture();
}

bool LiveScreenSourceWin::currentTexture(uint32_t& texture, int32_t& width, int32_t& height)
{
    if (!capture_ || glReleased_)
        return false;
    // A restart uses up this call: a new capture with the same settings takes over and the
    // caller's texture stays as it was until a later call finds a picture.
    if (capture_->needsRestart()) {
        if (interop_)
            interop_->unregisterAll();
        interop_.reset();
        interopTried_ = interopOk_ = false;
        capture_->stop();
        capture_ = std::make_shared<LiveScreenCaptureWin>(settings_);
        capture_->start();
        // The old capture's numbers say nothing about the new one's pictures. After this, a
        // picture numbered 0 counts as already seen.
        lastSequence_ = 0;
        return false;
    }
    if (!interopTried_) {
        // Pictures arrive in memory here, so there is no device texture to share: the
        // upload is the only path.
        interopTried_ = true;
        interop_ = std::make_unique<tarnwick::D3dGlInterop>();
        interopOk_ = interop_->open(nullptr);
        if (!interopOk_)
            std::fprintf(stderr, "[screen] no D3D-GL interop on this driver — read-back path\n");
    }
    const auto lent = capture_->acquireLatest();
    if (lent.slot < 0)
        return false;
    bool ok = false;
    if (lent.sequence != lastSequence_ && lent.width > 0 && lent.height > 0)
        ok = readBack(lent.bgra, lent.stride, lent.width, lent.height, texture, width, height);
    // The slot goes back even when nothing was uploaded. GL has read the pixels by the time the
    // upload call returns, so they are no longer needed.
    capture_->releaseSlot(lent.slot);
    if (!ok)
        return false;
    // Set only after an upload, so a picture that failed does not count as seen.
    lastSequence_ = lent.sequence;
    width = lent.width;
    height = lent.height;
    return true;
}

bool LiveScreenSourceWin::readBack(const uint8_t* bgra, int32_t stride, int32_t pictureWidth, int32_t pictureHeight,
                                   uint32_t& texture, int32_t width, int32_t height)
{
    bool fresh = false;
    if (texture == 0) {
        glGenTextures(1, &texture);
        if (texture == 0)
            return false;
        fresh = true;
    }
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // GL counts the row length in pixels: a stride of 7680 bytes gives 1920, and padding at the
    // row's end is skipped.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, stride / 4);
    // X images carry no alpha (the byte is 0): stored as RGB, the texture reads it as 1
    // when sampled and when read back.
    if (fresh || pictureWidth != outputWidth_ || pictureHeight != outputHeight_ || pictureWidth != width
        || pictureHeight != height) {
        // New storage is also needed when the caller's width and height, its record of the texture
        // passed in, differ from the picture: the last upload may have gone to another texture.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, pictureWidth, pictureHeight, 0, GL_BGRA, GL_UNSIGNED_BYTE, bgra);
        outputWidth_ = pictureWidth;
        outputHeight_ = pictureHeight;
        ++allocations_;
    } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, pictureWidth, pictureHeight, GL_BGRA, GL_UNSIGNED_BYTE, bgra);
    }
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glBindTexture(GL_TEXTURE_2D, GLuint(previous));
    return true;
}

bool LiveScreenSourceWin::isClosed() const
{
    if (!capture_)
        return true;
    const int32_t state = capture_->state();
    return state == LiveScreenCaptureWin::kRetrying || state == LiveScreenCaptureWin::kFailed;
}

void LiveScreenSourceWin::releaseGl()
{
    if (glReleased_)
        return;
    if (interop_)
        interop_->unregisterAll();
    interop_.reset();
    interopOk_ = false;
    glReleased_ = true;
}

void LiveScreenSourceWin::stopCapture()
{
    if (capture_)
        capture_->stop();
}

std::string LiveScreenSourceWin::settingsKey() const
{
    return settingsKey(settings_);
}

std::string LiveScreenSourceWin::settingsKey(const LiveScreenSettings& s)
{
    // The two flags are one character each and need no separator: mode 1, monitor "A", index 0, no
    // window texts, cursor on and client area off give "1|A|0||||10".
    return std::to_string(s.captureMode) + "|" + s.monitorId + "|" + std::to_string(s.monitorIndex) + "|"
           + s.windowTitle + "|" + s.windowClass + "|" + s.windowProgram + "|" + (s.cursor ? "1" : "0")
           + (s.clientArea ? "1" : "0");
}

} // namespace tarnwicklive
