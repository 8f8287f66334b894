/*
 * Finds out whether a usable OpenGL context can be had and names the machine's graphics cards. The
 * GL check tries a 3.3 context first and an older one second, reads the driver's texts from
 * whichever it got, and then settles on one reason or ok.
 */
#include "plugins/editor_canvas/graphics_probe.h"

#include <GL/gl.h>

#include "platform/gl_context.h"
#include "platform/graphics_adapters.h"

namespace tarnwickeditorcanvas {

namespace {

// glGetString returns null on an error, and a std::string must not be built from a null pointer.
std::string glText(GLenum name)
{
    const GLubyte* text = glGetString(name);
    return text ? reinterpret_cast<const char*>(text) : std::string();
}

bool isReferenceRasteriser(const std::string& renderer)
{
    return renderer.find("softpipe") != std::string::npos || renderer.find("swrast") != std::string::npos;
}

} // namespace

void GraphicsProbeResult::probeOpenGl()
{
    if (!platform::EglContext::displayAvailable()) {
        reason = "no_window";
        return;
    }
    platform::EglContext::Options modern;
    modern.major = 3;
    modern.minor = 3;
    modern.coreProfile = false;
    std::unique_ptr<platform::EglContext> context = platform::EglContext::create(modern);
    const bool isModern = context != nullptr;
    if (!context) {
        // The second try asks for 1.0, so that a machine with only an old GL still reports its
        // vendor, renderer and version.
        platform::EglContext::Options legacy = modern;
        legacy.major = 1;
        legacy.minor = 0;
        context = platform::EglContext::create(legacy);
    }
    if (!context || !context->makeCurrent()) {
        reason = "no_context";
        return;
    }
    glVendor = glText(GL_VENDOR);
    glRenderer = glText(GL_RENDERER);
    glVersion = glText(GL_VERSION);
    platform::EglContext::doneCurrent();
    // Tested first, so a software rasteriser is named as the reason even when the context is below
    // 3.3 as well.
    if (isReferenceRasteriser(glRenderer))
        reason = "software_renderer";
    else if (!isModern)
        reason = "no_modern_context";
    else
        ok = true;
}

std::vector<GraphicsAdapter> listGraphicsAdapters()
{
    std::vector<GraphicsAdapter> adapters;
    for (const platform::GraphicsAdapter& a : platform::listGraphicsAdapters())
        adapters.push_back({a.name, a.vendor, a.driver});
    return adapters;
}

} // namespace tarnwickeditorcanvas
