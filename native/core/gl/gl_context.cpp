/*
 * Creates EGL contexts for drawing threads and fills the process-wide table of GL entry points.
 * init() and initShared() run in the same order: create the context, make it current, load the
 * table, then set `initialised`. A failure after creation goes through release(), so the object is
 * empty again and can be retried. The table is shared by the contexts of all threads: a mutex
 * guards its one write and an atomic flag tells readers when it is complete.
 */
#include "core/gl/gl_context.h"

#include "core/gl/gl_functions.h"
#include "platform/gl_context.h"

#include <EGL/egl.h>

#include <atomic>
#include <cstdio>
#include <mutex>

namespace tarnwick {

namespace {

GlFunctions table;
std::mutex tableMutex;
std::atomic<bool> tableLoaded{false};

bool requiredEntriesPresent(const GlFunctions& t)
{
    return t.glViewport && t.glClear && t.glCreateShader && t.glGenFramebuffers;
}

} // namespace

void* getGlProcAddress(const char* name)
{
    if (!name)
        return nullptr;
    // EGL_KHR_get_all_proc_addresses: core and extension functions alike.
    return platform::EglContext::procAddress(name);
}

bool loadGlFunctions()
{
    // The acquire pairs with the release store below: a thread that sees the flag also sees the
    // filled table, without taking the lock.
    if (tableLoaded.load(std::memory_order_acquire))
        return true;
    std::lock_guard<std::mutex> lock(tableMutex);
    // Another thread may have filled the table while this one waited; the mutex already orders the
    // two, so a relaxed read is enough.
    if (tableLoaded.load(std::memory_order_relaxed))
        return true;
    GlFunctions loaded;
// One name gives the member, its type and the string looked up, so the three cannot drift apart.
#define TARNWICK_GL_LOAD(name) loaded.name = reinterpret_cast<decltype(&::name)>(getGlProcAddress(#name));
    TARNWICK_GL_FUNCTIONS(TARNWICK_GL_LOAD)
#undef TARNWICK_GL_LOAD
    if (!requiredEntriesPresent(loaded))
        return false;
    // Written once, before the flag is published; never rewritten afterwards, so
    // threads that already call through it never see a half-filled table.
    table = loaded;
    tableLoaded.store(true, std::memory_order_release);
    return true;
}

const GlFunctions& glFunctions()
{
    // Before loading, callers get a table of nulls and can test single entries.
    static const GlFunctions empty{};
    return tableLoaded.load(std::memory_order_acquire) ? table : empty;
}

GlContext::GlContext() = default;

GlContext::~GlContext()
{
    release();
}

bool GlContext::init()
{
    if (initialised)
        return true;
    platform::EglContext::Options options;
    options.major = 3;
    options.minor = 3;
    options.coreProfile = false;
    std::string why;
    context = platform::EglContext::create(options, &why);
    if (!context) {
        // A context of whatever version the driver gives by default.
        std::fprintf(stderr, "[GlContext] Falling back to legacy GL context\n");
        // The options are reused, so the compatibility profile setting carries over to the second
        // attempt.
        options.major = 1;
        options.minor = 0;
        context = platform::EglContext::create(options, &why);
        if (!context) {
            std::fprintf(stderr, "[GlContext] Failed to create legacy GL context\n");
            return false;
        }
    }
    if (!context->makeCurrent()) {
        std::fprintf(stderr, "[GlContext] Failed to make the context current\n");
        release();
        return false;
    }
    if (!loadGlFunctions()) {
        std::fprintf(stderr, "[GlContext] Failed to load GL functions\n");
        release();
        return false;
    }
    initialised = true;
    std::fprintf(stderr, "[GlContext] OpenGL context initialized successfully\n");
    return true;
}

bool GlContext::initShared(const GlContext& other)
{
    if (initialised)
        return true;
    if (!other.initialised || !other.context)
        return false;
    platform::EglContext::Options options;
    options.major = 3;
    options.minor = 3;
    options.coreProfile = false;
    options.shareWith = other.context.get();
    std::string why;
    context = platform::EglContext::create(options, &why);
    if (!context) {
        std::fprintf(stderr, "[GlContext] shared context not available\n");
        return false;
    }
    if (!context->makeCurrent() || !loadGlFunctions()) {
        release();
        return false;
    }
    initialised = true;
    std::fprintf(stderr, "[GlContext] OpenGL context initialized (shared)\n");
    return true;
}

bool GlContext::makeCurrent()
{
    return initialised && context && context->makeCurrent();
}

bool GlContext::doneCurrent()
{
    // Works on whatever context is current on the calling thread, whether or not it belongs to
    // this object.
    EGLDisplay display = eglGetCurrentDisplay();
    if (display == EGL_NO_DISPLAY)
        return true; // nothing bound on this thread
    return eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT) == EGL_TRUE;
}

void GlContext::release()
{
    // The platform context unbinds itself when it is current on this thread.
    context.reset();
    // makeCurrent() now fails until init() or initShared() has run again.
    initialised = false;
}

std::string GlContext::rendererName() const
{
    return context ? context->renderer() : std::string();
}

std::string GlContext::versionText() const
{
    return context ? context->version() : std::string();
}

bool GlContext::isSoftware() const
{
    return context && context->isSoftware();
}

} // namespace tarnwick
