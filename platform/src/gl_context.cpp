/*
 * Creates OpenGL contexts that need no window or surface, all on one EGL display that the process
 * picks once and keeps. Creation checks that the display supports surfaceless binding, makes the
 * context, binds it briefly to read its renderer and version texts, and puts the thread's earlier
 * binding back. The caller then binds it with makeCurrent on the thread that draws. The object
 * owns its EGL context but not the display, which its destructor leaves initialised for the
 * others.
 */
#include "platform/gl_context.h"

#define EGL_EGLEXT_PROTOTYPES
#include <EGL/egl.h>
#include <EGL/eglext.h>
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>

#include <cstdio>
#include <cstring>
#include <mutex>

namespace platform {

namespace {

// Looks for a whole word in a space-separated list: a hit counts only with the list's start or a
// space before it and a space or the end after it. Thus "EGL_EXT_platform" is not found in
// "EGL_EXT_platform_device", where an underscore follows. A null list has no extensions.
bool hasExtension(const char* list, const char* name)
{
    if (!list)
        return false;
    size_t n = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)); p += n)
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0'))
            return true;
    return false;
}

// One display for the whole process, initialised once; the surfaceless platform
// first (no X server needed), then the first EGL device, then the default display.
EGLDisplay processDisplay(std::string& why)
{
    static std::once_flag once;
    static EGLDisplay display = EGL_NO_DISPLAY;
    static std::string failure;
    // Concurrent first callers wait here until one has finished. A failure is kept as well: later
    // calls get the same empty display and text, with no second attempt.
    std::call_once(once, [] {
        const char* clientExts = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
            eglGetProcAddress("eglGetPlatformDisplayEXT"));
        auto tryInit = [](EGLDisplay d) {
            EGLint maj = 0, min = 0;
            if (d != EGL_NO_DISPLAY && eglInitialize(d, &maj, &min))
                return d;
            return EGL_NO_DISPLAY;
        };
        if (getPlatformDisplay && hasExtension(clientExts, "EGL_MESA_platform_surfaceless"))
            display = tryInit(getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr));
        if (display == EGL_NO_DISPLAY && getPlatformDisplay &&
            hasExtension(clientExts, "EGL_EXT_platform_device")) {
            auto queryDevices = reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(
                eglGetProcAddress("eglQueryDevicesEXT"));
            EGLDeviceEXT devices[8];
            EGLint count = 0;
            // At most eight devices are asked for, and the loop stops at the first one that
            // initialises.
            if (queryDevices && queryDevices(8, devices, &count))
                for (EGLint i = 0; i < count && display == EGL_NO_DISPLAY; ++i)
                    display = tryInit(getPlatformDisplay(EGL_PLATFORM_DEVICE_EXT, devices[i], nullptr));
        }
        if (display == EGL_NO_DISPLAY)
            display = tryInit(eglGetDisplay(EGL_DEFAULT_DISPLAY));
        if (display == EGL_NO_DISPLAY)
            failure = "no EGL display could be initialised";
    });
    why = failure;
    return display;
}

} // namespace

bool EglContext::displayAvailable(std::string* error)
{
    std::string why;
    const bool available = processDisplay(why) != EGL_NO_DISPLAY;
    if (error)
        *error = why;
    return available;
}

std::unique_ptr<EglContext> EglContext::create(const Options& options, std::string* error)
{
    auto fail = [&](const std::string& why) -> std::unique_ptr<EglContext> {
        if (error)
            *error = why;
        std::fprintf(stderr, "[GlContext] %s\n", why.c_str());
        return nullptr;
    };
    std::string why;
    EGLDisplay display = processDisplay(why);
    if (display == EGL_NO_DISPLAY)
        return fail(why);
    // The bound API is per-thread state and starts as OpenGL ES, so each creating thread has to
    // select desktop OpenGL before eglCreateContext.
    if (!eglBindAPI(EGL_OPENGL_API))
        return fail("OpenGL API not available through EGL");

    const char* exts = eglQueryString(display, EGL_EXTENSIONS);
    if (!hasExtension(exts, "EGL_KHR_surfaceless_context"))
        return fail("EGL_KHR_surfaceless_context missing");

    EGLConfig config = nullptr;
    // Either extension lets the context be created with a null config. Without them, a config with
    // 8 bits per colour channel and OpenGL support is required.
    if (!hasExtension(exts, "EGL_KHR_no_config_context") &&
        !hasExtension(exts, "EGL_MESA_configless_context")) {
        const EGLint attrs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8,
                                EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8, EGL_NONE};
        EGLint n = 0;
        if (!eglChooseConfig(display, attrs, &config, 1, &n) || n < 1)
            return fail("no EGL config for OpenGL");
    }

    const EGLint ctxAttrs[] = {
        EGL_CONTEXT_MAJOR_VERSION, options.major,
        EGL_CONTEXT_MINOR_VERSION, options.minor,
        EGL_CONTEXT_OPENGL_PROFILE_MASK,
        options.coreProfile ? EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT : EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
        EGL_NONE};
    EGLContext share = options.shareWith ? static_cast<EGLContext>(options.shareWith->context_) : EGL_NO_CONTEXT;
    EGLContext ctx = eglCreateContext(display, config, share, ctxAttrs);
    if (ctx == EGL_NO_CONTEXT) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "eglCreateContext failed (0x%04X) for OpenGL %d.%d",
                      eglGetError(), options.major, options.minor);
        return fail(buf);
    }

    // From here the object owns the context: a failure return below runs the destructor, which
    // needs both handles to destroy it.
    std::unique_ptr<EglContext> result(new EglContext());
    result->display_ = display;
    result->context_ = ctx;

    // Read the renderer on this thread, then restore whatever was bound before.
    EGLContext prevCtx = eglGetCurrentContext();
    EGLSurface prevDraw = eglGetCurrentSurface(EGL_DRAW);
    EGLSurface prevRead = eglGetCurrentSurface(EGL_READ);
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, ctx))
        return fail("eglMakeCurrent failed on a new context");
    if (const auto* r = glGetString(GL_RENDERER))
        result->renderer_ = reinterpret_cast<const char*>(r);
    if (const auto* v = glGetString(GL_VERSION))
        result->version_ = reinterpret_cast<const char*>(v);
    // Either way the new context ends up unbound, so the caller has to call makeCurrent before
    // drawing with it.
    if (prevCtx != EGL_NO_CONTEXT)
        eglMakeCurrent(display, prevDraw, prevRead, prevCtx);
    else
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    return result;
}

EglContext::~EglContext()
{
    // Only the calling thread's binding is undone. EGL puts off the destruction of a context still
    // current on another thread until it is released there.
    if (context_) {
        if (eglGetCurrentContext() == static_cast<EGLContext>(context_))
            eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display_, static_cast<EGLContext>(context_));
    }
}

bool EglContext::makeCurrent() const
{
    return eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, static_cast<EGLContext>(context_));
}

void EglContext::doneCurrent()
{
    // Asks EGL for the thread's display because a static method has no object to take it from;
    // without a bound context there is nothing to release.
    EGLDisplay d = eglGetCurrentDisplay();
    if (d != EGL_NO_DISPLAY)
        eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

bool EglContext::isSoftware() const
{
    return renderer_.find("llvmpipe") != std::string::npos ||
           renderer_.find("softpipe") != std::string::npos ||
           renderer_.find("swrast") != std::string::npos;
}

void* EglContext::procAddress(const char* name)
{
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

} // namespace platform
