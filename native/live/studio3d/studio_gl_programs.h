#pragma once

#include <cstdint>

namespace tarnwicklive {

// The six programs of the studio renderer (GLSL 330 core); names of the current context.
struct StudioPrograms {
    uint32_t model = 0;
    uint32_t slot = 0;
    uint32_t shadow = 0;
    uint32_t bright = 0;
    uint32_t blur = 0;
    uint32_t composite = 0;
};

// GL entry points beyond the library's table, looked up once per process. Null when the
// driver lacks one; glGenerateMipmap and glRenderbufferStorageMultisample are optional.
struct StudioGlExtras {
    void (*depthFunc)(uint32_t func) = nullptr;
    void (*depthMask)(uint8_t flag) = nullptr;
    void (*frontFace)(uint32_t mode) = nullptr;
    void (*getIntegerv)(uint32_t pname, int32_t* data) = nullptr;
    uint8_t (*isEnabled)(uint32_t cap) = nullptr;
    void (*generateMipmap)(uint32_t target) = nullptr;
    void (*renderbufferStorageMultisample)(uint32_t target, int32_t samples, uint32_t format, int32_t width,
                                           int32_t height) = nullptr;
    void (*uniform3fv)(int32_t location, int32_t count, const float* value) = nullptr;
    void (*uniform4fv)(int32_t location, int32_t count, const float* value) = nullptr;
};

const StudioGlExtras& studioGlExtras();

// A compiled shader of the stage, or 0 (the driver's log is printed).
uint32_t compileStudioShader(uint32_t stage, const char* source);
// A linked program of both stages, or 0 (the driver's log is printed).
uint32_t linkStudioProgram(const char* vertexSource, const char* fragmentSource);
// Builds all six; false (and nothing left behind) when any fails.
bool buildStudioPrograms(StudioPrograms& programs);
void deleteStudioPrograms(StudioPrograms& programs);

} // namespace tarnwicklive
