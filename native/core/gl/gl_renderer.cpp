/*
 * Draws pictures, YUV frames, keyed clips, blurs, borders and shapes onto an RGBA canvas and reads
 * the canvas back. A draw turns a canvas rectangle in top-first pixels into a matrix, which also
 * records the touched area in `drawn`, then selects a program, sets its uniforms and draws one
 * shared quad. Draws that need other texture coordinates rewrite the quad's buffer and restore it
 * afterwards. The viewport, the blend choice and the key clip are object state read by later
 * draws. init() must succeed first, and the GL context must be current throughout.
 */
#include "core/gl/gl_renderer.h"

#include "core/gl/gl_objects.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace tarnwick {

namespace {

// Four vertices of x, y, u, v in fan order: top left, top right, bottom right, bottom left.
// Position and texture coordinate are equal, so the first row of a texture lands at the top of the
// target.
constexpr float kUnitQuad[16] = {0, 0, 0, 0, 1, 0, 1, 0, 1, 1, 1, 1, 0, 1, 0, 1};

// Shared by the programs made with buildProgram(). Corners arrive as 0 to 1 and the matrix does
// the whole placement, so one vertex buffer serves targets of different sizes and angles.
const char* const kVertexShader = R"(#version 330
in vec2 aPos;
in vec2 aTexCoord;
uniform mat4 uMVP;
out vec2 vTexCoord;
void main() {
    gl_Position = uMVP * vec4(aPos, 0.0, 1.0);
    vTexCoord = aTexCoord;
}
)";

const char* const kQuadFragment = R"(#version 330
in vec2 vTexCoord;
uniform sampler2D uTexture;
uniform float uAlpha;
out vec4 fragColor;
void main() {
    vec4 c = texture(uTexture, vTexCoord);
    fragColor = vec4(c.rgb, c.a * uAlpha);
}
)";

// An opaque picture at full alpha: the texel as it stands, which software rasterisers
// can run as a plain copy.
const char* const kCopyFragment = R"(#version 330
in vec2 vTexCoord;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
    fragColor = texture(uTexture, vTexCoord);
}
)";

// Y'CbCr to RGB: rgb = uYuvMatrix * (yuv - uYuvOffset); the matrix carries the range
// scaling, so limited-range black (16) lands on 0 and white (235) on 1.
#define TARNWICK_YUV_COMMON                                                          \
    "uniform mat3 uYuvMatrix;\n"                                                     \
    "uniform vec3 uYuvOffset;\n"                                                     \
    "vec3 planesToRgb(sampler2D yT, sampler2D uvT, sampler2D vT, int nv12, vec2 t) {\n" \
    "    float y = texture(yT, t).r;\n"                                              \
    "    vec2 c = nv12 == 1 ? texture(uvT, t).rg : vec2(texture(uvT, t).r, texture(vT, t).r);\n" \
    "    return uYuvMatrix * (vec3(y, c) - uYuvOffset);\n"                           \
    "}\n"

// keyAlpha() measures the distance from the key colour in the CbCr plane. With threshold 0.4 and
// softness 0.2 the ramp starts at 0.32 and is 0.14 wide: distance 0.32 gives 0, 0.39 gives 0.5 and
// 0.46 gives 1, before the clip levels stretch the result. despill() lowers the key's strongest
// channel towards the larger of the others: with a pure green key and spill 1, (0.2, 0.8, 0.3)
// becomes (0.2, 0.3, 0.3). Keys that are nearly grey have a gate of 0 and change nothing.
#define TARNWICK_KEY_COMMON                                                          \
    "uniform vec3 uChromaColor;\n"                                                   \
    "uniform float uChromaThreshold;\n"                                              \
    "uniform float uChromaSoftness;\n"                                               \
    "uniform float uChromaSpill;\n"                                                  \
    "uniform float uChromaClipBlack;\n"                                              \
    "uniform float uChromaClipWhite;\n"                                              \
    "uniform int uMattePreview;\n"                                                   \
    "vec2 cbcr(vec3 c) {\n"                                                          \
    "    return vec2(-0.168736 * c.r - 0.331264 * c.g + 0.5 * c.b,\n"                \
    "                0.5 * c.r - 0.418688 * c.g - 0.081312 * c.b);\n"                \
    "}\n"                                                                            \
    "float keyAlpha(vec3 c) {\n"                                                     \
    "    float d = length(cbcr(c) - cbcr(uChromaColor));\n"                          \
    "    float inner = uChromaThreshold * 0.8;\n"                                    \
    "    float band = max(uChromaSoftness * 0.7, 0.02);\n"                           \
    "    float a = smoothstep(inner, inner + band, d);\n"                            \
    "    float cw = max(uChromaClipWhite, uChromaClipBlack + 0.001);\n"              \
    "    return clamp((a - uChromaClipBlack) / (cw - uChromaClipBlack), 0.0, 1.0);\n" \
    "}\n"                                                                            \
    "vec3 despill(vec3 c) {\n"                                                       \
    "    vec3 k = uChromaColor;\n"                                                   \
    "    float kMax = max(k.r, max(k.g, k.b));\n"                                    \
    "    float kMin = min(k.r, min(k.g, k.b));\n"                                    \
    "    float gate = smoothstep(0.15, 0.35, kMax - kMin);\n"                        \
    "    vec3 sel = step(vec3(kMax - 0.0001), k);\n"                                 \
    "    float dom = dot(c, sel) / max(sel.r + sel.g + sel.b, 1.0);\n"               \
    "    vec3 o = (1.0 - sel) * c;\n"                                                \
    "    float other = max(o.r, max(o.g, o.b));\n"                                   \
    "    return c - sel * max(dom - other, 0.0) * uChromaSpill * gate;\n"            \
    "}\n"

// Limited-range values beyond black and white convert to less than 0 or more than 1; they are not
// clamped here, since writing to an RGBA8 target clamps them.
const char* const kYuvFragment = "#version 330\n"
    "in vec2 vTexCoord;\n"
    "uniform sampler2D yTexture;\n"
    "uniform sampler2D uvTexture;\n"
    "uniform sampler2D vTexture;\n"
    "uniform int isNV12;\n"
    TARNWICK_YUV_COMMON
    "out vec4 fragColor;\n"
    "void main() {\n"
    "    fragColor = vec4(planesToRgb(yTexture, uvTexture, vTexture, isNV12, vTexCoord), 1.0);\n"
    "}\n";

// Mixes the two frames after converting each to RGB: uAlpha 0 shows the current frame, 1 the next.
// One isNV12 flag and one colour matrix serve both, so the frames must share their layout and
// colour description.
const char* const kYuvBlendFragment = "#version 330\n"
    "in vec2 vTexCoord;\n"
    "uniform sampler2D curYTexture;\n"
    "uniform sampler2D curUVTexture;\n"
    "uniform sampler2D curVTexture;\n"
    "uniform sampler2D nextYTexture;\n"
    "uniform sampler2D nextUVTexture;\n"
    "uniform sampler2D nextVTexture;\n"
    "uniform int isNV12;\n"
    "uniform float uAlpha;\n"
    TARNWICK_YUV_COMMON
    "out vec4 fragColor;\n"
    "void main() {\n"
    "    vec3 a = planesToRgb(curYTexture, curUVTexture, curVTexture, isNV12, vTexCoord);\n"
    "    vec3 b = planesToRgb(nextYTexture, nextUVTexture, nextVTexture, isNV12, vTexCoord);\n"
    "    fragColor = vec4(mix(a, b, uAlpha), 1.0);\n"
    "}\n";

// uKeyMode 0 draws the texture unkeyed, 2 keys on brightness, and other values key on colour
// distance. The quad's coordinates are mapped into uTexRect, where (0, 0, 1, 1) means the whole
// texture. The matte preview writes the key's alpha as opaque grey and leaves uAlpha out.
const char* const kChromaKeyFragment = "#version 330\n"
    "in vec2 vTexCoord;\n"
    "uniform sampler2D uTexture;\n"
    "uniform float uAlpha;\n"
    "uniform int uKeyMode;\n"
    "uniform vec4 uTexRect;\n"
    TARNWICK_KEY_COMMON
    "out vec4 fragColor;\n"
    "void main() {\n"
    "    vec4 tex = texture(uTexture, uTexRect.xy + vTexCoord * uTexRect.zw);\n"
    "    if (uKeyMode == 0) {\n"
    "        fragColor = vec4(tex.rgb, tex.a * uAlpha);\n"
    "        return;\n"
    "    }\n"
    "    if (uKeyMode == 2) {\n"
    "        float luma = dot(tex.rgb, vec3(0.299, 0.587, 0.114));\n"
    "        float la = smoothstep(uChromaThreshold, uChromaThreshold + max(uChromaSoftness, 0.001), luma);\n"
    "        fragColor = uMattePreview == 1 ? vec4(la, la, la, 1.0) : vec4(tex.rgb, la * uAlpha);\n"
    "        return;\n"
    "    }\n"
    "    float a = keyAlpha(tex.rgb);\n"
    "    if (uMattePreview == 1) {\n"
    "        fragColor = vec4(a, a, a, 1.0);\n"
    "        return;\n"
    "    }\n"
    "    fragColor = vec4(despill(tex.rgb), tex.a * a * uAlpha);\n"
    "}\n";

// Keys a YUV picture on the GPU; the pixel's chroma for the key distance is taken from
// its converted colour, so clips of any matrix or range key like their RGB pictures.
const char* const kChromaYuvFragment = "#version 330\n"
    "in vec2 vTexCoord;\n"
    "uniform sampler2D yTexture;\n"
    "uniform sampler2D uvTexture;\n"
    "uniform sampler2D vTexture;\n"
    "uniform int isNV12;\n"
    "uniform float uAlpha;\n"
    TARNWICK_YUV_COMMON
    TARNWICK_KEY_COMMON
    "out vec4 fragColor;\n"
    "void main() {\n"
    "    vec3 c = clamp(planesToRgb(yTexture, uvTexture, vTexture, isNV12, vTexCoord), 0.0, 1.0);\n"
    "    float a = keyAlpha(c);\n"
    "    if (uMattePreview == 1) {\n"
    "        fragColor = vec4(a, a, a, 1.0);\n"
    "        return;\n"
    "    }\n"
    "    fragColor = vec4(despill(c), a * uAlpha);\n"
    "}\n";

// Samples a copy of the canvas whose rows run bottom first, hence the flipped v. The blur averages
// 7 x 7 = 49 taps that reach uRadius texels to each side; radius 6 spaces them 2 texels apart.
// Pixelating snaps to block centres: with 10 blocks, 0.37 becomes (3 + 0.5) / 10 = 0.35. The round
// form discards what lies outside the ellipse inscribed in the quad.
const char* const kBlurFragment = R"(#version 330
in vec2 vTexCoord;
uniform sampler2D uTexture;
uniform float uAlpha;
uniform vec2 uTexel;
uniform float uRadius;
uniform float uMode;
uniform float uBlocks;
uniform float uRound;
out vec4 fragColor;
void main() {
    vec2 t = vTexCoord;
    if (uRound > 0.5 && length((t - 0.5) * 2.0) > 1.0)
        discard;
    vec2 uv = vec2(t.x, 1.0 - t.y);
    vec4 c;
    if (uMode > 0.5) {
        c = texture(uTexture, (floor(uv * uBlocks) + 0.5) / uBlocks);
    } else {
        c = vec4(0.0);
        for (int i = -3; i <= 3; ++i)
            for (int j = -3; j <= 3; ++j)
                c += texture(uTexture, uv + vec2(float(i), float(j)) * uTexel * (uRadius / 3.0));
        c /= 49.0;
    }
    fragColor = vec4(c.rgb, c.a * uAlpha);
}
)";

// uLW is the line width as a fraction of the quad's width and height. The rectangle keeps a frame
// along the edges; the round form keeps the ring between the inscribed ellipse and a smaller one.
// A fraction of 0.1 makes the inner ellipse 0.8 of the outer. The 0.001 floor avoids dividing by
// zero when the line takes up half the side.
const char* const kBorderFragment = R"(#version 330
in vec2 vTexCoord;
uniform vec4 uColor;
uniform vec2 uLW;
uniform float uRound;
out vec4 fragColor;
void main() {
    vec2 t = vTexCoord;
    if (uRound <= 0.5) {
        if (t.x > uLW.x && t.x < 1.0 - uLW.x && t.y > uLW.y && t.y < 1.0 - uLW.y)
            discard;
    } else {
        vec2 p = (t - 0.5) * 2.0;
        vec2 q = p * vec2(1.0 / max(0.001, 1.0 - 2.0 * uLW.x), 1.0 / max(0.001, 1.0 - 2.0 * uLW.y));
        if (length(p) > 1.0 || length(q) < 1.0)
            discard;
    }
    fragColor = uColor;
}
)";

// Compiles the shared vertex shader with `fragment` into a program; 0 on failure.
GLuint buildProgram(const char* fragment)
{
    return buildGlProgram(kVertexShader, fragment);
}

// Acts on the texture bound to the active unit. The textures here have one level, so the minifying
// filter must be one without mipmaps. Clamping keeps linear filtering at an edge from mixing in
// texels of the opposite edge.
void setLinearClamp(GLenum filter = GL_LINEAR)
{
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// Zeroing the name lets release() run twice, once by hand and once from the destructor, without
// deleting a name that GL may have given out again.
void deleteTexture(uint32_t& name)
{
    if (name) {
        glDeleteTextures(1, &name);
        name = 0;
    }
}

void deleteProgram(uint32_t& name)
{
    if (name) {
        glDeleteProgram(name);
        name = 0;
    }
}

// Unpacks 0xAARRGGBB into R, G, B, A from 0 to 1: 0x80FF0000 becomes (1, 0, 0, 0.502).
void colourOf(uint32_t argb, float out[4])
{
    out[0] = ((argb >> 16) & 0xFF) / 255.0f;
    out[1] = ((argb >> 8) & 0xFF) / 255.0f;
    out[2] = (argb & 0xFF) / 255.0f;
    out[3] = ((argb >> 24) & 0xFF) / 255.0f;
}

// Shared by the whole process and atomic, because renderers can run on several threads;
// yuvTexCoords() uses it to cap its log lines.
std::atomic<int> cropDebugLines{0};

} // namespace

GlRenderer::GlRenderer() = default;

// The GL names are deleted here, so the context they belong to must still be current when the
// object dies.
GlRenderer::~GlRenderer()
{
    release();
}

// Maps strengths 1 to 60 onto block sizes 2 to 32, in whole steps. Strength 30 gives 29 / 59 * 30
// = 14.7, cut to 14, plus 2 = 16. Values outside the range stop at 2 or 32.
int32_t GlRenderer::blurBlockSize(float strength)
{
    float k = 2.0f - std::trunc((strength - 1.0f) / -59.0f * 30.0f);
    k = std::max(k, 2.0f);
    k = std::min(k, 32.0f);
    return static_cast<int32_t>(k);
}

bool GlRenderer::init(int32_t width, int32_t height)
{
    // A second call keeps the first canvas size, whatever size it names; release() must come first
    // to change it.
    if (initialised)
        return true;
    canvasW = width;
    canvasH = height;

    // This is the one program init() insists on. The others may fail to build and keep id 0, which
    // their draws test: keyed RGB draws fall back to plain ones, blur and border to their CPU
    // versions, and YUV draws do nothing.
    quadProg.id = buildProgram(kQuadFragment);
    if (!quadProg.id)
        return false;
    quadProg.uMVP = glGetUniformLocation(quadProg.id, "uMVP");
    quadProg.uTexture = glGetUniformLocation(quadProg.id, "uTexture");
    quadProg.uAlpha = glGetUniformLocation(quadProg.id, "uAlpha");

    glGenVertexArrays(1, &quadVao);
    glGenBuffers(1, &quadVbo);
    // The vertex array remembers the buffer and the layout: 16 bytes a vertex, position at 0,
    // texture coordinates at 8. Later writes to the buffer therefore need no new setup. Locations
    // 0 and 1 are the ones buildGlProgram() binds to aPos and aTexCoord.
    glBindVertexArray(quadVao);
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof kUnitQuad, kUnitQuad, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<void*>(8));
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    auto loc = [](uint32_t program, const char* name) { return glGetUniformLocation(program, name); };
    auto keyLocations = [&](uint32_t p, KeyLocations& k) {
        k.uChromaColor = loc(p, "uChromaColor");
        k.uChromaThreshold = loc(p, "uChromaThreshold");
        k.uChromaSoftness = loc(p, "uChromaSoftness");
        k.uChromaSpill = loc(p, "uChromaSpill");
        k.uChromaClipBlack = loc(p, "uChromaClipBlack");
        k.uChromaClipWhite = loc(p, "uChromaClipWhite");
        k.uMattePreview = loc(p, "uMattePreview");
    };
    auto colorLocations = [&](uint32_t p, YuvColorLocations& c) {
        c.uYuvMatrix = loc(p, "uYuvMatrix");
        c.uYuvOffset = loc(p, "uYuvOffset");
    };

    // Uniform locations are looked up once here and kept with each program. A uniform the linker
    // dropped gives -1, which the glUniform calls silently ignore.
    if ((yuvProg.id = buildProgram(kYuvFragment))) {
        yuvProg.uMVP = loc(yuvProg.id, "uMVP");
        yuvProg.yTexture = loc(yuvProg.id, "yTexture");
        yuvProg.uvTexture = loc(yuvProg.id, "uvTexture");
        yuvProg.isNV12 = loc(yuvProg.id, "isNV12");
        yuvProg.vTexture = loc(yuvProg.id, "vTexture");
        colorLocations(yuvProg.id, yuvProg.color);
        std::fprintf(stderr, "[GlRenderer] YUV shader compiled OK\n");
    }
    if ((blendProg.id = buildProgram(kYuvBlendFragment))) {
        uint32_t p = blendProg.id;
        blendProg.uMVP = loc(p, "uMVP");
        blendProg.curYTexture = loc(p, "curYTexture");
        blendProg.curUVTexture = loc(p, "curUVTexture");
        blendProg.curVTexture = loc(p, "curVTexture");
        blendProg.nextYTexture = loc(p, "nextYTexture");
        blendProg.nextUVTexture = loc(p, "nextUVTexture");
        blendProg.nextVTexture = loc(p, "nextVTexture");
        blendProg.isNV12 = loc(p, "isNV12");
        blendProg.uAlpha = loc(p, "uAlpha");
        colorLocations(p, blendProg.color);
        std::fprintf(stderr, "[GlRenderer] YUV blend shader compiled OK\n");
    }
    if ((keyProg.id = buildProgram(kChromaKeyFragment))) {
        uint32_t p = keyProg.id;
        keyProg.uMVP = loc(p, "uMVP");
        keyProg.uTexture = loc(p, "uTexture");
        keyProg.uAlpha = loc(p, "uAlpha");
        keyProg.uKeyMode = loc(p, "uKeyMode");
        keyProg.uTexRect = loc(p, "uTexRect");
        keyLocations(p, keyProg.key);
        std::fprintf(stderr, "[GlRenderer] Chroma key shader compiled OK\n");
    }
    if ((blurProg.id = buildProgram(kBlurFragment))) {
        uint32_t p = blurProg.id;
        blurProg.uMVP = loc(p, "uMVP");
        blurProg.uTexture = loc(p, "uTexture");
        blurProg.uAlpha = loc(p, "uAlpha");
        blurProg.uTexel = loc(p, "uTexel");
        blurProg.uRadius = loc(p, "uRadius");
        blurProg.uMode = loc(p, "uMode");
        blurProg.uBlocks = loc(p, "uBlocks");
        blurProg.uRound = loc(p, "uRound");
        std::fprintf(stderr, "[GlRenderer] Blur shader compiled OK\n");
    }
    if ((borderProg.id = buildProgram(kBorderFragment))) {
        uint32_t p = borderProg.id;
        borderProg.uMVP = loc(p, "uMVP");
        borderProg.uColor = loc(p, "uColor");
        borderProg.uLW = loc(p, "uLW");
        borderProg.uRound = loc(p, "uRound");
        std::fprintf(stderr, "[GlRenderer] Border shader compiled OK\n");
    }
    if ((keyYuvProg.id = buildProgram(kChromaYuvFragment))) {
        uint32_t p = keyYuvProg.id;
        keyYuvProg.uMVP = loc(p, "uMVP");
        keyYuvProg.yTexture = loc(p, "yTexture");
        keyYuvProg.uvTexture = loc(p, "uvTexture");
        keyYuvProg.vTexture = loc(p, "vTexture");
        keyYuvProg.isNV12 = loc(p, "isNV12");
        keyYuvProg.uAlpha = loc(p, "uAlpha");
        keyLocations(p, keyYuvProg.key);
        colorLocations(p, keyYuvProg.color);
        std::fprintf(stderr, "[GlRenderer] Chroma-YUV shader compiled OK\n");
    }

    initialised = true;
    std::fprintf(stderr, "[GlRenderer] Initialized (%dx%d)\n", width, height);
    return true;
}

// Does not ask whether init() succeeded, so it also cleans up after a partial start. Names are
// tested before deletion and zeroed after it, which makes repeated calls harmless.
void GlRenderer::release()
{
    if (fbo) {
        glDeleteFramebuffers(1, &fbo);
        fbo = 0;
    }
    deleteTexture(fboTexture);
    if (quadVbo) {
        glDeleteBuffers(1, &quadVbo);
        quadVbo = 0;
    }
    if (quadVao) {
        glDeleteVertexArrays(1, &quadVao);
        quadVao = 0;
    }
    deleteProgram(quadProg.id);
    deleteProgram(copyProg.id);
    // Forgets an earlier build failure, so the copy program gets another try after the next
    // init().
    copyProgFailed = false;
    for (auto& b : packBuffers)
        if (b) {
            glDeleteBuffers(1, &b);
            b = 0;
        }
    readbackReady = false;
    deleteProgram(yuvProg.id);
    deleteProgram(blendProg.id);
    deleteProgram(blurProg.id);
    deleteTexture(blurScratch);
    deleteProgram(borderProg.id);
    deleteProgram(keyProg.id);
    deleteProgram(keyYuvProg.id);
    deleteTexture(yTex);
    deleteTexture(uvTex);
    deleteTexture(vTex);
    deleteTexture(nextYTex);
    deleteTexture(nextUvTex);
    deleteTexture(nextVTex);
    initialised = false;
}

// ---- targets ---------------------------------------------------------------------------

bool GlRenderer::createFramebuffer(int32_t width, int32_t height)
{
    // On failure both names stay in the members, where release() finds and deletes them.
    if (!createRgbaTarget(width, height, true, fboTexture, fbo))
        return false;
    drawn.reset(width, height);
    drawn.addWholeCanvas(); // its first contents are undefined
    std::fprintf(stderr, "[GlRenderer] FBO created (%dx%d)\n", width, height);
    return true;
}

// The viewport belongs to the context, not to the framebuffer, so it is set again here. A squeezed
// viewport set earlier is lost and must be set after this call.
void GlRenderer::bindFramebuffer()
{
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    setViewport(0, 0, canvasW, canvasH);
}

void GlRenderer::bindDefaultFramebuffer()
{
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// The values are kept because noteDrawn(), setScissor(), texelForPixel() and blurRegion() compute
// with them. Calling glViewport() directly would leave those working with a stale area. As in GL,
// y counts from the bottom.
void GlRenderer::setViewport(int32_t x, int32_t y, int32_t width, int32_t height)
{
    viewportX = x;
    viewportY = y;
    viewportW = width;
    viewportH = height;
    glViewport(x, y, width, height);
}

void GlRenderer::clear(uint32_t argb)
{
    float c[4];
    colourOf(argb, c);
    glClearColor(c[0], c[1], c[2], c[3]);
    glClear(GL_COLOR_BUFFER_BIT);
    // `drawn` may be emptied only when the whole canvas is known to be transparent black. With a
    // scissor active some pixels keep their old contents, and another colour, such as opaque black
    // 0xFF000000, counts as drawn everywhere.
    if (glIsEnabled(GL_SCISSOR_TEST))
        drawn.add({0, 0, canvasW, canvasH}); // what the scissor spared is unknown here
    else if ((argb >> 24) == 0 && (argb & 0xFFFFFFu) == 0)
        drawn.clear();
    else
        drawn.addWholeCanvas();
}

// Clears just the recorded rectangles instead of the whole canvas. That is enough because the
// pixels outside them are still transparent from the last full clear, which holds as long as draws
// report their area through noteDrawn(). The canvas framebuffer must be bound, and the scissor
// test is off afterwards whatever it was before.
void GlRenderer::clearDrawnToTransparent()
{
    glClearColor(0, 0, 0, 0);
    glEnable(GL_SCISSOR_TEST);
    for (const CanvasRect& r : drawn.rects()) {
        // Rectangles count rows from the top, GL from the bottom: on a canvas 1080 high, a piece
        // at y 100 and 200 high starts at 1080 - 100 - 200 = 780.
        glScissor(r.x, canvasH - r.y - r.h, r.w, r.h);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
    drawn.clear();
}

void GlRenderer::setScissor(int32_t x, int32_t y, int32_t width, int32_t height)
{
    // An empty rectangle leaves the scissor as it was; a caller that wants nothing drawn must use
    // setEmptyScissor().
    if (width <= 0 || height <= 0)
        return;
    // The rectangle is given in canvas pixels and follows the viewport. On a 1920x1080 canvas
    // squeezed into a 960x540 viewport at the origin, (100, 200, 400, 300) becomes x 50, y (1080 -
    // 200 - 300) / 2 = 290, width 200 and height 150.
    double sx = canvasW > 0 ? static_cast<double>(viewportW) / canvasW : 1.0;
    double sy = canvasH > 0 ? static_cast<double>(viewportH) / canvasH : 1.0;
    auto r = [](double v) { return std::max(0, static_cast<int32_t>(std::round(v))); };
    glScissor(viewportX + r(x * sx), viewportY + r((canvasH - y - height) * sy), r(width * sx),
              r(height * sy));
    glEnable(GL_SCISSOR_TEST);
}

void GlRenderer::setEmptyScissor()
{
    // A scissor of zero size rejects every pixel, so draws and clears change nothing until
    // disableScissor() or a new setScissor().
    glScissor(0, 0, 0, 0);
    glEnable(GL_SCISSOR_TEST);
}

void GlRenderer::disableScissor()
{
    glDisable(GL_SCISSOR_TEST);
}

// ---- uploads ---------------------------------------------------------------------------

uint32_t GlRenderer::uploadTexture(uint32_t texture, const uint8_t* rgba, int32_t width, int32_t height)
{
    // Passing 0 makes a new texture, and the returned name is then the caller's to delete. Passing
    // a name back reuses it; the storage is specified anew, so the size may change from call to
    // call.
    if (!texture)
        glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    setLinearClamp();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

void GlRenderer::uploadPlanes(uint32_t yT, uint32_t uvT, uint32_t vT, int32_t yUnit, int32_t uvUnit,
                              int32_t vUnit, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                              int32_t yStride, int32_t uvStride, int32_t width, int32_t height,
                              bool nv12)
{
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Chroma planes are half the size, rounded up: a 5x5 picture has 3x3 chroma samples.
    const int32_t cw = (width + 1) / 2;
    const int32_t ch = (height + 1) / 2;

    glActiveTexture(GL_TEXTURE0 + yUnit);
    glBindTexture(GL_TEXTURE_2D, yT);
    setLinearClamp();
    // The row length is counted in pixels, which for this one-byte format equals the stride in
    // bytes. A stride of 0 or less means the rows are packed without gaps.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, yStride > 0 ? yStride : width);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, y);
    // Row length is context state; left set, it would skew the next upload, such as one by
    // uploadTexture().
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);

    glActiveTexture(GL_TEXTURE0 + uvUnit);
    glBindTexture(GL_TEXTURE_2D, uvT);
    setLinearClamp();
    if (nv12) {
        // An interleaved UV pair is one two-byte pixel, so a stride of 1920 bytes is 960 pixels.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, uvStride > 0 ? uvStride / 2 : cw);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RG8, cw, ch, 0, GL_RG, GL_UNSIGNED_BYTE, u);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    } else {
        glPixelStorei(GL_UNPACK_ROW_LENGTH, uvStride > 0 ? uvStride : width / 2);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, cw, ch, 0, GL_RED, GL_UNSIGNED_BYTE, u);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        if (v) {
            glActiveTexture(GL_TEXTURE0 + vUnit);
            glBindTexture(GL_TEXTURE_2D, vT);
            setLinearClamp();
            glPixelStorei(GL_UNPACK_ROW_LENGTH, uvStride > 0 ? uvStride : width / 2);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, cw, ch, 0, GL_RED, GL_UNSIGNED_BYTE, v);
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        }
    }
    if (nv12 || !v) {
        // The V unit still needs a texture bound for the sampler (unused for NV12).
        glActiveTexture(GL_TEXTURE0 + vUnit);
        glBindTexture(GL_TEXTURE_2D, vT);
    }
    // The planes stay bound to their units for the draw that follows. Unit 0 is made active again
    // because code after this binds its textures there.
    glActiveTexture(GL_TEXTURE0);
}

int32_t GlRenderer::uploadYuvTextures(uint32_t yT, uint32_t uvT, uint32_t vT, int32_t yUnit,
                                      int32_t uvUnit, int32_t vUnit, const uint8_t* y,
                                      const uint8_t* u, const uint8_t* v, int32_t yStride,
                                      int32_t uvStride, int32_t width, int32_t height, bool nv12)
{
    uploadPlanes(yT, uvT, vT, yUnit, uvUnit, vUnit, y, u, v, yStride, uvStride, width, height, nv12);
    return width;
}

// The plane textures are made at the first YUV draw and reused for later frames; release() deletes
// them.
void GlRenderer::ensurePlaneTextures()
{
    if (!yTex)
        glGenTextures(1, &yTex);
    if (!uvTex)
        glGenTextures(1, &uvTex);
    if (!vTex)
        glGenTextures(1, &vTex);
}

void GlRenderer::setYuvColor(const YuvColorLocations& loc, const YuvColor& color)
{
    // The two weights define the matrix. A value outside the three cases keeps the BT.601 weights
    // set here.
    double kr = 0.299, kb = 0.114;
    switch (color.matrix) {
    case YuvMatrix::Bt601: kr = 0.299; kb = 0.114; break;
    case YuvMatrix::Bt709: kr = 0.2126; kb = 0.0722; break;
    case YuvMatrix::Bt2020: kr = 0.2627; kb = 0.0593; break;
    }
    // Green takes what red and blue leave, so the weights add up to 1. Limited range spreads luma
    // 16 to 235 over 0 to 1, hence 255 / 219, and chroma over 224 steps. For limited BT.709 this
    // gives luma 1.164, V to red 1.793, U to blue 2.112, U to green -0.213 and V to green -0.533.
    const double kg = 1.0 - kr - kb;
    const double ys = color.fullRange ? 1.0 : 255.0 / 219.0;
    const double cs = color.fullRange ? 1.0 : 255.0 / 224.0;
    const double yo = color.fullRange ? 0.0 : 16.0 / 255.0;
    const double co = 128.0 / 255.0;
    // Column-major: column 0 multiplies Y, column 1 U (Cb), column 2 V (Cr).
    const float m[9] = {
        float(ys), float(ys), float(ys),
        0.0f, float(-cs * 2.0 * kb * (1.0 - kb) / kg), float(cs * 2.0 * (1.0 - kb)),
        float(cs * 2.0 * (1.0 - kr)), float(-cs * 2.0 * kr * (1.0 - kr) / kg), 0.0f,
    };
    // Uniforms go to the program in use, so the caller must have called glUseProgram() with the
    // program these locations belong to.
    glUniformMatrix3fv(loc.uYuvMatrix, 1, GL_FALSE, m);
    glUniform3f(loc.uYuvOffset, float(yo), float(co), float(co));
}

// The clip levels and the matte switch come from setChromaClip(), not from the arguments. The
// keying program must already be in use.
void GlRenderer::setKeyUniforms(const KeyLocations& loc, float r, float g, float b, float threshold,
                                float softness, float spill)
{
    glUniform3f(loc.uChromaColor, r, g, b);
    glUniform1f(loc.uChromaThreshold, threshold);
    glUniform1f(loc.uChromaSoftness, softness);
    glUniform1f(loc.uChromaSpill, spill);
    glUniform1f(loc.uChromaClipBlack, clipBlack);
    glUniform1f(loc.uChromaClipWhite, clipWhite);
    glUniform1i(loc.uMattePreview, mattePreview);
}

// ---- matrices and quad ------------------------------------------------------------------

void GlRenderer::enableOverBlend()
{
    glEnable(GL_BLEND);
    // The separate form adds the source alpha in full. Drawing alpha 0.5 on an empty canvas leaves
    // 0.5 there, matching colours that were multiplied by 0.5; the plain form would store 0.5 *
    // 0.5 = 0.25.
    if (premultipliedCanvas)
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    else
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// Takes the corners in canvas pixels, top row first, and adds their box to `drawn`.
// placementMatrix() and rotatedMatrix() call it, so drawing with a matrix from elsewhere would go
// unrecorded and clearDrawnToTransparent() would miss it.
void GlRenderer::noteDrawn(const float xs[4], const float ys[4])
{
    // Through the viewport: a squeezed viewport draws into a smaller part of the canvas.
    const float sx = canvasW > 0 ? static_cast<float>(viewportW) / canvasW : 1.0f;
    const float sy = canvasH > 0 ? static_cast<float>(viewportH) / canvasH : 1.0f;
    // The viewport counts from the bottom and `drawn` from the top. On a canvas 1080 high with a
    // viewport at y 270 and 540 high, the top edge is 270, and canvas row 100 lands on 270 + 100 *
    // 0.5 = 320.
    const float top = static_cast<float>(canvasH - viewportY - viewportH);
    float wx[4], wy[4];
    for (int i = 0; i < 4; ++i) {
        wx[i] = viewportX + xs[i] * sx;
        wy[i] = top + ys[i] * sy;
    }
    drawn.addQuad(wx, wy);
}

// Builds the column-major matrix that carries the unit square onto the rectangle, and records the
// rectangle as drawn on the way. Call it for a quad that is really about to be drawn.
void GlRenderer::placementMatrix(float m[16], float x, float y, float w, float h)
{
    const float xs[4] = {x, x + w, x + w, x}, ys[4] = {y, y, y + h, y + h};
    noteDrawn(xs, ys);
    const float W = static_cast<float>(canvasW), H = static_cast<float>(canvasH);
    std::memset(m, 0, sizeof(float) * 16);
    // On a 1920 wide canvas, x 480 and width 960 give scale 1 and offset -0.5, so the quad spans
    // -0.5 to 0.5. The vertical scale is negative because canvas rows run down while GL's y axis
    // runs up.
    m[0] = 2.0f * w / W;
    m[5] = -2.0f * h / H;
    m[10] = -1.0f;
    m[12] = 2.0f * x / W - 1.0f;
    m[13] = 1.0f - 2.0f * y / H;
    m[15] = 1.0f;
}

// Like placementMatrix(), but turned about the rectangle's centre; a positive angle turns
// clockwise on the canvas. The corners are worked out a second time in pixels, since `drawn` needs
// the box of the turned shape.
void GlRenderer::rotatedMatrix(float m[16], float x, float y, float w, float h, float angleDeg)
{
    const float W = static_cast<float>(canvasW), H = static_cast<float>(canvasH);
    const float a = angleDeg * 3.1415927f / 180.0f;
    const float c = std::cos(a), s = std::sin(a);
    {
        // The corners turned about the centre, as the matrix places them.
        const float cx = x + w / 2, cy = y + h / 2;
        float xs[4], ys[4];
        const float ux[4] = {-w / 2, w / 2, w / 2, -w / 2}, uy[4] = {-h / 2, -h / 2, h / 2, h / 2};
        for (int i = 0; i < 4; ++i) {
            xs[i] = cx + ux[i] * c - uy[i] * s;
            ys[i] = cy + ux[i] * s + uy[i] * c;
        }
        noteDrawn(xs, ys);
    }
    std::memset(m, 0, sizeof(float) * 16);
    // The first two columns are the turned width and height edges. Horizontal parts are divided by
    // W and vertical ones by H, which keeps the angle true on a canvas that is not square.
    m[0] = 2.0f * w * c / W;
    m[1] = -2.0f * w * s / H;
    m[4] = -2.0f * h * s / W;
    m[5] = -2.0f * h * c / H;
    m[10] = -1.0f;
    // The offset is the turned top left corner. For a 200x100 rectangle at (0, 0) turned by 90
    // degrees it is (100 + 50, 50 - 100) = (150, -50), the top right of the upright box around the
    // result.
    m[12] = 2.0f * (x + w / 2 - (w / 2) * c + (h / 2) * s) / W - 1.0f;
    m[13] = 1.0f - 2.0f * (y + h / 2 - (w / 2) * s - (h / 2) * c) / H;
    m[15] = 1.0f;
}

// Takes four u, v pairs for top left, top right, bottom right and bottom left; the positions stay
// the unit square. Clearing `unitQuad` keeps drawTexture() from switching to nearest sampling. The
// buffer is shared by the draws, so restoreUnitQuad() must follow or the next one inherits these
// coordinates.
void GlRenderer::writeQuadTexCoords(const float uv[8])
{
    unitQuad = false;
    const float verts[16] = {0, 0, uv[0], uv[1], 1, 0, uv[2], uv[3],
                             1, 1, uv[4], uv[5], 0, 1, uv[6], uv[7]};
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof verts, verts, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void GlRenderer::restoreUnitQuad()
{
    unitQuad = true;
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof kUnitQuad, kUnitQuad, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Draws the four corners as a fan of two triangles with whatever program, uniforms, textures and
// blending are set at that moment.
void GlRenderer::drawQuad()
{
    glBindVertexArray(quadVao);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    glBindVertexArray(0);
}

// ---- plain draws ---------------------------------------------------------------------------

bool GlRenderer::ensureCopyProgram()
{
    if (copyProg.id)
        return true;
    // A failed build is remembered, so drawTextureQuad() does not compile the same shader again on
    // each draw; it uses the blending program instead.
    if (copyProgFailed)
        return false;
    copyProg.id = buildProgram(kCopyFragment);
    copyProgFailed = !copyProg.id;
    copyProg.uMVP = glGetUniformLocation(copyProg.id, "uMVP");
    copyProg.uTexture = glGetUniformLocation(copyProg.id, "uTexture");
    return !copyProgFailed;
}

void GlRenderer::drawTextureQuad(uint32_t texture, const float m[16], float alpha)
{
    // Alpha 1 over an opaque picture keeps the texel as it is: copied, not blended.
    const bool copy = opaqueSource && alpha >= 1.0f && ensureCopyProgram();
    const QuadProgram& program = copy ? copyProg : quadProg;
    glUseProgram(program.id);
    glUniformMatrix4fv(program.uMVP, 1, GL_FALSE, m);
    // The copy program has no alpha uniform, so this is set for the blending program alone.
    if (!copy)
        glUniform1f(program.uAlpha, alpha);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glUniform1i(program.uTexture, 0);
    // Copied texels replace the canvas pixels, alpha included, without reading them.
    // `opaqueSource` must therefore be set only for opaque textures: a transparent texel would
    // punch a hole in the picture below.
    if (copy)
        glDisable(GL_BLEND);
    else
        enableOverBlend();
    drawQuad();
    glDisable(GL_BLEND);
}

void GlRenderer::drawTexture(uint32_t texture, int32_t x, int32_t y, int32_t w, int32_t h, float alpha)
{
    float m[16];
    placementMatrix(m, x, y, w, h);
    // Texel for pixel, linear filtering samples each texel's centre alone: nearest gives
    // the same picture for a quarter of the fetches (software rasterisers feel it).
    const bool nearest = unitQuad && texelForPixel(texture, w, h);
    if (nearest)
        setTextureFilter(texture, GL_NEAREST);
    drawTextureQuad(texture, m, alpha);
    // The filter belongs to the texture, not to the draw, so it must go back for the next scaled
    // draw. Linear is right because texelForPixel() accepts only textures that had it.
    if (nearest)
        setTextureFilter(texture, GL_LINEAR);
    glUseProgram(0);
}

bool GlRenderer::texelForPixel(uint32_t texture, int32_t w, int32_t h) const
{
    // A viewport of another size than the canvas scales the quad, so equal texture and target
    // sizes would no longer mean one texel per pixel.
    if (!texture || viewportW != canvasW || viewportH != canvasH)
        return false;
    GLint tw = 0, th = 0, filter = 0;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &tw);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &th);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
    glBindTexture(GL_TEXTURE_2D, 0);
    // A texture already set to another filter is refused as well, since drawTexture() would put it
    // back to linear afterwards.
    return tw == w && th == h && filter == GL_LINEAR;
}

void GlRenderer::setTextureFilter(uint32_t texture, int32_t filter)
{
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void GlRenderer::drawTextureRotated(uint32_t texture, int32_t x, int32_t y, int32_t w, int32_t h,
                                    float angleDeg, float alpha)
{
    if (!texture || alpha <= 0.0f)
        return;
    // Angles under half a degree are drawn upright, which keeps the picture sharp and lets
    // drawTexture() use nearest sampling when the sizes match.
    if (angleDeg == 0.0f || (angleDeg > -0.5f && angleDeg < 0.5f)) {
        drawTexture(texture, x, y, w, h, alpha);
        return;
    }
    float m[16];
    rotatedMatrix(m, x, y, w, h, angleDeg);
    drawTextureQuad(texture, m, alpha);
}

void GlRenderer::drawTextureCropped(uint32_t texture, int32_t x, int32_t y, int32_t w, int32_t h,
                                    int32_t srcX, int32_t srcY, int32_t srcW, int32_t srcH,
                                    int32_t texW, int32_t texH, float alpha)
{
    if (!texture || alpha <= 0.0f)
        return;
    // Without a usable crop or texture size the whole texture is drawn, which also avoids the
    // divisions by zero below.
    if (srcW < 1 || srcH < 1 || texW < 1 || texH < 1) {
        drawTexture(texture, x, y, w, h, alpha);
        return;
    }
    // Pixels become fractions of the texture: crop x 480 and width 960 of 1920 give 0.25 to 0.75.
    // A crop reaching past the texture is cut at its edges while the target keeps its size, so
    // what remains is stretched.
    const float uMin = std::max(static_cast<float>(srcX) / texW, 0.0f);
    const float vMin = std::max(static_cast<float>(srcY) / texH, 0.0f);
    const float uMax = std::min(static_cast<float>(srcX + srcW) / texW, 1.0f);
    const float vMax = std::min(static_cast<float>(srcY + srcH) / texH, 1.0f);
    const float uv[8] = {uMin, vMin, uMax, vMin, uMax, vMax, uMin, vMax};
    writeQuadTexCoords(uv);
    drawTexture(texture, x, y, w, h, alpha);
    restoreUnitQuad();
}

void GlRenderer::drawTextureQuarterTurn(uint32_t texture, int32_t x, int32_t y, int32_t w, int32_t h,
                                        int32_t turn, float alpha)
{
    if (!texture || alpha <= 0.0f)
        return;
    // The pairs follow the corner order of writeQuadTexCoords(). For 90 the top left corner shows
    // the texture's top right, so a texture stored top row first turns anticlockwise, the opposite
    // way to rotation 90 in yuvTexCoords(). Turns other than these three are drawn upright.
    static const float k90[8] = {1, 0, 1, 1, 0, 1, 0, 0};
    static const float k180[8] = {1, 1, 0, 1, 0, 0, 1, 0};
    static const float k270[8] = {0, 1, 0, 0, 1, 0, 1, 1};
    const float* uv = turn == 90 ? k90 : turn == 180 ? k180 : turn == 270 ? k270 : nullptr;
    if (!uv) {
        drawTexture(texture, x, y, w, h, alpha);
        return;
    }
    writeQuadTexCoords(uv);
    drawTexture(texture, x, y, w, h, alpha);
    restoreUnitQuad();
}

void GlRenderer::drawTextureFlipped(uint32_t texture, int32_t x, int32_t y, int32_t w, int32_t h, float alpha)
{
    if (!texture)
        return;
    // Swaps v between top and bottom, which sets upright a texture whose first row is the bottom
    // one, as in a picture drawn into a framebuffer.
    static const float kFlip[8] = {0, 1, 1, 1, 1, 0, 0, 0};
    writeQuadTexCoords(kFlip);
    drawTexture(texture, x, y, w, h, alpha);
    restoreUnitQuad();
}

void GlRenderer::drawTextureRect(uint32_t texture, int32_t x, int32_t y, int32_t w, int32_t h, float u, float v,
                                 float du, float dv, float alpha)
{
    if (!texture)
        return;
    // The whole texture needs no rewritten buffer. Taking the plain path also leaves `unitQuad`
    // true, so nearest sampling remains possible.
    if (u == 0.0f && v == 0.0f && du == 1.0f && dv == 1.0f) {
        drawTexture(texture, x, y, w, h, alpha);
        return;
    }
    const float uv[8] = {u, v, u + du, v, u + du, v + dv, u, v + dv};
    writeQuadTexCoords(uv);
    drawTexture(texture, x, y, w, h, alpha);
    restoreUnitQuad();
}

// ---- keyed draws ---------------------------------------------------------------------------

void GlRenderer::setChromaClip(float black, float white, bool matte)
{
    // These stay in force for the RGB and YUV keyed draws that follow, until the next call changes
    // them.
    clipBlack = black;
    clipWhite = white;
    mattePreview = matte ? 1 : 0;
}

// Common path of the keyed RGB draws. It does not check that the key program exists, so its
// callers must do so before coming here.
void GlRenderer::drawKeyed(uint32_t texture, int32_t x, int32_t y, int32_t w, int32_t h,
                           int32_t keyMode, float keyR, float keyG, float keyB, float threshold,
                           float softness, float spill, float angleDeg, float alpha, float texU,
                           float texV, float texW, float texH)
{
    float m[16];
    if (angleDeg == 0.0f)
        placementMatrix(m, x, y, w, h);
    else
        rotatedMatrix(m, x, y, w, h, angleDeg);
    glUseProgram(keyProg.id);
    glUniformMatrix4fv(keyProg.uMVP, 1, GL_FALSE, m);
    glUniform1f(keyProg.uAlpha, alpha);
    setKeyUniforms(keyProg.key, keyR, keyG, keyB, threshold, softness, spill);
    glUniform1i(keyProg.uKeyMode, keyMode);
    // The part of the texture is chosen in the shader, so keyed draws need no rewriting of the
    // shared quad buffer.
    glUniform4f(keyProg.uTexRect, texU, texV, texW, texH);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glUniform1i(keyProg.uTexture, 0);
    enableOverBlend();
    drawQuad();
    glDisable(GL_BLEND);
    glUseProgram(0);
}

void GlRenderer::drawTextureKeyed(uint32_t texture, int32_t x, int32_t y, int32_t w, int32_t h,
                                  float keyR, float keyG, float keyB, float threshold, float softness,
                                  float spill, float alpha, float texU, float texV, float texW, float texH)
{
    // Without the key program the picture is still shown, just unkeyed, rather than left out.
    if (!keyProg.id) {
        drawTexture(texture, x, y, w, h, alpha);
        return;
    }
    drawKeyed(texture, x, y, w, h, 1, keyR, keyG, keyB, threshold, softness, spill, 0.0f, alpha,
              texU, texV, texW, texH);
}

void GlRenderer::drawTextureKeyedRotated(uint32_t texture, int32_t x, int32_t y, int32_t w, int32_t h,
                                         float keyR, float keyG, float keyB, float threshold,
                                         float softness, float spill, float angleDeg, float alpha,
                                         float texU, float texV, float texW, float texH)
{
    // An upright picture, or a missing program, goes to drawTextureKeyed(), which holds the
    // fallback to a plain draw.
    if (angleDeg == 0.0f || !keyProg.id) {
        drawTextureKeyed(texture, x, y, w, h, keyR, keyG, keyB, threshold, softness, spill, alpha,
                         texU, texV, texW, texH);
        return;
    }
    drawKeyed(texture, x, y, w, h, 1, keyR, keyG, keyB, threshold, softness, spill, angleDeg, alpha,
              texU, texV, texW, texH);
}

void GlRenderer::drawTextureKeyedMode(uint32_t texture, int32_t x, int32_t y, int32_t w, int32_t h,
                                      int32_t keyMode, float keyR, float keyG, float keyB,
                                      float threshold, float softness, float spill, float alpha,
                                      float texU, float texV, float texW, float texH)
{
    if (!keyProg.id) {
        drawTexture(texture, x, y, w, h, alpha);
        return;
    }
    drawKeyed(texture, x, y, w, h, keyMode, keyR, keyG, keyB, threshold, softness, spill, 0.0f,
              alpha, texU, texV, texW, texH);
}

void GlRenderer::drawYuvKeyed(const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t yStride,
                              int32_t uvStride, int32_t width, int32_t height, bool nv12, int32_t x,
                              int32_t yPos, int32_t w, int32_t h, float keyR, float keyG, float keyB,
                              float threshold, float softness, float spill, float angleDeg,
                              float alpha, const YuvColor& color)
{
    // `v` is not checked, because NV12 carries both chroma channels in `u` and has no third plane.
    if (!keyYuvProg.id || !y || !u || width <= 0 || height <= 0)
        return;
    ensurePlaneTextures();
    uploadPlanes(yTex, uvTex, vTex, 0, 1, 2, y, u, v, yStride, uvStride, width, height, nv12);
    float m[16];
    // Used at angle 0 too: the cosine is 1 and the sine 0, which gives the same placement as
    // placementMatrix().
    rotatedMatrix(m, x, yPos, w, h, angleDeg);
    const auto& p = keyYuvProg;
    glUseProgram(p.id);
    glUniformMatrix4fv(p.uMVP, 1, GL_FALSE, m);
    glUniform1i(p.yTexture, 0);
    glUniform1i(p.uvTexture, 1);
    glUniform1i(p.vTexture, 2);
    glUniform1i(p.isNV12, nv12 ? 1 : 0);
    glUniform1f(p.uAlpha, alpha);
    setKeyUniforms(p.key, keyR, keyG, keyB, threshold, softness, spill);
    setYuvColor(p.color, color);
    enableOverBlend();
    drawQuad();
    glDisable(GL_BLEND);
    glUseProgram(0);
    glActiveTexture(GL_TEXTURE0);
}

// ---- YUV draws -----------------------------------------------------------------------------

bool GlRenderer::yuvTexCoords(float uv[8], int32_t Ws, int32_t Hs, int32_t rotation, int32_t cx,
                              int32_t cy, int32_t cw, int32_t ch, bool rawSpace, bool log) const
{
    // The crop is given as the viewer sees it, after rotation, and must be turned back to the
    // stored picture unless rawSpace says it already is. For a 1920x1080 picture turned by 90,
    // shown as 1080x1920, the crop (100, 200, 300, 400) becomes x 200, y 1080 - 100 - 300 = 680,
    // width 400 and height 300.
    int32_t rx = cx, ry = cy, rw = cw, rh = ch;
    if (!rawSpace && cw > 0 && ch > 0 && (rotation == 90 || rotation == 180 || rotation == 270)) {
        if (rotation == 90) {
            rx = cy;
            ry = Hs - cx - cw;
            rw = ch;
            rh = cw;
        } else if (rotation == 270) {
            rx = Ws - cy - ch;
            ry = cx;
            rw = ch;
            rh = cw;
        } else {
            rx = Ws - cx - cw;
            ry = Hs - cy - ch;
            rw = cw;
            rh = ch;
        }
        rx = std::max(rx, 0);
        ry = std::max(ry, 0);
        if (rx + rw > Ws)
            rw = Ws - rx;
        if (ry + rh > Hs)
            rh = Hs - ry;
    }
    // These defaults show the whole picture and stand when the crop has no width or height.
    float uMin = 0, vMin = 0, uMax = 1, vMax = 1;
    if (rw > 0 && rh > 0 && Ws > 0 && Hs > 0) {
        uMin = std::max(static_cast<float>(rx) / Ws, 0.0f);
        vMin = std::max(static_cast<float>(ry) / Hs, 0.0f);
        uMax = std::min(static_cast<float>(rx + rw) / Ws, 1.0f);
        vMax = std::min(static_cast<float>(ry + rh) / Hs, 1.0f);
    }
    // The counter comes last in the condition, so calls with nothing to report do not use up the
    // five lines.
    if (log && (cw > 0 || rotation != 0) && cropDebugLines.fetch_add(1) < 5)
        std::fprintf(stderr,
                     "[CDEBUG] UV src=%dx%d rot=%d rawSpace=%d crop=%d,%d,%d,%d -> rCrop=%d,%d,%d,%d "
                     "UV=%.3f,%.3f,%.3f,%.3f\n",
                     Ws, Hs, rotation, rawSpace ? 1 : 0, cx, cy, cw, ch, rx, ry, rw, rh, uMin, vMin,
                     uMax, vMax);
    const float corners[4][8] = {
        {uMin, vMin, uMax, vMin, uMax, vMax, uMin, vMax}, // upright
        {uMin, vMax, uMin, vMin, uMax, vMin, uMax, vMax}, // 90 clockwise
        {uMax, vMax, uMin, vMax, uMin, vMin, uMax, vMin}, // 180
        {uMax, vMin, uMax, vMax, uMin, vMax, uMin, vMin}, // 270
    };
    // The row is picked by the rotation; for 90 the top left corner of the target shows the stored
    // bottom left. Other angles than the four listed are shown upright.
    const int index = rotation == 90 ? 1 : rotation == 180 ? 2 : rotation == 270 ? 3 : 0;
    std::memcpy(uv, corners[index], sizeof corners[index]);
    // False means the unit quad already fits, which saves the caller from writing the buffer and
    // restoring it. `uv` is filled in both cases.
    return index != 0 || (cw > 0 && ch > 0);
}

void GlRenderer::drawYuv(const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t yStride,
                         int32_t uvStride, int32_t width, int32_t height, int32_t x, int32_t yPos,
                         int32_t w, int32_t h, bool nv12, int32_t rotation, int32_t cropX,
                         int32_t cropY, int32_t cropW, int32_t cropH, bool cropInStoredSpace,
                         const YuvColor& color)
{
    if (!yuvProg.id || !y || !u || width <= 0 || height <= 0)
        return;
    ensurePlaneTextures();
    uploadPlanes(yTex, uvTex, vTex, 0, 1, 2, y, u, v, yStride, uvStride, width, height, nv12);
    float m[16];
    placementMatrix(m, x, yPos, w, h);
    glUseProgram(yuvProg.id);
    glUniformMatrix4fv(yuvProg.uMVP, 1, GL_FALSE, m);
    glUniform1i(yuvProg.yTexture, 0);
    glUniform1i(yuvProg.uvTexture, 1);
    glUniform1i(yuvProg.vTexture, 2);
    glUniform1i(yuvProg.isNV12, nv12 ? 1 : 0);
    setYuvColor(yuvProg.color, color);
    float uv[8];
    const bool custom = yuvTexCoords(uv, width, height, rotation, cropX, cropY, cropW, cropH,
                                     cropInStoredSpace, true);
    if (custom)
        writeQuadTexCoords(uv);
    // The program writes alpha 1, so the picture replaces the canvas below it whether blending is
    // on or off.
    drawQuad();
    if (custom)
        restoreUnitQuad();
    glUseProgram(0);
    glActiveTexture(GL_TEXTURE0);
}

void GlRenderer::drawYuvBlend(const uint8_t* curY, const uint8_t* curU, const uint8_t* curV,
                              const uint8_t* nextY, const uint8_t* nextU, const uint8_t* nextV,
                              int32_t yStride, int32_t uvStride, int32_t width, int32_t height,
                              int32_t x, int32_t yPos, int32_t w, int32_t h, bool nv12,
                              int32_t rotation, int32_t cropX, int32_t cropY, int32_t cropW,
                              int32_t cropH, bool cropInStoredSpace, float mix, const YuvColor& color)
{
    if (!blendProg.id || !curY || !curU || !nextY || !nextU || width <= 0 || height <= 0)
        return;
    ensurePlaneTextures();
    // The second set of planes is made here and not in ensurePlaneTextures(), so a renderer that
    // never blends frames does without it.
    if (!nextYTex)
        glGenTextures(1, &nextYTex);
    if (!nextUvTex)
        glGenTextures(1, &nextUvTex);
    if (!nextVTex)
        glGenTextures(1, &nextVTex);
    // The six planes are sampled in one draw, so each needs a texture unit of its own: 0 to 2 for
    // the current frame, 3 to 5 for the next. Both uploads use the same strides and size.
    uploadYuvTextures(yTex, uvTex, vTex, 0, 1, 2, curY, curU, curV, yStride, uvStride, width, height, nv12);
    uploadYuvTextures(nextYTex, nextUvTex, nextVTex, 3, 4, 5, nextY, nextU, nextV, yStride, uvStride,
                      width, height, nv12);
    float m[16];
    placementMatrix(m, x, yPos, w, h);
    const auto& p = blendProg;
    glUseProgram(p.id);
    glUniformMatrix4fv(p.uMVP, 1, GL_FALSE, m);
    glUniform1i(p.curYTexture, 0);
    glUniform1i(p.curUVTexture, 1);
    glUniform1i(p.curVTexture, 2);
    glUniform1i(p.nextYTexture, 3);
    glUniform1i(p.nextUVTexture, 4);
    glUniform1i(p.nextVTexture, 5);
    glUniform1i(p.isNV12, nv12 ? 1 : 0);
    glUniform1f(p.uAlpha, mix);
    setYuvColor(p.color, color);
    float uv[8];
    // One set of coordinates serves both frames, so rotation and crop apply to them alike.
    const bool custom = yuvTexCoords(uv, width, height, rotation, cropX, cropY, cropW, cropH,
                                     cropInStoredSpace, false);
    if (custom)
        writeQuadTexCoords(uv);
    drawQuad();
    if (custom)
        restoreUnitQuad();
    glUseProgram(0);
    glActiveTexture(GL_TEXTURE0);
}

// ---- blur, borders, shapes ------------------------------------------------------------------

void GlRenderer::blurRegion(int32_t x, int32_t y, int32_t w, int32_t h, float strength, bool round,
                            const std::string& mode)
{
    if (!blurProg.id) {
        blurRegionCpu(x, y, w, h, strength, round, mode);
        return;
    }
    if (w < 1 || h < 1 || strength < 0.5f)
        return;
    const int32_t W = canvasW, H = canvasH;
    // The region is cut to the canvas before copying, and the quad drawn later covers the same cut
    // region, so copy and target match.
    const int32_t x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int32_t right = std::min(x + w, W), bottom = std::min(y + h, H);
    if (right - x0 < 1 || bottom - y0 < 1)
        return;
    const int32_t K = blurBlockSize(strength);

    // The copy is taken in framebuffer pixels, so the region goes through the viewport and is
    // flipped. On a 1920x1080 canvas with a full viewport, a region whose bottom is at 500 starts
    // at row 1080 - 500 = 580. Adding 0.5 rounds to the nearest pixel, and the size is kept at 1
    // or more.
    const bool haveViewport = viewportW >= 1 && viewportH >= 1;
    const double vx = haveViewport ? viewportX : 0, vy = haveViewport ? viewportY : 0;
    const double vw = haveViewport ? viewportW : W, vh = haveViewport ? viewportH : H;
    const int32_t copyX = static_cast<int32_t>(static_cast<double>(x0) / W * vw + vx + 0.5);
    const int32_t copyY = static_cast<int32_t>((1.0 - static_cast<double>(bottom) / H) * vh + vy + 0.5);
    const int32_t copyW = std::max(static_cast<int32_t>(static_cast<double>(right - x0) / W * vw + 0.5), 1);
    const int32_t copyH = std::max(static_cast<int32_t>(static_cast<double>(bottom - y0) / H * vh + 0.5), 1);

    glActiveTexture(GL_TEXTURE0);
    if (!blurScratch)
        glGenTextures(1, &blurScratch);
    glBindTexture(GL_TEXTURE_2D, blurScratch);
    setLinearClamp();
    // The shader needs the pixels as they were before this draw. A texture cannot be sampled
    // reliably while it is also the target being drawn to, so the region is copied first.
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, copyX, copyY, copyW, copyH, 0);

    float m[16];
    placementMatrix(m, x0, y0, right - x0, bottom - y0);
    const auto& p = blurProg;
    glUseProgram(p.id);
    glUniformMatrix4fv(p.uMVP, 1, GL_FALSE, m);
    glUniform1f(p.uAlpha, 1.0f);
    glUniform2f(p.uTexel, 1.0f / copyW, 1.0f / copyH);
    glUniform1f(p.uRadius, static_cast<float>(K));
    glUniform1f(p.uMode, mode == "pixelate" ? 1.0f : 0.0f);
    // Number of blocks across: a region 320 wide with block size 16 gives 20. The same number is
    // used down the height, so blocks take the shape of the region.
    glUniform1f(p.uBlocks, std::max(static_cast<float>(right - x0) / static_cast<float>(K), 2.0f));
    glUniform1f(p.uRound, round ? 1.0f : 0.0f);
    glUniform1i(p.uTexture, 0);
    enableOverBlend();
    drawQuad();
    glUseProgram(0);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void GlRenderer::blurRegionCpu(int32_t x, int32_t y, int32_t w, int32_t h, float strength, bool round,
                               const std::string& mode)
{
    if (w <= 0 || h <= 0 || strength < 0.5f)
        return;
    const int32_t W = canvasW, H = canvasH;
    const int32_t x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int32_t right = std::min(x + w, W), bottom = std::min(y + h, H);
    const int32_t rw = right - x0, rh = bottom - y0;
    if (rw <= 0 || rh <= 0)
        return;
    // The CPU version reads the region back, shrinks it to a tiny picture and draws that stretched
    // over the same place; the stretching does the blurring.
    std::vector<uint8_t> region(static_cast<size_t>(rw) * rh * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x0, H - bottom, rw, rh, GL_RGBA, GL_UNSIGNED_BYTE, region.data());

    const int32_t K = blurBlockSize(strength);
    // One small pixel stands for a K x K block: 320x160 with K 16 becomes 20x10. Two pixels a side
    // is the least, so there is something to blend between.
    const int32_t cw = std::max(rw / K, 2), ch = std::max(rh / K, 2);
    std::vector<uint8_t> small(static_cast<size_t>(cw) * ch * 4);
    for (int32_t i = 0; i < ch; ++i) {
        for (int32_t j = 0; j < cw; ++j) {
            // Takes the first pixel of each cell instead of averaging it. The indices stay below
            // rh and rw because i < ch and j < cw.
            const int32_t sr = i * rh / ch, sc = j * rw / cw;
            const uint8_t* s = &region[(static_cast<size_t>(sr) * rw + sc) * 4];
            uint8_t* d = &small[(static_cast<size_t>(i) * cw + j) * 4];
            std::memcpy(d, s, 4);
            if (round) {
                // Distances are scaled so the inscribed ellipse has radius 1. Small pixels outside
                // it get alpha 0, and blending then leaves the canvas there untouched.
                const double di = (i - ch / 2.0) / (ch / 2.0), dj = (j - cw / 2.0) / (cw / 2.0);
                if (di * di + dj * dj > 1.0)
                    d[3] = 0;
            }
        }
    }
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, tex);
    // The filter makes the effect: nearest shows the small pixels as hard blocks, linear fades
    // between them.
    setLinearClamp(mode == "pixelate" ? GL_NEAREST : GL_LINEAR);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, cw, ch, 0, GL_RGBA, GL_UNSIGNED_BYTE, small.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    // glReadPixels() delivered the bottom row first, so v is swapped to put the region back the
    // right way up.
    static const float kBottomFirst[8] = {0, 1, 1, 1, 1, 0, 0, 0};
    writeQuadTexCoords(kBottomFirst);
    drawTexture(tex, x0, y0, rw, rh, 1.0f);
    restoreUnitQuad();
    glDeleteTextures(1, &tex);
}

void GlRenderer::drawBorder(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t argb, float lineWidth,
                            bool round, float angleDeg)
{
    if (!borderProg.id) {
        drawShape(x, y, w, h, argb, lineWidth, round ? "round" : "rect");
        return;
    }
    if (w <= 0 || h <= 0 || lineWidth < 0.5f)
        return;
    // The line width scales with the canvas: 5 on a canvas 1080 high is 1080 * 5 / 200 = 27
    // pixels, and never less than 1.
    const float E = std::max(1.0f, canvasH * lineWidth / 200.0f);
    float c[4];
    colourOf(argb, c);
    float m[16];
    rotatedMatrix(m, x, y, w, h, angleDeg);
    const auto& p = borderProg;
    glUseProgram(p.id);
    glUniformMatrix4fv(p.uMVP, 1, GL_FALSE, m);
    glUniform4f(p.uColor, c[0], c[1], c[2], c[3]);
    // Each side gets its own fraction, so the line is equally thick both ways: 27 pixels are 0.05
    // of a width of 540 and 0.1 of a height of 270.
    glUniform2f(p.uLW, E / w, E / h);
    glUniform1f(p.uRound, round ? 1.0f : 0.0f);
    enableOverBlend();
    drawQuad();
    glUseProgram(0);
}

// Paints the outline into a transparent picture on the CPU, uploads it as a temporary texture and
// draws it once. Here `d` is the line thickness in pixels. A shape name other than "round" or
// "arrow" gives a rectangle.
void GlRenderer::drawShape(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t argb, float d,
                           const std::string& shape)
{
    if (w <= 0 || h <= 0 || d < 0.5f)
        return;
    std::vector<uint8_t> pic(static_cast<size_t>(w) * h * 4, 0);
    // Reorders 0xAARRGGBB into the R, G, B, A bytes of the upload; the casts keep the low eight
    // bits of each shift.
    const uint8_t px[4] = {static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8),
                           static_cast<uint8_t>(argb), static_cast<uint8_t>(argb >> 24)};
    // The bounds check lets the arrow's thick lines run over the edge of the picture without
    // writing outside the buffer.
    auto set = [&](int32_t i, int32_t j) {
        if (i >= 0 && i < h && j >= 0 && j < w)
            std::memcpy(&pic[(static_cast<size_t>(i) * w + j) * 4], px, 4);
    };
    if (shape == "round") {
        const double a = w / 2.0, b = h / 2.0;
        for (int32_t i = 0; i < h; ++i)
            for (int32_t j = 0; j < w; ++j) {
                const double ox = (j - a) / a, oy = (i - b) / b;
                if (ox * ox + oy * oy > 1.0)
                    continue;
                // A pixel belongs to the ring when it is inside the outer ellipse and not inside
                // one smaller by `d` on each half-axis. When the line is as thick as a half-axis
                // there is no inner ellipse; this would stay 0, and the test below leaves such
                // pixels unset.
                double inner = 0.0;
                if (a > d && b > d) {
                    const double ix = (j - a) / (a - d), iy = (i - b) / (b - d);
                    inner = ix * ix + iy * iy;
                }
                if (inner >= 1.0)
                    set(i, j);
            }
    } else if (shape == "arrow") {
        auto line = [&](double x1, double y1, double x2, double y2) {
            const double n = std::hypot(x2 - x1, y2 - y1);
            // Also keeps the step 0.5 / n below from dividing by zero when both ends coincide.
            if (n < 1.0)
                return;
            // The line is a trail of squares 2 * half + 1 pixels wide: thickness 5 gives half 2
            // and 5 pixels, thickness 6 gives half 3 and 7 pixels.
            const int32_t half = static_cast<int32_t>(d + 0.5) / 2;
            // The centre moves half a pixel at a time, so the squares overlap and leave no gaps.
            for (double p = 0.0; p <= 1.0; p += 0.5 / n) {
                const int32_t cx = static_cast<int32_t>(x1 + p * (x2 - x1));
                const int32_t cy = static_cast<int32_t>(y1 + p * (y2 - y1));
                for (int32_t dy = -half; dy <= half; ++dy)
                    for (int32_t dx = -half; dx <= half; ++dx)
                        set(cy + dy, cx + dx);
            }
        };
        // The head scales with the shorter side. For 200x100 the shaft runs from x 30 to 170 at y
        // 50, L is 30, and the two strokes end at (140, 32) and (140, 68).
        const double L = 0.3 * std::min(w, h);
        const double tipX = 0.85 * w, midY = h / 2.0;
        line(0.15 * w, midY, tipX, midY);
        line(tipX, midY, tipX - L, midY - 0.6 * L);
        line(tipX, midY, tipX - L, midY + 0.6 * L);
    } else {
        // Sets the pixels closer than k to an edge. Once 2 * k reaches a side's length, nothing is
        // left free and the rectangle is solid.
        const int32_t k = static_cast<int32_t>(d + 0.5);
        for (int32_t i = 0; i < h; ++i)
            for (int32_t j = 0; j < w; ++j)
                if (!(i >= k && i < h - k && j >= k && j < w - k))
                    set(i, j);
    }
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, tex);
    setLinearClamp();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pic.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    drawTexture(tex, x, y, w, h, 1.0f);
    // The draw was issued before this, and GL carries out commands in order, so deleting the
    // texture here does not disturb it.
    glDeleteTextures(1, &tex);
}

// ---- read-back ---------------------------------------------------------------------------

void GlRenderer::initReadback(int32_t width, int32_t height)
{
    // A repeated call, for instance with a new size, replaces the old pair; a picture still
    // waiting in it is dropped.
    if (readbackReady) {
        glDeleteBuffers(2, packBuffers);
        packBuffers[0] = packBuffers[1] = 0;
        readbackReady = false;
    }
    readbackW = width;
    readbackH = height;
    glGenBuffers(2, packBuffers);
    for (uint32_t b : packBuffers) {
        glBindBuffer(GL_PIXEL_PACK_BUFFER, b);
        glBufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(width) * height * 4, nullptr,
                     GL_STREAM_READ);
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    currentPack = 0;
    readbackReady = true;
}

void GlRenderer::startReadback()
{
    if (!readbackReady)
        return;
    glBindBuffer(GL_PIXEL_PACK_BUFFER, packBuffers[currentPack]);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // With a pack buffer bound the last argument is an offset into it, so null means its start.
    // The call can return before the pixels have arrived. It reads the framebuffer bound at this
    // moment.
    glReadPixels(0, 0, readbackW, readbackH, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
}

bool GlRenderer::finishReadback(uint8_t* destination, int32_t width, int32_t height)
{
    if (!readbackReady)
        return false;
    glFinish();
    // Maps the buffer that the latest startReadback() did not fill, so pictures come out one round
    // late. Round one fills buffer 0 and maps buffer 1; round two fills buffer 1 and maps buffer
    // 0, which holds the first picture. The first round after initReadback() therefore precedes
    // any filled buffer.
    const int32_t other = 1 - currentPack;
    glBindBuffer(GL_PIXEL_PACK_BUFFER, packBuffers[other]);
    const void* mapped = glMapBuffer(GL_PIXEL_PACK_BUFFER, GL_READ_ONLY);
    if (mapped) {
        // Never copy more than the buffer holds, whatever size the caller names.
        const int64_t want = static_cast<int64_t>(width) * height * 4;
        const int64_t have = static_cast<int64_t>(readbackW) * readbackH * 4;
        if (destination && want > 0)
            std::memcpy(destination, mapped, static_cast<size_t>(std::min(want, have)));
        glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    // The buffers change roles even when mapping failed, so the next startReadback() writes into
    // the one just looked at.
    currentPack = other;
    // Tells whether the buffer could be mapped; a null destination or an empty size copies nothing
    // and still returns true.
    return mapped != nullptr;
}

// Reads one piece, given in top-first canvas coordinates as in `drawn`. The rows arrive bottom
// first and tightly packed, so the destination needs r.w * r.h * 4 bytes.
void GlRenderer::readRect(uint8_t* destination, const CanvasRect& r)
{
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(r.x, canvasH - r.y - r.h, r.w, r.h, GL_RGBA, GL_UNSIGNED_BYTE, destination);
}

// Reads straight into memory and so waits until the drawing is finished, unlike startReadback().
// Rows come bottom first, and the destination must hold width * height * 4 bytes.
void GlRenderer::readPixels(uint8_t* destination, int32_t width, int32_t height)
{
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, destination);
}

} // namespace tarnwick
