#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

namespace tarnwick {

// The OpenGL entry points the library draws with, in loading order.
#define TARNWICK_GL_FUNCTIONS(X)                                                              \
    X(glViewport) X(glClearColor) X(glClear) X(glEnable) X(glDisable) X(glBlendFunc)          \
    X(glBlendFuncSeparate) X(glGetError) X(glPixelStorei) X(glGenTextures)                    \
    X(glDeleteTextures) X(glBindTexture) X(glTexImage2D) X(glTexSubImage2D)                   \
    X(glTexParameteri) X(glReadPixels) X(glCopyTexImage2D) X(glDrawArrays)                    \
    X(glDrawElements) X(glFlush) X(glFinish) X(glScissor) X(glBindAttribLocation)             \
    X(glMapBuffer) X(glUnmapBuffer) X(glActiveTexture) X(glCreateShader) X(glDeleteShader)    \
    X(glShaderSource) X(glCompileShader) X(glGetShaderiv) X(glGetShaderInfoLog)               \
    X(glCreateProgram) X(glDeleteProgram) X(glAttachShader) X(glLinkProgram)                  \
    X(glUseProgram) X(glGetProgramiv) X(glGetProgramInfoLog) X(glGetUniformLocation)          \
    X(glUniform1i) X(glUniform1f) X(glUniform2f) X(glUniform3f) X(glUniform4f)                \
    X(glUniformMatrix4fv) X(glEnableVertexAttribArray) X(glDisableVertexAttribArray)          \
    X(glVertexAttribPointer) X(glGenBuffers) X(glDeleteBuffers) X(glBindBuffer)               \
    X(glBufferData) X(glGenVertexArrays) X(glDeleteVertexArrays) X(glBindVertexArray)         \
    X(glGenFramebuffers) X(glDeleteFramebuffers) X(glBindFramebuffer)                         \
    X(glFramebufferTexture2D) X(glCheckFramebufferStatus) X(glGenRenderbuffers)               \
    X(glDeleteRenderbuffers) X(glBindRenderbuffer) X(glRenderbufferStorage)                   \
    X(glFramebufferRenderbuffer) X(glBlitFramebuffer)

// Process-wide table of entry points, filled by loadGlFunctions() (gl_context.h). The
// library's own code calls the linked GL functions directly (the GL dispatch library
// routes them to the current context); the table serves code that wants the
// addresses, and tells whether the driver offers each function.
struct GlFunctions {
#define TARNWICK_GL_MEMBER(name) decltype(&::name) name = nullptr;
    TARNWICK_GL_FUNCTIONS(TARNWICK_GL_MEMBER)
#undef TARNWICK_GL_MEMBER
};

// The table; every entry is null until loadGlFunctions() succeeded once.
const GlFunctions& glFunctions();

} // namespace tarnwick
