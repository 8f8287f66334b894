// OpenGL through EGL without a window system: contexts on any thread, shared ones.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <thread>

#include "platform/gl_context.h"

namespace {

TEST(EglContext, RendersIntoAFramebufferOnAnyThreadAndSharesTextures)
{
    std::string error;
    auto main = platform::EglContext::create(&error);
    ASSERT_TRUE(main) << error;
    EXPECT_FALSE(main->renderer().empty());
    EXPECT_FALSE(main->version().empty());
    ASSERT_TRUE(main->makeCurrent());

    // A texture made on this context...
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    const uint8_t green[4] = {0, 255, 0, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, green);
    // Completes the upload before another context reads the texture; commands of separate contexts
    // are not ordered against each other.
    glFinish();
    platform::EglContext::doneCurrent();

    // ...is read through a shared context on another thread.
    platform::EglContext::Options opts;
    // The shared context is made from this raw pointer, so main must stay alive until the worker
    // is joined.
    opts.shareWith = main.get();
    // Starts as zeros, so the 255 in green can only come from the read on the worker.
    uint8_t seen[4] = {};
    // A failed ASSERT leaves only this lambda; the checks after the join still run.
    std::thread worker([&] {
        auto shared = platform::EglContext::create(opts, &error);
        ASSERT_TRUE(shared) << error;
        ASSERT_TRUE(shared->makeCurrent());
        // Framebuffer functions are newer than the basic GL header's guaranteed set, so they are
        // looked up at run time.
        auto genFb = reinterpret_cast<void (*)(GLsizei, GLuint*)>(platform::EglContext::procAddress("glGenFramebuffers"));
        auto bindFb = reinterpret_cast<void (*)(GLenum, GLuint)>(platform::EglContext::procAddress("glBindFramebuffer"));
        auto fbTex = reinterpret_cast<void (*)(GLenum, GLenum, GLenum, GLuint, GLint)>(
            platform::EglContext::procAddress("glFramebufferTexture2D"));
        ASSERT_TRUE(genFb && bindFb && fbTex);
        GLuint fb = 0;
        genFb(1, &fb);
        bindFb(0x8D40 /* GL_FRAMEBUFFER */, fb);
        fbTex(0x8D40, 0x8CE0 /* GL_COLOR_ATTACHMENT0 */, GL_TEXTURE_2D, tex, 0);
        // With the texture attached, its single pixel is read back without drawing.
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, seen);
        platform::EglContext::doneCurrent();
    });
    worker.join();
    EXPECT_EQ(seen[0], 0);
    EXPECT_EQ(seen[1], 255);
    EXPECT_EQ(seen[2], 0);
}

TEST(EglContext, SoftwareRendererIsRecognisedAndUsable)
{
    auto ctx = platform::EglContext::create();
    ASSERT_TRUE(ctx);
    // With another renderer only the creation is tested.
    if (ctx->renderer().find("llvmpipe") != std::string::npos) {
        EXPECT_TRUE(ctx->isSoftware());
    }
}

} // namespace
