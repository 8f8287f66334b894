#pragma once

#include <cstdint>

namespace tarnwicklive {

// OpenGL entry points the engine looks up by name once per process. Each may be null
// (a driver without it); callers then take their fallback.
struct LiveGlStateQueries {
    void (*getIntegerv)(uint32_t pname, int32_t* data) = nullptr;
    uint8_t (*isEnabled)(uint32_t cap) = nullptr;
};

struct LiveGlCopyProcs {
    void (*colorMask)(uint8_t r, uint8_t g, uint8_t b, uint8_t a) = nullptr;
    void (*copyTexSubImage2D)(uint32_t target, int32_t level, int32_t xoffset, int32_t yoffset, int32_t x,
                              int32_t y, int32_t width, int32_t height) = nullptr;
    void (*getTexLevelParameteriv)(uint32_t target, int32_t level, uint32_t pname, int32_t* params) = nullptr;
};

const LiveGlStateQueries& glStateQueries();
const LiveGlCopyProcs& glCopyProcs();
// The copy of the outgoing scene into the live-fade texture needs both.
bool canCopyFramebuffer();

} // namespace tarnwicklive
