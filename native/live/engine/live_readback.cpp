/*
 * Brings drawn frames from OpenGL into CPU memory, either at once or through two pixel-pack
 * buffers used in turn. setup must come first, as it fixes the size and decides the mode; a
 * failure to make the buffers falls back to blocking reads. Each read carries a frame record that
 * travels with its buffer, so the caller gets the stamp of the picture delivered and not of the
 * one just drawn.
 */
#include "live/engine/live_readback.h"

#include <cstring>

#include "core/gl/gl_functions.h"

namespace tarnwicklive {

LiveReadback::~LiveReadback()
{
    release();
}

bool LiveReadback::setup(int32_t width, int32_t height, bool allowAsync)
{
    release();
    width_ = width;
    height_ = height;
    readback_.assign(size_t(width) * size_t(height) * 4, 0);
    async_ = false;
    if (!allowAsync)
        return false;
    // Errors left by earlier GL calls are drained, or the check after glBufferData would blame
    // them on the new buffer.
    while (glGetError() != GL_NO_ERROR) {
    }
    glGenBuffers(2, buffers_);
    bool ok = buffers_[0] != 0 && buffers_[1] != 0;
    for (uint32_t b : buffers_) {
        if (!ok)
            break;
        glBindBuffer(GL_PIXEL_PACK_BUFFER, b);
        glBufferData(GL_PIXEL_PACK_BUFFER, GLsizeiptr(readback_.size()), nullptr, GL_STREAM_READ);
        ok = glGetError() == GL_NO_ERROR;
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    if (!ok) {
        release();
        return false;
    }
    async_ = true;
    return true;
}

void LiveReadback::release()
{
    if (buffers_[0] || buffers_[1])
        glDeleteBuffers(2, buffers_);
    buffers_[0] = buffers_[1] = 0;
    pending_[0] = pending_[1] = false;
    next_ = 0;
    async_ = false;
}

bool LiveReadback::read(const Frame& frame, Frame& out)
{
    return readInto(frame, out, nullptr);
}

bool LiveReadback::readTopDown(const Frame& frame, Frame& out, uint8_t* topDown)
{
    return readInto(frame, out, topDown);
}

bool LiveReadback::readInto(const Frame& frame, Frame& out, uint8_t* topDown)
{
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (!async_) {
        glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, readback_.data());
        if (topDown)
            flipRowsInto(readback_.data(), topDown, width_, height_);
        out = frame;
        return true;
    }
    // The first frame goes into buffer 0 and returns false, as buffer 1 holds nothing; the second
    // goes into buffer 1 and delivers the first from buffer 0.
    const int i = next_;
    const int j = 1 - i;
    next_ = j;
    glBindBuffer(GL_PIXEL_PACK_BUFFER, buffers_[i]);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    frames_[i] = frame;
    pending_[i] = true;
    bool got = false;
    if (pending_[j]) {
        glBindBuffer(GL_PIXEL_PACK_BUFFER, buffers_[j]);
        if (const void* mapped = glMapBuffer(GL_PIXEL_PACK_BUFFER, GL_READ_ONLY)) {
            // Straight from the mapped buffer: a whole-picture copy less per frame.
            if (topDown)
                flipRowsInto(static_cast<const uint8_t*>(mapped), topDown, width_, height_);
            else
                std::memcpy(readback_.data(), mapped, readback_.size());
            glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
            out = frames_[j];
            got = true;
        }
    }
    // Cleared even when mapping failed: that frame is dropped, not delivered late.
    pending_[j] = false;
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    return got;
}

void flipRowsInto(const uint8_t* bottomUp, uint8_t* topDown, int32_t width, int32_t height)
{
    const size_t row = size_t(width) * 4;
    // With height 3, row 0 lands in row 2 and row 1 stays in the middle.
    for (int32_t r = 0; r < height; ++r)
        std::memcpy(topDown + size_t(height - 1 - r) * row, bottomUp + size_t(r) * row, row);
}

} // namespace tarnwicklive
