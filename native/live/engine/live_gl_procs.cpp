/*
 * Looks up a few OpenGL functions by name and keeps the pointers in two tables, each filled on
 * first use.
 */
#include "live/engine/live_gl_procs.h"

#include "core/gl/gl_context.h"

namespace tarnwicklive {

namespace {

template<typename Fn>
void liveGlProcLookup(Fn& target, const char* name)
{
    target = reinterpret_cast<Fn>(tarnwick::getGlProcAddress(name));
}

} // namespace

const LiveGlStateQueries& glStateQueries()
{
    // The initialiser runs once, even if threads race to it. A null result is kept too and not
    // looked up again.
    static const LiveGlStateQueries procs = [] {
        LiveGlStateQueries p;
        liveGlProcLookup(p.getIntegerv, "glGetIntegerv");
        liveGlProcLookup(p.isEnabled, "glIsEnabled");
        return p;
    }();
    return procs;
}

const LiveGlCopyProcs& glCopyProcs()
{
    static const LiveGlCopyProcs procs = [] {
        LiveGlCopyProcs p;
        liveGlProcLookup(p.colorMask, "glColorMask");
        liveGlProcLookup(p.copyTexSubImage2D, "glCopyTexSubImage2D");
        liveGlProcLookup(p.getTexLevelParameteriv, "glGetTexLevelParameteriv");
        return p;
    }();
    return procs;
}

bool canCopyFramebuffer()
{
    // getTexLevelParameteriv is not part of this test, so its users must check it themselves.
    const LiveGlCopyProcs& p = glCopyProcs();
    return p.colorMask && p.copyTexSubImage2D;
}

} // namespace tarnwicklive
