#include "core/gl/canvas_yuv_reader.h"

#include "core/gl/gl_objects.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>

namespace tarnwick {

namespace {

// One triangle covering the target, made from the vertex number alone.
const char* const kVertex = R"(#version 330
void main() {
    vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

// The target is RGBA with a quarter of the width, so each fragment writes four
// consecutive bytes of the packed picture. Row r < H: luma of picture row r (canvas
// texture row H-1-r). Row H + c: chroma of picture rows 2c and 2c+1, U on the left half
// of the bytes, V on the right half; each sample is one bilinear fetch at the centre of
// its 2x2 block, which is the block's mean.
const char* const kFragment = R"(#version 330
uniform sampler2D uCanvas;
uniform ivec2 uSize;
out vec4 fragColor;
const vec3 kY = vec3(65.481, 128.553, 24.966) / 255.0;
const vec3 kU = vec3(-37.797, -74.203, 112.0) / 255.0;
const vec3 kV = vec3(112.0, -93.786, -18.214) / 255.0;
vec3 px(int x, int y) { return texelFetch(uCanvas, ivec2(x, y), 0).rgb; }
void main() {
    ivec2 p = ivec2(gl_FragCoord.xy);
    int W = uSize.x;
    int H = uSize.y;
    int x = 4 * p.x;
    if (p.y < H) {
        int y = H - 1 - p.y;
        fragColor = 16.0 / 255.0 + vec4(dot(px(x, y), kY), dot(px(x + 1, y), kY),
                                        dot(px(x + 2, y), kY), dot(px(x + 3, y), kY));
        return;
    }
    bool isV = x >= W / 2;
    vec3 k = isV ? kV : kU;
    int cx = isV ? x - W / 2 : x;
    float v = float(H - 1 - 2 * (p.y - H)) / float(H);
    vec2 dx = vec2(2.0 / float(W), 0.0);
    vec2 at = vec2((2.0 * float(cx) + 1.0) / float(W), v);
    fragColor = 128.0 / 255.0 + vec4(dot(texture(uCanvas, at).rgb, k), dot(texture(uCanvas, at + dx).rgb, k),
                                     dot(texture(uCanvas, at + 2.0 * dx).rgb, k),
                                     dot(texture(uCanvas, at + 3.0 * dx).rgb, k));
}
)";

} // namespace

CanvasYuvReader::~CanvasYuvReader()
{
    release();
}

bool CanvasYuvReader::init(int32_t w, int32_t h)
{
    release();
    // Four bytes a fragment: each half of a chroma row must hold whole fragments.
    if (w < 8 || h < 2 || w % 8 != 0 || h % 2 != 0)
        return false;
    width = w;
    height = h;
    const bool complete = createRgbaTarget(w / 4, h + h / 2, false, target, framebuffer);
    program = complete ? buildGlProgram(kVertex, kFragment) : 0;
    if (!program) {
        std::fprintf(stderr, "[CanvasYuvReader] Not available; pictures are converted on the CPU\n");
        release();
        return false;
    }
    uCanvas = glGetUniformLocation(program, "uCanvas");
    uSize = glGetUniformLocation(program, "uSize");
    glGenVertexArrays(1, &vao);
    return true;
}

void CanvasYuvReader::release()
{
    if (program)
        glDeleteProgram(program);
    if (vao)
        glDeleteVertexArrays(1, &vao);
    if (framebuffer)
        glDeleteFramebuffers(1, &framebuffer);
    if (target)
        glDeleteTextures(1, &target);
    program = vao = framebuffer = target = 0;
}

bool CanvasYuvReader::read(uint32_t canvasTexture, uint8_t* destination)
{
    if (!program || !destination)
        return false;
    const GLboolean blending = glIsEnabled(GL_BLEND);
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, width / 4, height + height / 2);
    glUseProgram(program);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, canvasTexture);
    glUniform1i(uCanvas, 0);
    glUniform2i(uSize, width, height);
    glBindVertexArray(vao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width / 4, height + height / 2, GL_RGBA, GL_UNSIGNED_BYTE, destination);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (blending)
        glEnable(GL_BLEND);
    if (scissor)
        glEnable(GL_SCISSOR_TEST);
    return true;
}

} // namespace tarnwick
