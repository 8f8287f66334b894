/*
 * Checks the life cycle of a GL context and what contexts share: bringing one up, sharing from an
 * initialised partner, releasing and starting again, and work on several threads. The cross-thread
 * test uploads a texture in one context and reads it through a second, so it covers sharing of
 * objects rather than mere creation. The last test runs complete context and renderer bring-ups
 * side by side and counts the threads whose pixels come out right.
 */
#include "core/gl/gl_context.h"
#include "core/gl/gl_functions.h"
#include "core/gl/gl_renderer.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

using tarnwick::GlContext;

namespace {

// Packs "major.minor" into one number for comparing, so text starting "4.6" gives 46. Text that
// does not parse leaves both at 0, which fails the check for at least 33.
int glVersionNumber(const std::string& text)
{
    int major = 0, minor = 0;
    std::sscanf(text.c_str(), "%d.%d", &major, &minor);
    return major * 10 + minor;
}

} // namespace

TEST(GlContext, InitGivesCurrent33ContextAndEntryTable)
{
    GlContext context;
    EXPECT_FALSE(context.isInitialised());
    ASSERT_TRUE(context.init());
    EXPECT_TRUE(context.isInitialised());
    EXPECT_GE(glVersionNumber(context.versionText()), 33) << context.versionText();
    EXPECT_FALSE(context.rendererName().empty());

    const auto& gl = tarnwick::glFunctions();
    EXPECT_NE(gl.glViewport, nullptr);
    EXPECT_NE(gl.glCreateShader, nullptr);
    EXPECT_NE(gl.glGenFramebuffers, nullptr);
    EXPECT_NE(gl.glMapBuffer, nullptr);
    EXPECT_NE(gl.glBlitFramebuffer, nullptr);

    // A second init on an initialised object creates nothing new.
    auto* before = context.eglContext();
    EXPECT_TRUE(context.init());
    EXPECT_EQ(context.eglContext(), before);
}

TEST(GlContext, SharedNeedsAnInitialisedPartner)
{
    GlContext none;
    GlContext shared;
    EXPECT_FALSE(shared.initShared(none));
    EXPECT_FALSE(shared.isInitialised());
    EXPECT_EQ(shared.eglContext(), nullptr);
}

TEST(GlContext, MakeCurrentAfterReleaseFails)
{
    GlContext context;
    ASSERT_TRUE(context.init());
    EXPECT_TRUE(context.doneCurrent());
    EXPECT_TRUE(context.makeCurrent());
    context.release();
    EXPECT_FALSE(context.isInitialised());
    EXPECT_FALSE(context.makeCurrent());
    // It may be initialised again.
    EXPECT_TRUE(context.init());
}

TEST(GlContext, SharedContextOnAnotherThreadSeesTextures)
{
    GlContext main;
    ASSERT_TRUE(main.init());
    const uint8_t texel[4] = {10, 200, 30, 255};
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    glBindTexture(GL_TEXTURE_2D, 0);
    // The upload must be complete before another context reads the texture; the two contexts have
    // separate command streams.
    glFinish();

    uint8_t seen[4] = {0, 0, 0, 0};
    bool ok = false;
    std::thread worker([&] {
        GlContext shared;
        if (!shared.initShared(main))
            return;
        GLuint fbo = 0;
        // Textures are shared between the contexts but framebuffer objects are not, so the worker
        // makes its own to read through.
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, seen);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &fbo);
        shared.release();
    });
    // The join also makes the worker's writes to `seen` and `ok` visible here. A failed initShared
    // leaves `ok` false.
    worker.join();
    EXPECT_TRUE(ok);
    EXPECT_EQ(seen[0], 10);
    EXPECT_EQ(seen[1], 200);
    EXPECT_EQ(seen[2], 30);
    glDeleteTextures(1, &texture);
}

// Several drawing threads bring up their own contexts and renderers at the same time.
TEST(GlContext, ThreadsInitialiseContextsConcurrently)
{
    constexpr int kThreads = 4;
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&good, i] {
            GlContext context;
            tarnwick::GlRenderer renderer;
            if (!context.init() || !renderer.init(8, 8) || !renderer.createFramebuffer(8, 8))
                return;
            renderer.bindFramebuffer();
            // Each thread clears to its own blue, 0, 40, 80 or 120, so a picture from another
            // thread's context would not match px[2].
            const uint32_t colour = 0xFF000000u | static_cast<uint32_t>(i * 40);
            renderer.clear(colour);
            uint8_t px[8 * 8 * 4];
            renderer.readPixels(px, 8, 8);
            if (px[2] == i * 40 && px[3] == 255)
                good.fetch_add(1);
            // The renderer's GL objects go while their context is still current.
            renderer.release();
            context.release();
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(good.load(), kThreads);
    EXPECT_NE(tarnwick::glFunctions().glClear, nullptr);
}
