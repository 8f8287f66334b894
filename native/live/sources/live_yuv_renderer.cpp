/*
 * Converts a picture's Y, U and V planes to RGBA by drawing one full-target quad with a colour
 * shader. The first usable draw builds the program, quad and framebuffer; later draws upload the
 * planes to texture units 0 to 2, prepare the target on unit 3 and render into it. The recorded
 * plane sizes decide between updating a texture and allocating it anew. A failed build is
 * remembered, so draw then returns its target unchanged until release resets the state.
 */
#include "live/sources/live_yuv_renderer.h"
#include "live/sources/live_yuv_to_rgba.h"

#include "core/gl/gl_functions.h"

#include <cstdio>
#include <initializer_list>

namespace tarnwicklive {

namespace {

// The quad already comes in clip coordinates, so the positions pass through without a matrix.
const char* const kYuvVertex = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aTex;
out vec2 vTex;
void main() {
    vTex = aTex;
    gl_Position = vec4(aPos, 0.0, 1.0);
}
)";

// For NV12 both chroma values come from uU's red and green channels; otherwise uV supplies the
// second. Luma is shifted and stretched first: in limited range, white at 235 gives (235 - 16) /
// 255 * 255 / 219 = 1. Chroma is centred on 128, so a grey pixel adds nothing to any channel. The
// clamp catches YUV values that lie outside the RGB cube.
const char* const kYuvFragment = R"(#version 330 core
in vec2 vTex;
out vec4 fragColor;
uniform sampler2D uY;
uniform sampler2D uU;
uniform sampler2D uV;
uniform int uNv12;
uniform float uYOff;
uniform float uYScale;
uniform float uCScale;
uniform vec4 uCoef;
void main() {
    float y = texture(uY, vTex).r;
    vec2 c = uNv12 == 1 ? texture(uU, vTex).rg : vec2(texture(uU, vTex).r, texture(uV, vTex).r);
    float Y = (y - uYOff) * uYScale;
    float cb = (c.x - 128.0 / 255.0) * uCScale;
    float cr = (c.y - 128.0 / 255.0) * uCScale;
    vec3 rgb = vec3(Y + uCoef.x * cr, Y - uCoef.y * cb - uCoef.z * cr, Y + uCoef.w * cb);
    fragColor = vec4(clamp(rgb, 0.0, 1.0), 1.0);
}
)";

// Returns 0 on failure, after logging the compiler's message; a shader that is returned belongs to
// the caller.
GLuint compileYuvStage(GLenum kind, const char* source)
{
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // Zero-filled and passed one byte short, so the text is terminated whatever the driver
        // writes.
        char info[512] = {};
        glGetShaderInfoLog(shader, sizeof(info) - 1, nullptr, info);
        std::fprintf(stderr, "[LiveYuv] shader failed: %s\n", info);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Acts on the texture bound to the active unit. Linear filtering blends the half-size chroma
// planes up to full size, and clamping keeps the picture's borders from mixing with the opposite
// edge. The filter without mipmaps matters too: only level 0 is defined, and the default one would
// leave the texture incomplete.
void setYuvTextureParameters()
{
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

} // namespace

bool LiveYuvRenderer::build()
{
    const GLuint vertex = compileYuvStage(GL_VERTEX_SHADER, kYuvVertex);
    const GLuint fragment = compileYuvStage(GL_FRAGMENT_SHADER, kYuvFragment);
    if (!vertex || !fragment) {
        // One stage may have compiled although the other failed, and it must not leak.
        if (vertex)
            glDeleteShader(vertex);
        if (fragment)
            glDeleteShader(fragment);
        failed_ = true;
        return false;
    }
    program_ = glCreateProgram();
    glAttachShader(program_, vertex);
    glAttachShader(program_, fragment);
    glLinkProgram(program_);
    // A shader that is still attached lives on until its program is deleted, so these calls only
    // give up the names.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = 0;
    glGetProgramiv(program_, GL_LINK_STATUS, &ok);
    if (!ok) {
        char info[512] = {};
        glGetProgramInfoLog(program_, sizeof(info) - 1, nullptr, info);
        std::fprintf(stderr, "[LiveYuv] program failed: %s\n", info);
        glDeleteProgram(program_);
        program_ = 0;
        failed_ = true;
        return false;
    }
    locY_ = glGetUniformLocation(program_, "uY");
    locU_ = glGetUniformLocation(program_, "uU");
    locV_ = glGetUniformLocation(program_, "uV");
    locNv12_ = glGetUniformLocation(program_, "uNv12");
    locYOff_ = glGetUniformLocation(program_, "uYOff");
    locYScale_ = glGetUniformLocation(program_, "uYScale");
    locCScale_ = glGetUniformLocation(program_, "uCScale");
    locCoef_ = glGetUniformLocation(program_, "uCoef");
    // Texture row 0 (the planes' first row) lands in row 0 of the target.
    static const float quad[] = {-1, -1, 0, 0, 1, -1, 1, 0, -1, 1, 0, 1, 1, 1, 1, 1};
    // Each vertex is four floats, position then texture coordinate: 16 bytes apart, with the
    // coordinate at byte 8. The vertex array remembers the buffer behind each attribute, so draw
    // binds only the array.
    glGenVertexArrays(1, &vertexArray_);
    glGenBuffers(1, &vertexBuffer_);
    glBindVertexArray(vertexArray_);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<const void*>(8));
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glGenFramebuffers(1, &framebuffer_);
    std::fprintf(stderr, "[LiveYuv] GPU colour pass ready\n");
    return true;
}

// Fills one plane texture on the unit the caller made active; the caller must also have set an
// unpack alignment of 1, as rows of single bytes can have odd lengths. haveW and haveH are updated
// here, but the channel format is the caller's to record. reallocated is only ever set to true, so
// it must start as false.
void LiveYuvRenderer::upload(uint32_t& texture, int32_t& haveW, int32_t& haveH, int32_t w, int32_t h,
                             bool twoChannel, bool haveTwoChannel, const uint8_t* data, int32_t rowPixels,
                             bool* reallocated)
{
    // A padded plane 1920 wide with rows of 2048 passes 2048; packed rows pass 0, which tells GL
    // to use the width.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rowPixels > w ? rowPixels : 0);
    if (!texture) {
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        setYuvTextureParameters();
    } else {
        glBindTexture(GL_TEXTURE_2D, texture);
    }
    const GLenum format = twoChannel ? GL_RG : GL_RED;
    // The channel count matters as well as the size: going from NV12 to separate planes at one
    // size still needs R8 storage in place of RG8.
    if (haveW == w && haveH == h && haveTwoChannel == twoChannel) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, format, GL_UNSIGNED_BYTE, data);
        return;
    }
    glTexImage2D(GL_TEXTURE_2D, 0, twoChannel ? GL_RG8 : GL_R8, w, h, 0, format, GL_UNSIGNED_BYTE, data);
    haveW = w;
    haveH = h;
    if (reallocated)
        *reallocated = true;
}

uint32_t LiveYuvRenderer::draw(uint32_t target, const LiveYuvPlanes& planes)
{
    // Checked before any GL work. The third plane is required only when chroma is not interleaved.
    if (!planes.y || !planes.u || (!planes.nv12 && !planes.v) || planes.width < 1 || planes.height < 1)
        return target;
    if (failed_)
        return target;
    if (!program_ && !build())
        return target;
    const int32_t w = planes.width;
    const int32_t h = planes.height;
    // Odd sizes round up so the last column and row keep their chroma: a width of 5 needs 3 chroma
    // samples.
    const int32_t cw = (w + 1) / 2;
    const int32_t ch = (h + 1) / 2;

    // Row lengths in texels of each plane: a decoder's rows may be padded past the picture.
    const int32_t yRow = planes.strideY > 0 ? planes.strideY : w;
    // An NV12 texel is a two-byte pair, so a stride of 1920 bytes is 960 texels, while cw is
    // already in texels.
    const int32_t uvRow = planes.strideUV > 0 ? (planes.nv12 ? planes.strideUV / 2 : planes.strideUV) : cw;

    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glActiveTexture(GL_TEXTURE0);
    upload(texY_, yW_, yH_, w, h, false, false, planes.y, yRow, nullptr);
    glActiveTexture(GL_TEXTURE1);
    bool uNew = false;
    upload(texU_, uW_, uH_, cw, ch, planes.nv12, uTwoChannel_, planes.u, uvRow, &uNew);
    if (uNew) {
        uTwoChannel_ = planes.nv12;
        uAllocations_ += 1;
    }
    glActiveTexture(GL_TEXTURE2);
    // The shader does not read this unit for NV12. The V texture and its recorded size stay for a
    // later picture with separate planes.
    if (planes.nv12)
        glBindTexture(GL_TEXTURE_2D, texV_);
    else
        upload(texV_, vW_, vH_, cw, ch, false, false, planes.v, uvRow, nullptr);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);

    // The target gets a unit of its own, so that binding it does not push a plane off the units
    // the shader samples.
    glActiveTexture(GL_TEXTURE3);
    if (!target)
        glGenTextures(1, &target);
    glBindTexture(GL_TEXTURE_2D, target);
    // A window's texture keeps its storage while the clip keeps its size.
    GLint haveW = 0, haveH = 0;
    // Asked of the texture itself because each call may bring a different target. A newly created
    // one reports 0 x 0 and so takes the branch that defines its storage.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &haveW);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &haveH);
    if (haveW != w || haveH != h) {
        setYuvTextureParameters();
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        targetDefinitions_ += 1;
    }
    // Unbound before it becomes the render target, so it is not bound for sampling while being
    // drawn into.
    glBindTexture(GL_TEXTURE_2D, 0);

    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        // Logged once per renderer, since the same failure could otherwise repeat with every
        // picture.
        if (!notDrawableLogged_) {
            notDrawableLogged_ = true;
            std::fprintf(stderr, "[LiveYuv] target %dx%d not drawable\n", w, h);
        }
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glActiveTexture(GL_TEXTURE0);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        return target;
    }
    // The viewport and the disabled scissor and blend are left this way, so later passes have to
    // set what they need.
    glViewport(0, 0, w, h);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glUseProgram(program_);
    glUniform1i(locY_, 0);
    glUniform1i(locU_, 1);
    glUniform1i(locV_, 2);
    glUniform1i(locNv12_, planes.nv12 ? 1 : 0);
    // The same numbers as the CPU's pass.
    const LiveYuvCoefficients c = liveYuvCoefficients(planes.matrix, planes.fullRange);
    glUniform1f(locYOff_, c.yOffset);
    glUniform1f(locYScale_, c.yScale);
    glUniform1f(locCScale_, c.chromaScale);
    glUniform4f(locCoef_, c.crToR, c.cbToG, c.crToG, c.cbToB);
    glBindVertexArray(vertexArray_);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray(0);
    glUseProgram(0);
    // Detached so that the framebuffer keeps no hold on a texture the caller owns and may delete.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Unit 0 comes last and thereby stays the active one.
    for (GLenum unit : {GL_TEXTURE3, GL_TEXTURE2, GL_TEXTURE1, GL_TEXTURE0}) {
        glActiveTexture(unit);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    return target;
}

// Needs the GL context current. Targets are not deleted, as they belong to the callers of draw,
// and the allocation counters run on.
void LiveYuvRenderer::release()
{
    for (uint32_t* texture : {&texY_, &texU_, &texV_}) {
        if (*texture)
            glDeleteTextures(1, texture);
        *texture = 0;
    }
    if (framebuffer_)
        glDeleteFramebuffers(1, &framebuffer_);
    if (vertexBuffer_)
        glDeleteBuffers(1, &vertexBuffer_);
    if (vertexArray_)
        glDeleteVertexArrays(1, &vertexArray_);
    if (program_)
        glDeleteProgram(program_);
    // The zeroed program makes the next draw build again, and the zeroed sizes make it allocate
    // plane storage instead of updating textures that have none.
    framebuffer_ = vertexBuffer_ = vertexArray_ = program_ = 0;
    yW_ = yH_ = uW_ = uH_ = vW_ = vH_ = 0;
    uTwoChannel_ = false;
    // Gives a build that failed before another try.
    failed_ = false;
}

} // namespace tarnwicklive
