/*
 * Builds shader programs and texture-backed framebuffers for the GL classes. Both builders clean
 * up or hand over their GL names on failure: buildGlProgram() deletes what it made and returns 0,
 * while createRgbaTarget() leaves both names with the caller.
 */
#include "core/gl/gl_objects.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>

namespace tarnwick {

namespace {

GLuint compileShader(GLenum type, const char* source)
{
    GLuint shader = glCreateShader(type);
    if (!shader)
        return 0;
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[512] = {0};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::fprintf(stderr, "[GlRenderer] Shader compile error: %s\n", log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

bool linkProgram(GLuint program)
{
    glLinkProgram(program);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[512] = {0};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        std::fprintf(stderr, "[GlRenderer] Program link error: %s\n", log);
        return false;
    }
    return true;
}

} // namespace

uint32_t buildGlProgram(const char* vertexSource, const char* fragmentSource)
{
    GLuint vs = compileShader(GL_VERTEX_SHADER, vertexSource);
    GLuint fs = compileShader(GL_FRAGMENT_SHADER, fragmentSource);
    // Both shaders are compiled before either is checked, so one attempt logs the errors of both.
    if (!vs || !fs) {
        if (vs)
            glDeleteShader(vs);
        if (fs)
            glDeleteShader(fs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    // Attribute locations take effect at the next link, so they must be bound before
    // linkProgram(). A name the shader does not have is ignored.
    glBindAttribLocation(program, 0, "aPos");
    glBindAttribLocation(program, 1, "aTexCoord");
    const bool linked = linkProgram(program);
    // An attached shader is only marked for deletion and goes away with its program, so neither
    // outcome of the link leaks it.
    glDeleteShader(vs);
    glDeleteShader(fs);
    if (!linked) {
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

bool createRgbaTarget(int32_t width, int32_t height, bool linear, uint32_t& texture, uint32_t& framebuffer)
{
    // The texture has a single level; GL's default minifying filter expects mipmaps and would
    // leave it incomplete for sampling.
    const GLint filter = linear ? GL_LINEAR : GL_NEAREST;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // The default framebuffer is bound on return, not the one the caller had before.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE)
        std::fprintf(stderr, "[GlRenderer] FBO incomplete: 0x%x\n", status);
    return status == GL_FRAMEBUFFER_COMPLETE;
}

} // namespace tarnwick
