/*
 * Blurs a framebuffer's colour texture with two fullscreen draws: rows go into a scratch texture,
 * then columns go back into the framebuffer. prepare builds the shader program once and keeps a
 * scratch target of the requested size. blur relies on both without checking them, so it may only
 * follow a prepare that returned true for the same size. release deletes the GL objects and resets
 * all state, including the mark of a failed build, so a later prepare starts over.
 */
#include "live/engine/live_fill_blur.h"

#include "core/gl/gl_functions.h"
#include "core/gl/gl_objects.h"

namespace tarnwicklive {

namespace {

// The vertex index alone gives the corners (-1,-1), (3,-1) and (-1,3): one triangle that covers
// the whole clip square, so no vertex buffer is needed.
const char* const kFillBlurVertex = R"(#version 330 core
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

// One pass averages seven taps centred on the pixel, along whichever axis uStep is non-zero. With
// spacing 2 and width 100 the step is 0.02, so the outer taps lie 6 texels away.
const char* const kFillBlurFragment = R"(#version 330 core
uniform sampler2D uTex;
uniform vec2 uStep;
uniform vec2 uSize;
out vec4 fragColor;
void main() {
    vec2 uv = gl_FragCoord.xy / uSize;
    vec4 c = vec4(0.0);
    for (int i = -3; i <= 3; ++i)
        c += texture(uTex, uv + float(i) * uStep);
    fragColor = c / 7.0;
}
)";

} // namespace

bool LiveFillBlur::ensureProgram()
{
    if (program_)
        return true;
    if (failed_)
        return false;
    const GLuint program = tarnwick::buildGlProgram(kFillBlurVertex, kFillBlurFragment);
    if (!program) {
        failed_ = true; // final: the renderer's blur is used from then on
        return false;
    }
    program_ = program;
    uTex_ = glGetUniformLocation(program, "uTex");
    uStep_ = glGetUniformLocation(program, "uStep");
    uSize_ = glGetUniformLocation(program, "uSize");
    // The core profile draws nothing without a bound vertex array, even when the shader reads no
    // attributes.
    glGenVertexArrays(1, &vao_);
    return true;
}

bool LiveFillBlur::prepare(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0 || !ensureProgram())
        return false;
    if (scratchFramebuffer_ && scratchWidth_ == width && scratchHeight_ == height)
        return true;
    // The caller's framebuffer is put back below; the 2D texture binding is not, and ends at 0.
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    if (!scratchTexture_)
        glGenTextures(1, &scratchTexture_);
    glBindTexture(GL_TEXTURE_2D, scratchTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The default minifying filter expects mipmaps, which this texture lacks, and would leave it
    // incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (!scratchFramebuffer_)
        glGenFramebuffers(1, &scratchFramebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, scratchFramebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, scratchTexture_, 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
    // A size of 0 never matches a valid request, so after a failure the next call sets the target
    // up again.
    scratchWidth_ = complete ? width : 0;
    scratchHeight_ = complete ? height : 0;
    return complete;
}

void LiveFillBlur::blur(uint32_t texture, uint32_t framebuffer, int32_t width, int32_t height, float spacing)
{
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, width, height);
    glUseProgram(program_);
    glBindVertexArray(vao_);
    glUniform1i(uTex_, 0);
    glUniform2f(uSize_, static_cast<float>(width), static_cast<float>(height));
    glActiveTexture(GL_TEXTURE0);
    // Rows into the scratch picture, then columns back.
    glBindFramebuffer(GL_FRAMEBUFFER, scratchFramebuffer_);
    // Each pass reads one texture and draws into the other, because sampling the texture being
    // drawn to is undefined.
    glBindTexture(GL_TEXTURE_2D, texture);
    glUniform2f(uStep_, spacing / static_cast<float>(width), 0.0f);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glBindTexture(GL_TEXTURE_2D, scratchTexture_);
    glUniform2f(uStep_, 0.0f, spacing / static_cast<float>(height));
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindVertexArray(0);
    glUseProgram(0);
}

void LiveFillBlur::release()
{
    if (program_)
        glDeleteProgram(program_);
    if (vao_)
        glDeleteVertexArrays(1, &vao_);
    if (scratchFramebuffer_)
        glDeleteFramebuffers(1, &scratchFramebuffer_);
    if (scratchTexture_)
        glDeleteTextures(1, &scratchTexture_);
    *this = LiveFillBlur{};
}

} // namespace tarnwicklive
