// Turned and corner-pinned windows through the canvas-sized window layer, and
// reflections of windows onto another window or the frame layer. Compose thread only.
#include "live/engine/live_engine_win.h"

#include <algorithm>
#include <cmath>

#include "core/gl/gl_functions.h"
#include "core/gl/gl_renderer.h"
#include "live/engine/live_gl_procs.h"
#include "core/gl/gl_objects.h"
#include "live/engine/window_layout.h"

namespace tarnwicklive {

namespace {

// aPos is in canvas pixels counted from the top left, and the 1.0 minus turns y round for GL. On a
// canvas 1920 wide, x 960 lands at 0.0. aUvq carries u*q, v*q and q, which interpolate linearly
// because gl_Position.w stays 1.
const char* const kLayerPinVertex = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec3 aUvq;
uniform vec2 uCanvas;
out vec3 vUvq;
void main() {
    gl_Position = vec4(aPos.x / uCanvas.x * 2.0 - 1.0, 1.0 - aPos.y / uCanvas.y * 2.0, 0.0, 1.0);
    vUvq = aUvq;
}
)";

// Dividing by the interpolated q at each pixel gives the perspective of a pinned quad. Plain u and
// v would bend along the diagonal where the two triangles of the fan meet. The colour goes out
// premultiplied as it came in, which the blend in drawPremultipliedQuad relies on.
const char* const kLayerPinFragment = R"(#version 330 core
in vec3 vUvq;
uniform sampler2D uTex;
out vec4 fragColor;
void main() {
    fragColor = texture(uTex, vUvq.xy / vUvq.z);
}
)";

// As the pin shader, with one more value: t is 1 along the window's top edge and 0 along its
// bottom edge, also multiplied by q, so the fade follows the perspective as the picture does.
const char* const kLayerReflVertex = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec4 aUtq;
uniform vec2 uCanvas;
out vec4 vUtq;
void main() {
    gl_Position = vec4(aPos.x / uCanvas.x * 2.0 - 1.0, 1.0 - aPos.y / uCanvas.y * 2.0, 0.0, 1.0);
    vUtq = aUtq;
}
)";

// The blur averages 5 by 5 fetches, reaching 0.008 of the texture at uBlur 1. The fade is full at
// t 0 and gone from t = uFade on: with uFade 0.5, t 0.25 gives 0.5 to the power 1.6, about 0.33.
// The mask is looked up by screen position within the viewport uVp, so the reflection shows only
// where the target has alpha. The output is straight alpha, unlike that of the pin shader.
const char* const kLayerReflFragment = R"(#version 330 core
in vec4 vUtq;
uniform sampler2D uTex;
uniform sampler2D uMask;
uniform vec4 uVp;
uniform float uStrength;
uniform float uFade;
uniform float uBlur;
out vec4 fragColor;
void main() {
    vec2 uv = vUtq.xy / vUtq.w;
    float t = vUtq.z / vUtq.w;
    vec4 c;
    if (uBlur > 0.001) {
        c = vec4(0.0);
        for (int i = -2; i <= 2; ++i)
            for (int j = -2; j <= 2; ++j)
                c += texture(uTex, uv + vec2(float(i), float(j)) * uBlur * 0.004);
        c /= 25.0;
    } else {
        c = texture(uTex, uv);
    }
    // The window layer holds premultiplied colour.
    c.rgb = c.a > 0.0 ? c.rgb / c.a : vec3(0.0);
    float fade = pow(clamp(1.0 - t / uFade, 0.0, 1.0), 1.6);
    float m = texture(uMask, (gl_FragCoord.xy - uVp.xy) / uVp.zw).a;
    fragColor = vec4(c.rgb, c.a * uStrength * fade * m);
}
)";

// The same reflection without the blur loop: a software rasteriser runs both sides of a
// branch, so the sharp reflection would pay for 25 fetches a pixel.
const char* const kLayerReflSharpFragment = R"(#version 330 core
in vec4 vUtq;
uniform sampler2D uTex;
uniform sampler2D uMask;
uniform vec4 uVp;
uniform float uStrength;
uniform float uFade;
out vec4 fragColor;
void main() {
    vec2 uv = vUtq.xy / vUtq.w;
    float t = vUtq.z / vUtq.w;
    vec4 c = texture(uTex, uv);
    c.rgb = c.a > 0.0 ? c.rgb / c.a : vec3(0.0);
    float fade = pow(clamp(1.0 - t / uFade, 0.0, 1.0), 1.6);
    float m = texture(uMask, (gl_FragCoord.xy - uVp.xy) / uVp.zw).a;
    fragColor = vec4(c.rgb, c.a * uStrength * fade * m);
}
)";

// NaN becomes the low end. std::clamp would hand a NaN on, and it would reach the shader uniforms.
double layerClamp(double v, double lo, double hi)
{
    return std::isnan(v) ? lo : std::clamp(v, lo, hi);
}

// The GL state an offscreen pass changes and its caller has to put back: framebuffer binding,
// viewport and scissor.
struct LayerSavedTarget {
    int32_t framebuffer = 0;
    int32_t viewport[4] = {0, 0, 0, 0};
    bool scissorOn = false;
    int32_t scissor[4] = {0, 0, 0, 0};
};

// Returns false with s untouched when the state queries were not loaded. Callers then give up the
// offscreen work, since they could not find their way back to the target that was bound.
bool layerSave(LayerSavedTarget& s)
{
    const LiveGlStateQueries& q = glStateQueries();
    if (!q.getIntegerv || !q.isEnabled)
        return false;
    q.getIntegerv(GL_FRAMEBUFFER_BINDING, &s.framebuffer);
    q.getIntegerv(GL_VIEWPORT, s.viewport);
    s.scissorOn = q.isEnabled(GL_SCISSOR_TEST) != 0;
    q.getIntegerv(GL_SCISSOR_BOX, s.scissor);
    return true;
}

// Puts back the scissor only. The framebuffer and the viewport are restored by the callers, the
// viewport through renderer_.
void layerRestoreScissor(const LayerSavedTarget& s)
{
    if (s.scissorOn) {
        glScissor(s.scissor[0], s.scissor[1], s.scissor[2], s.scissor[3]);
        glEnable(GL_SCISSOR_TEST);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
}

// Clears a canvas rectangle of the bound target of height `height` to transparent.
void layerClearRect(const std::array<int32_t, 4>& r, int32_t width, int32_t height)
{
    if (r[2] <= 0 || r[3] <= 0)
        return;
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    // A rectangle covering the whole target is cleared without a scissor.
    if (r[0] <= 0 && r[1] <= 0 && r[2] >= width && r[3] >= height) {
        glDisable(GL_SCISSOR_TEST);
        glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    glEnable(GL_SCISSOR_TEST);
    // The rectangle counts y from the top, glScissor from the bottom. With height 1080, y 100 and
    // 200 rows, the scissor starts at 1080 - 100 - 200 = 780.
    glScissor(r[0], height - r[1] - r[3], r[2], r[3]);
    glClear(GL_COLOR_BUFFER_BIT);
    // The scissor test is left off here, whatever it was before, so a pass starts unclipped and
    // its caller restores the earlier state afterwards.
    glDisable(GL_SCISSOR_TEST);
}

} // namespace

// Builds a program with its vertex array and buffer at first use. A failed build is remembered in
// p.failed, so it is not tried again on every frame. texFloats is the size of the second
// attribute: 3 for the pin (u, v, q), 4 for the reflections (u, v, t, q).
bool LiveEngineWin::ensureProgram(PinProgram& p, const char* vertex, const char* fragment, int32_t texFloats)
{
    if (p.id)
        return true;
    if (p.failed)
        return false;
    const GLuint program = tarnwick::buildGlProgram(vertex, fragment);
    if (!program) {
        p.failed = true;
        return false;
    }
    p.id = program;
    p.uCanvas = glGetUniformLocation(program, "uCanvas");
    p.uTex = glGetUniformLocation(program, "uTex");
    // A program without one of these uniforms gets location -1, which the glUniform calls ignore.
    // That lets the pin and both reflection programs share one struct and one setup.
    p.uMask = glGetUniformLocation(program, "uMask");
    p.uVp = glGetUniformLocation(program, "uVp");
    p.uStrength = glGetUniformLocation(program, "uStrength");
    p.uFade = glGetUniformLocation(program, "uFade");
    p.uBlur = glGetUniformLocation(program, "uBlur");
    // Two position floats and the texture floats lie side by side: 5 floats or 20 bytes a vertex
    // for the pin, 6 floats or 24 bytes for the reflections. The vertex arrays filled in
    // drawPremultipliedQuad and DrawReflection must keep this layout.
    const GLsizei stride = static_cast<GLsizei>((2 + texFloats) * sizeof(float));
    glGenVertexArrays(1, &p.vao);
    glGenBuffers(1, &p.vbo);
    glBindVertexArray(p.vao);
    glBindBuffer(GL_ARRAY_BUFFER, p.vbo);
    // Room for the four corners of one quad; each draw uploads its own.
    glBufferData(GL_ARRAY_BUFFER, 4 * stride, nullptr, GL_DYNAMIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, texFloats, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(2 * sizeof(float)));
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

bool LiveEngineWin::EnsurePinProgram()
{
    return ensureProgram(pinProgram_, kLayerPinVertex, kLayerPinFragment, 3);
}

bool LiveEngineWin::EnsureReflectionProgram()
{
    return ensureProgram(reflProgram_, kLayerReflVertex, kLayerReflFragment, 4);
}

// Expects reflProgram_ to be built already, as DrawReflection makes sure of. If the sharp program
// cannot be built, the blurring one does the job: its shader has the same 0.001 limit and then
// takes a single fetch.
LiveEngineWin::PinProgram& LiveEngineWin::reflectionProgramFor(float blur)
{
    if (blur > 0.001f || !ensureProgram(reflSharpProgram_, kLayerReflVertex, kLayerReflSharpFragment, 4))
        return reflProgram_;
    return reflSharpProgram_;
}

// Binds t as the target at W by H, clears it where needed and turns on premultiplied drawing.
// After true, the caller must call endOffscreenPass and then put back framebuffer, viewport and
// scissor itself. After false, restoreFramebuffer is bound again and there is no pass to end.
bool LiveEngineWin::beginOffscreenPass(OffscreenTarget& t, int32_t W, int32_t H, const std::array<int32_t, 4>& extent,
                                       int32_t restoreFramebuffer)
{
    // Storage is made anew only when the canvas size changes; the texture and framebuffer names
    // are kept and reused.
    if (!t.framebuffer || t.width != W || t.height != H) {
        if (!t.texture)
            glGenTextures(1, &t.texture);
        glBindTexture(GL_TEXTURE_2D, t.texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, W, H, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Without clamping, filtering and the reflection blur would fetch from the opposite side
        // of the canvas at the edges.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_2D, 0);
        if (!t.framebuffer)
            glGenFramebuffers(1, &t.framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.texture, 0);
        const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(restoreFramebuffer));
        // Size 0 after a failure makes the next call try again, as the callers pass only sizes
        // above 0.
        t.width = complete ? W : 0;
        t.height = complete ? H : 0;
        if (!complete)
            return false;
        t.dirty = {0, 0, W, H}; // a new picture holds anything
    }
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
    renderer_->setViewport(0, 0, W, H);
    // Only what the last pass drew, and where this one draws, can differ from transparent.
    layerClearRect(t.dirty, W, H);
    layerClearRect(extent, W, H);
    // The next pass clears just this area and its own, so extent has to cover everything the pass
    // draws. Pixels outside it would stay in the texture and show in later frames.
    t.dirty = extent;
    // Offscreen pictures keep premultiplied colour, so laying them over the canvas gives
    // what drawing there directly gives, also where they are partly transparent.
    ++premultipliedPasses_;
    renderer_->setPremultipliedCanvas(true);
    return true;
}

// Passes nest: drawing a turned window into a surface opens a second pass on layer_ inside the
// first. The count goes 1, 2, 1, 0, and premultiplied drawing ends only with the outermost pass.
// The framebuffer binding is left as it is.
void LiveEngineWin::endOffscreenPass()
{
    if (--premultipliedPasses_ <= 0) {
        premultipliedPasses_ = 0;
        renderer_->setPremultipliedCanvas(false);
    }
}

void LiveEngineWin::releaseOffscreenTarget(OffscreenTarget& t)
{
    if (t.framebuffer)
        glDeleteFramebuffers(1, &t.framebuffer);
    if (t.texture)
        glDeleteTextures(1, &t.texture);
    // Back to the empty state, so names and size are 0 and the next beginOffscreenPass makes the
    // target anew.
    t = OffscreenTarget{};
}

// Gives the canvas area a window can touch, as left, top, width and height counted from the top
// left and kept inside the canvas. beginOffscreenPass clears by it and DrawSceneWindows copies by
// it. turned asks for the bounds of the pinned corners instead of the upright box.
std::array<int32_t, 4> LiveEngineWin::windowExtent(const LiveWindowSpec& w, int32_t W, int32_t H, bool turned) const
{
    // A fitted box picture larger than the box is the one draw not kept inside the box.
    if (w.bgFit == 1 && !(w.bgScale <= 1.0))
        return {0, 0, W, H};
    const LiveBox b = layoutWindowBox(w.x, w.y, w.w, w.h, sceneMargins, W, H);
    double x0 = b.x, y0 = b.y, x1 = double(b.x) + b.width, y1 = double(b.y) + b.height;
    if (turned) {
        const std::array<LivePinPoint, 4> c = liveWindowCorners(w, b);
        x0 = x1 = c[0].x;
        y0 = y1 = c[0].y;
        for (const LivePinPoint& p : c) {
            x0 = std::min(x0, p.x);
            x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y);
            y1 = std::max(y1, p.y);
        }
    }
    // A value that differs from itself is NaN. The whole canvas is the fallback then, since NaN
    // must not reach the casts to int below.
    if (!(x0 == x0) || !(y0 == y0) || !(x1 == x1) || !(y1 == y1))
        return {0, 0, W, H};
    // One pixel more on every side for the filtering at the edges.
    const int32_t l = static_cast<int32_t>(std::clamp(std::floor(x0) - 1.0, 0.0, double(W)));
    const int32_t t = static_cast<int32_t>(std::clamp(std::floor(y0) - 1.0, 0.0, double(H)));
    const int32_t r = static_cast<int32_t>(std::clamp(std::ceil(x1) + 1.0, 0.0, double(W)));
    const int32_t bo = static_cast<int32_t>(std::clamp(std::ceil(y1) + 1.0, 0.0, double(H)));
    // A box at x 100 and 200 wide gives left 99, right 301 and width 202. A box wholly beyond the
    // right edge has both sides clamped to W, so its width is 0 and clearing it does nothing.
    return {l, t, std::max(0, r - l), std::max(0, bo - t)};
}

// Draws the window upright into layer_, as if onto the canvas, and restores the caller's target.
// There is one layer_ for all windows, so the result has to be used before the next call. After
// false, layer_ does not hold this window.
bool LiveEngineWin::RenderWindowOffscreen(const LiveComposedWindow& window, int32_t width, int32_t height)
{
    LayerSavedTarget saved;
    if (!renderer_ || width <= 0 || height <= 0 || !layerSave(saved))
        return false;
    // The extent is that of the upright box even for a turned window, because the turning happens
    // later, when the layer is laid on the canvas.
    if (!beginOffscreenPass(layer_, width, height, windowExtent(window.spec, width, height, false),
                            saved.framebuffer))
        return false;
    ++layerPasses_;
    DrawWindowPicture(window.spec, window.picture, width, height);
    endOffscreenPass();
    // Ending the pass changes only the premultiplied mode, so the binding, the viewport and the
    // scissor are put back here.
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(saved.framebuffer));
    renderer_->setViewport(saved.viewport[0], saved.viewport[1], saved.viewport[2], saved.viewport[3]);
    layerRestoreScissor(saved);
    return true;
}

// Lays part of a premultiplied texture on four canvas points. Points and uv pairs go round the
// quad in the same order, top left, top right, bottom right, bottom left, as the triangle fan
// needs.
void LiveEngineWin::drawPremultipliedQuad(uint32_t texture, const std::array<LivePinPoint, 4>& p, const float uv[8],
                                          int32_t W, int32_t H)
{
    if (!EnsurePinProgram())
        return;
    const std::array<float, 4> q = cornerPinWeights(p);
    float v[20];
    for (int i = 0; i < 4; ++i) {
        v[i * 5 + 0] = static_cast<float>(p[i].x);
        v[i * 5 + 1] = static_cast<float>(p[i].y);
        // u and v are multiplied by the corner's weight here and divided by the interpolated
        // weight in the fragment shader. The weight itself travels as the fifth float.
        v[i * 5 + 2] = uv[i * 2] * q[i];
        v[i * 5 + 3] = uv[i * 2 + 1] * q[i];
        v[i * 5 + 4] = q[i];
    }
    glUseProgram(pinProgram_.id);
    glUniform2f(pinProgram_.uCanvas, static_cast<float>(W), static_cast<float>(H));
    glUniform1i(pinProgram_.uTex, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindVertexArray(pinProgram_.vao);
    glBindBuffer(GL_ARRAY_BUFFER, pinProgram_.vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof v, v, GL_DYNAMIC_DRAW);
    glEnable(GL_BLEND);
    // The colour already contains its alpha, so the source factor is GL_ONE. GL_SRC_ALPHA would
    // apply the alpha twice and darken soft edges.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glUseProgram(0);
}

void LiveEngineWin::DrawCornerPin(uint32_t texture, const std::array<LivePinPoint, 4>& p, const float uv[8], int32_t W,
                                  int32_t H)
{
    drawPremultipliedQuad(texture, p, uv, W, H);
}

// Draws a window either straight into the bound target or, when turned or pinned, first upright
// into layer_ and from there onto its corners. In layout-only mode the straight way is taken for
// every window, as only a plain box is shown.
void LiveEngineWin::DrawWindow(const LiveComposedWindow& window, int32_t W, int32_t H)
{
    const LiveWindowSpec& w = window.spec;
    const bool layoutOnlyNow = layoutOnly.load();
    if (w.studioSlot && !layoutOnlyNow)
        return;
    // Without the pin program a turned or pinned window is drawn without the effect.
    if (!liveWindowTurned(w) || layoutOnlyNow || W <= 0 || H <= 0 || !EnsurePinProgram() ||
        !RenderWindowOffscreen(window, W, H)) {
        DrawWindowPicture(w, window.picture, W, H);
        return;
    }
    // The same layout call with the same arguments as in DrawWindowPicture. The texture rectangle
    // below is right only as long as the two agree.
    const LiveBox b = layoutWindowBox(w.x, w.y, w.w, w.h, sceneMargins, W, H);
    if (b.width <= 0 || b.height <= 0)
        return;
    const float u = static_cast<float>(b.x) / W, du = static_cast<float>(b.width) / W;
    // The layer's texture has its bottom row at v 0, so v falls as canvas y grows. With H 1080, a
    // box at y 270 and 540 high gives v 0.75 and dv -0.5.
    const float v = 1.0f - static_cast<float>(b.y) / H, dv = -static_cast<float>(b.height) / H;
    const float uv[8] = {u, v, u + du, v, u + du, v + dv, u, v + dv};
    DrawCornerPin(layer_.texture, liveWindowCorners(w, b), uv, W, H);
}

// True when the window covers exactly its upright box with full alpha: an opaque picture, the
// blurred fill for the rest, no key and no turning. Reflections on such a window can be cut by a
// scissor, and DrawSceneWindows prepares no surface for it. A NaN alpha counts as full, as it does
// when drawing.
bool LiveEngineWin::WindowFillsBox(const LiveComposedWindow& window) const
{
    const LiveWindowSpec& w = window.spec;
    const LiveWindowPicture& pic = window.picture;
    // Only kinds that draw from pic.texture itself count, since pic.opaque speaks for that texture
    // and not for a shared one.
    const bool ownPicture = w.kind == kLiveSourceClips || w.kind == kLiveSourcePicture ||
                            (w.kind == kLiveSourcePage && pic.ownsPage);
    // No box background: a fitted one may reach past the box.
    return ownPicture && pic.opaque && pic.texture && pic.width > 0 && pic.height > 0 && !pic.bgTexture &&
           w.fitBlur && w.srcFit == 1 && !w.chroma.enabled && !w.studioSlot && !liveWindowTurned(w) &&
           (std::isnan(w.alpha) || w.alpha >= 1.0);
}

// Draws the reflections that land on one target: a window id, or -1 for the frame layer. It is
// called right after the target was drawn, so they lie on it and under whatever comes later.
void LiveEngineWin::DrawReflectionsOf(int32_t target, int32_t W, int32_t H)
{
    if (!sceneApplied || layoutOnly.load())
        return;
    // Without a drawn frame layer there is nothing for a reflection to lie on.
    if (target == -1 && !(frameTexture && frameWidth > 0 && frameVisible()))
        return;
    for (const LiveComposedWindow& window : sceneWindows) {
        const LiveWindowSpec& w = window.spec;
        if (w.reflGiven && !w.reflHidden && !w.studioSlot && w.reflTarget == target)
            DrawReflection(window, W, H);
    }
}

// Works in three steps: find or draw the mask of the target, draw the reflecting window into
// layer_, then draw the mirrored quad from layer_ through the mask. An early return leaves the
// canvas without this reflection.
void LiveEngineWin::DrawReflection(const LiveComposedWindow& window, int32_t W, int32_t H)
{
    const LiveWindowSpec& r = window.spec;
    if (!EnsureReflectionProgram() || !renderer_ || W <= 0 || H <= 0)
        return;
    LayerSavedTarget saved;
    if (!layerSave(saved))
        return;
    const LiveBox b = layoutWindowBox(r.x, r.y, r.w, r.h, sceneMargins, W, H);
    if (b.width <= 0 || b.height <= 0)
        return;
    const LiveComposedWindow* target = nullptr;
    if (r.reflTarget >= 0) {
        // Of windows sharing an id the first one counts. DrawSceneWindows prepares its surfaces by
        // the same rule, so the lookup by pointer below finds them.
        for (const LiveComposedWindow& other : sceneWindows)
            if (other.spec.id == r.reflTarget) {
                target = &other;
                break;
            }
        // A target that is not in the scene, or the window itself, gets no reflection.
        if (!target || target == &window)
            return;
    }

    // The mask: the target as drawn this frame, from the surface made before the canvas
    // when there is one.
    uint32_t mask = 0;
    // A target that fills its box masks by a scissor to the box (where the canvas is not
    // squeezed nor already scissored: the drawn mask would follow those).
    const bool boxMask = target && windowWhite_ && WindowFillsBox(*target) && !saved.scissorOn &&
                         saved.viewport[0] == 0 && saved.viewport[1] == 0 && saved.viewport[2] == W &&
                         saved.viewport[3] == H;
    if (boxMask) {
        // A single white pixel has alpha 1 everywhere, so the shader masks nothing and the scissor
        // set before the draw does the cutting.
        mask = windowWhite_;
    } else if (auto it = target ? preparedSurfaces_.find(target) : preparedSurfaces_.end();
               it != preparedSurfaces_.end()) {
        mask = targetSurfaces_[it->second].texture;
    } else {
        const std::array<int32_t, 4> extent =
            target ? windowExtent(target->spec, W, H, liveWindowTurned(target->spec)) : std::array<int32_t, 4>{0, 0, W, H};
        // The mask goes into surface_ and not layer_, because a turned target is itself drawn by
        // way of layer_.
        if (!beginOffscreenPass(surface_, W, H, extent, saved.framebuffer))
            return;
        if (target)
            DrawWindow(*target, W, H);
        else
            DrawFrameLayer(W, H);
        endOffscreenPass();
        glDisable(GL_SCISSOR_TEST);
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(saved.framebuffer));
        renderer_->setViewport(saved.viewport[0], saved.viewport[1], saved.viewport[2], saved.viewport[3]);
        mask = surface_.texture;
    }

    // This must come after the mask: drawing a turned target would overwrite layer_ with the
    // target's picture.
    const bool drawn = RenderWindowOffscreen(window, W, H);
    // If the mask was drawn just now, the scissor was already off when this inner pass saved it,
    // so the state from the start is put back here.
    layerRestoreScissor(saved);
    if (!drawn)
        return;

    // Drawing order: mirrored TL, TR, BR, BL.
    const std::array<LivePinPoint, 4> quad = liveReflectionQuad(r, b, W, H);
    // A missing zoom counts as 1, and the floor of 0.05 keeps the divisions below finite.
    const double z = std::isnan(r.reflZoom) ? 1.0 : std::max(r.reflZoom, 0.05);
    // The part of the box that is shown, as texture coordinates of the canvas-sized layer. Zoom 2
    // without pan takes the range from 0.25 to 0.75 of the box, its middle half.
    const double ua = double(b.x) / W + (0.5 - r.reflPanX - 0.5 / z) * b.width / W;
    const double ub = double(b.x) / W + (0.5 - r.reflPanX + 0.5 / z) * b.width / W;
    const double va = (1.0 - double(b.y) / H) - (0.5 - r.reflPanY - 0.5 / z) * b.height / H;
    const double vb = (1.0 - double(b.y) / H) - (0.5 - r.reflPanY + 0.5 / z) * b.height / H;
    // The third value is the fade distance t: 1 at the window's top, 0 at its bottom. The
    // reflection is therefore strongest along the edge that belongs to the window's bottom.
    const double tex[4][3] = {{ua, va, 1.0}, {ub, va, 1.0}, {ub, vb, 0.0}, {ua, vb, 0.0}};
    const std::array<float, 4> q = cornerPinWeights(quad);
    float v[24];
    for (int i = 0; i < 4; ++i) {
        v[i * 6 + 0] = static_cast<float>(quad[i].x);
        v[i * 6 + 1] = static_cast<float>(quad[i].y);
        v[i * 6 + 2] = static_cast<float>(tex[i][0]) * q[i];
        v[i * 6 + 3] = static_cast<float>(tex[i][1]) * q[i];
        v[i * 6 + 4] = static_cast<float>(tex[i][2]) * q[i];
        v[i * 6 + 5] = q[i];
    }
    int32_t viewport[4] = {0, 0, W, H};
    // gl_FragCoord counts framebuffer pixels, so the shader needs the real viewport to find its
    // place in the mask when the canvas is drawn squeezed or shifted.
    glStateQueries().getIntegerv(GL_VIEWPORT, viewport);
    const float blur = static_cast<float>(layerClamp(r.reflBlur, 0.0, 1.0));
    PinProgram& program = reflectionProgramFor(blur);
    glUseProgram(program.id);
    glUniform2f(program.uCanvas, static_cast<float>(W), static_cast<float>(H));
    glUniform4f(program.uVp, float(viewport[0]), float(viewport[1]), float(viewport[2]), float(viewport[3]));
    glUniform1f(program.uStrength, static_cast<float>(layerClamp(r.reflStrength, 0.0, 1.0)));
    // The shader divides by uFade; the lower limit of 0.02 keeps that from being a division by 0,
    // also for NaN.
    glUniform1f(program.uFade, static_cast<float>(layerClamp(r.reflFade, 0.02, 1.0)));
    glUniform1f(program.uBlur, blur);
    glUniform1i(program.uMask, 1);
    glUniform1i(program.uTex, 0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, mask);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, layer_.texture);
    glBindVertexArray(program.vao);
    glBindBuffer(GL_ARRAY_BUFFER, program.vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof v, v, GL_DYNAMIC_DRAW);
    if (boxMask) {
        const LiveBox tb = layoutWindowBox(target->spec.x, target->spec.y, target->spec.w, target->spec.h,
                                           sceneMargins, W, H);
        // Only the target's box may be touched, which stands in for the mask of a window that
        // fills it.
        ClipToBox(tb.x, tb.y, tb.width, tb.height);
    }
    glEnable(GL_BLEND);
    // The reflection shader has divided the alpha out of the colour, so the blend multiplies it
    // in, unlike in drawPremultipliedQuad.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    glDisable(GL_BLEND);
    if (boxMask)
        layerRestoreScissor(saved);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glUseProgram(0);
    // The mask is taken off unit 1, and unit 0 is active again when the method ends.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
}

// Draws the whole scene onto the bound canvas: first the surfaces for reflected-on windows, then
// the windows below the frame, the frame layer, and the windows above it. Each one is followed at
// once by the reflections that land on it.
void LiveEngineWin::DrawSceneWindows(int32_t W, int32_t H)
{
    // Pictures taken while the CPU composed reach the textures only when drawn here.
    SyncCpuPicturesToGl();
    if (!sceneApplied) {
        DrawOwnCameraAlone(W, H);
        return;
    }
    // Offscreen passes first: each window that a shown reflection lands on is drawn once,
    // into a surface of its own; the canvas then takes it from there and the reflections
    // their mask, instead of drawing the window twice and switching targets in between.
    preparedSurfaces_.clear();
    LayerSavedTarget saved;
    if (!layoutOnly.load() && W > 0 && H > 0 && renderer_ && EnsurePinProgram() && EnsureReflectionProgram() &&
        layerSave(saved)) {
        // Index of the next free surface. It moves on only after a pass succeeded, so a slot whose
        // pass failed is tried again by the next window.
        size_t next = 0;
        for (const LiveComposedWindow& t : sceneWindows) {
            if (t.spec.studioSlot)
                continue;
            bool first = true, reflected = false;
            for (const LiveComposedWindow& other : sceneWindows) {
                if (&other == &t)
                    break;
                // Only the first window with an id can be a reflection target, so later ones with
                // the same id get no surface.
                first = first && other.spec.id != t.spec.id;
            }
            for (const LiveComposedWindow& r : sceneWindows)
                reflected = reflected || (&r != &t && r.spec.reflGiven && !r.spec.reflHidden && !r.spec.studioSlot &&
                                          r.spec.reflTarget == t.spec.id);
            // A window that fills its box needs no surface, since its reflections are cut by a
            // scissor.
            if (!first || !reflected || WindowFillsBox(t))
                continue;
            // The list grows as needed, and each frame fills it from slot 0 again, so the textures
            // are reused.
            if (targetSurfaces_.size() <= next)
                targetSurfaces_.emplace_back();
            if (!beginOffscreenPass(targetSurfaces_[next], W, H, windowExtent(t.spec, W, H, liveWindowTurned(t.spec)),
                                    saved.framebuffer))
                continue;
            // A turned window goes through layer_ while this surface's pass is still open.
            // RenderWindowOffscreen binds the surface again before the corners are drawn into it.
            DrawWindow(t, W, H);
            endOffscreenPass();
            // The key is the address of the entry in sceneWindows, so that list must not change
            // before the map is cleared. A window without an entry is simply drawn directly by
            // drawOne.
            preparedSurfaces_[&t] = next++;
        }
        // Back to the canvas after the last pass; beginOffscreenPass and endOffscreenPass do not
        // do this.
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(saved.framebuffer));
        renderer_->setViewport(saved.viewport[0], saved.viewport[1], saved.viewport[2], saved.viewport[3]);
        layerRestoreScissor(saved);
    }
    auto drawOne = [&](const LiveComposedWindow& w) {
        if (auto it = preparedSurfaces_.find(&w); it != preparedSurfaces_.end()) {
            // The same extent as the surface was cleared and drawn with, so the copy takes the
            // whole window and no stale pixels.
            const std::array<int32_t, 4> e = windowExtent(w.spec, W, H, liveWindowTurned(w.spec));
            const double x0 = e[0], y0 = e[1], x1 = double(e[0]) + e[2], y1 = double(e[1]) + e[3];
            // Corners and texture coordinates come from the same numbers, so each pixel lands
            // where it was drawn. With H 1080, a top edge at 270 gives v0 = 0.75.
            const float u0 = float(x0 / W), u1 = float(x1 / W), v0 = float(1.0 - y0 / H), v1 = float(1.0 - y1 / H);
            const float uv[8] = {u0, v0, u1, v0, u1, v1, u0, v1};
            drawPremultipliedQuad(targetSurfaces_[it->second].texture, {{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}},
                                  uv, W, H);
        } else {
            DrawWindow(w, W, H);
        }
        DrawReflectionsOf(w.spec.id, W, H);
    };
    for (const LiveComposedWindow& w : sceneWindows)
        if (!w.spec.aboveFrame)
            drawOne(w);
    if (frameTexture && frameWidth > 0 && frameVisible()) {
        DrawFrameLayer(W, H);
        DrawReflectionsOf(-1, W, H);
    }
    for (const LiveComposedWindow& w : sceneWindows)
        if (w.spec.aboveFrame)
            drawOne(w);
    // The keys are addresses of scene entries and mean nothing once the scene changes.
    preparedSurfaces_.clear();
}

} // namespace tarnwicklive
