/*
 * Declines to share GL pictures: nothing sets `ready`, so init fails, present returns null, and
 * release merely resets fields.
 */
#include "core/render/gl_d3d_present.h"

#include <cstdio>

namespace tarnwick {

GlD3dPresent::~GlD3dPresent()
{
    release();
}

bool GlD3dPresent::init(int32_t w, int32_t h)
{
    if (ready)
        return true;
    if (w <= 0 || h <= 0)
        return false;
    // Static, so further objects and repeated calls do not log again.
    static bool logged = false;
    if (!logged) {
        logged = true;
        std::fprintf(stderr, "[GlD3dPresent] shared GPU surfaces not available; pictures are read back\n");
    }
    return false;
}

void* GlD3dPresent::present(GlRenderer&, uint32_t)
{
    return nullptr;
}

void GlD3dPresent::release()
{
    ready = false;
    current = -1;
    width = height = 0;
}

} // namespace tarnwick
