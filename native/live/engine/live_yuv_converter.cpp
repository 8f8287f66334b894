/*
 * Draws a planar YUV picture into an RGBA texture through a framebuffer that is created on first
 * use and kept until release. The caller owns the texture: it passes the previous one in and must
 * keep the name draw returns, which is new when it passed 0. Storage is reallocated only when
 * needed, and a process-wide counter records each time that happens.
 */
#include "live/engine/live_yuv_converter.h"

#include <atomic>
#include <cstdio>

#include "core/gl/gl_functions.h"
#include "core/gl/gl_renderer.h"
#include "live/engine/live_gl_procs.h"
#include "live/engine/live_source_factory.h"

namespace tarnwicklive {

namespace {

// Shared by all converters and atomic, so definitions can be read while another thread draws.
std::atomic<int64_t> liveYuvDefinitions{0};

} // namespace

int64_t LiveYuvConverter::definitions()
{
    return liveYuvDefinitions.load();
}

uint32_t LiveYuvConverter::draw(tarnwick::GlRenderer& renderer, uint32_t target, const LiveSourcePicture& picture)
{
    if (!picture.yuv || !picture.present())
        return target;
    const int32_t w = picture.width, h = picture.height;
    int32_t haveW = 0, haveH = 0;
    const LiveGlCopyProcs& procs = glCopyProcs();
    // The size is asked of the texture itself, as no copy is kept here. Without the query function
    // both values stay 0, so the target is redefined on each draw.
    if (target && procs.getTexLevelParameteriv) {
        glBindTexture(GL_TEXTURE_2D, target);
        procs.getTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &haveW);
        procs.getTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &haveH);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    // A 1280x720 target given a 1920x1080 picture is redefined under the same texture name;
    // another 1920x1080 picture then reuses its storage.
    const bool define = !target || haveW != w || haveH != h;
    if (define) {
        if (!target)
            glGenTextures(1, &target);
        glBindTexture(GL_TEXTURE_2D, target);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_2D, 0);
        liveYuvDefinitions.fetch_add(1);
    }
    if (!framebuffer_)
        glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        std::fprintf(stderr, "[LiveYuv] target %dx%d not drawable\n", w, h);
        return target;
    }
    // A leftover scissor box would cut the picture, and blending would mix it with the texture's
    // old content. Both stay off on return.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    renderer.setViewport(0, 0, w, h);
    // The renderer maps canvas pixels onto the viewport with the top at the framebuffer's
    // last row; drawn upside down, the picture's first row lands in the texture's row 0.
    const int32_t cw = renderer.canvasWidth(), ch = renderer.canvasHeight();
    // On a 1920x1080 canvas the rectangle starts at y 1080 with height -1080. NV12 interleaves
    // both chroma channels in planeU, so no V plane is passed.
    renderer.drawYuv(picture.planeY, picture.planeU, picture.nv12 ? nullptr : picture.planeV, picture.strideY,
                     picture.strideUV, w, h, 0, ch, cw, -ch, picture.nv12, 0, 0, 0, w, h, true);
    return target;
}

void LiveYuvConverter::release()
{
    if (framebuffer_)
        glDeleteFramebuffers(1, &framebuffer_);
    // Zero makes the next draw generate a new framebuffer and a second release do nothing.
    framebuffer_ = 0;
}

} // namespace tarnwicklive
