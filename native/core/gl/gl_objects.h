#pragma once

#include <cstdint>

namespace tarnwick {

// Compiles and links a vertex and a fragment shader into a program (attributes "aPos" at
// location 0 and "aTexCoord" at 1 where the vertex shader has them); errors go to the
// log. 0 on failure. Needs a current GL context.
uint32_t buildGlProgram(const char* vertexSource, const char* fragmentSource);

// An RGBA8 texture of the size with a framebuffer drawing into it (nearest or linear
// sampling). False when the framebuffer is not complete; the names are set either way
// for the caller to delete.
bool createRgbaTarget(int32_t width, int32_t height, bool linear, uint32_t& texture, uint32_t& framebuffer);

} // namespace tarnwick
