#pragma once

#include <memory>
#include <string>

namespace platform {
class EglContext;
}

namespace tarnwick {

// Address of an OpenGL (or EGL) entry point by name; null when the driver has none.
void* getGlProcAddress(const char* name);

// Fills the process-wide entry-point table (see gl_functions.h). The table is loaded
// once for the process and never rewritten while other threads call through it;
// later calls only report whether the required entries resolved.
bool loadGlFunctions();

// One hidden OpenGL 3.3 compatibility context per drawing thread. On this system it is
// an EGL context without any surface (all drawing goes into framebuffer objects), so
// there is no window; the hidden-window handles of other platforms have no counterpart.
//
// Calling order for a drawing thread: construct, init() (or initShared()) on that
// thread, GlRenderer::init, drawing, GlRenderer::release, release() (or destruction).
class GlContext {
public:
    GlContext();
    ~GlContext();
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    // Creates a context of its own and makes it current on the calling thread. Falls
    // back to a context of the driver's default version when 3.3 is refused.
    bool init();
    // The same with a 3.3 context that shares textures, buffers and programs with
    // `other`; fails when `other` is not initialised (no legacy fall-back here).
    bool initShared(const GlContext& other);

    bool makeCurrent();
    bool doneCurrent();
    void release();

    bool isInitialised() const { return initialised; }
    // GL_RENDERER / GL_VERSION strings of the context ("" when none).
    std::string rendererName() const;
    std::string versionText() const;
    // True for a CPU renderer such as llvmpipe (still a usable GPU for this library).
    bool isSoftware() const;

    platform::EglContext* eglContext() const { return context.get(); }

private:
    bool initialised = false;
    std::unique_ptr<platform::EglContext> context;
};

} // namespace tarnwick
