// Drawing one scene window into the program canvas: picture choice by source kind,
// background, blurred fill and the placed picture. Compose thread only.
#include "live/engine/live_engine_win.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

#include "core/gl/gl_functions.h"
#include "core/gl/gl_renderer.h"
#include "live/engine/live_gl_procs.h"
#include "live/engine/window_layout.h"

namespace tarnwicklive {

namespace {

// A missing alpha means fully visible, so NaN gives 1.0 here and not the low end of the range.
double windowAlpha(double a)
{
    return std::isnan(a) ? 1.0 : std::clamp(a, 0.0, 1.0);
}

void windowNoteAspect(std::array<double, 32>& table, int32_t id, double aspect)
{
    // Window ids are any int; only 0..31 have a slot. The status reads it on another thread.
    if (id >= 0 && id < 32)
        std::atomic_ref<double>(table[static_cast<size_t>(id)]).store(aspect, std::memory_order_relaxed);
}

} // namespace

// The clip range is state of the renderer that outlives the call. It is set before the draw and
// goes back to 0 to 1 afterwards, so one window's key settings do not leak into the next draw.
void LiveEngineWin::DrawKeyedRotated(uint32_t texture, int32_t x, int32_t y, int32_t w, int32_t h, float angleDeg,
                                     float alpha, float u, float v, float du, float dv, const LiveWindowSpec& window,
                                     bool keyOn)
{
    const LiveChromaKey& k = window.chroma;
    if (keyOn) {
        renderer_->setChromaClip(k.clipBlack, k.clipWhite, false);
        renderer_->drawTextureKeyedRotated(texture, x, y, w, h, k.red, k.green, k.blue, k.threshold, k.softness,
                                           k.spill, angleDeg, alpha, u, v, du, dv);
        renderer_->setChromaClip(0.0f, 1.0f, false);
    } else {
        renderer_->setChromaClip(0.0f, 1.0f, false);
        // A key colour no picture holds: nothing is keyed.
        renderer_->drawTextureKeyedRotated(texture, x, y, w, h, 4.0f, -4.0f, 4.0f, 0.0f, 0.0f, 0.0f, angleDeg, alpha,
                                           u, v, du, dv);
    }
}

// With bgFit 1 the whole picture is fitted into the box, otherwise it covers the box and the
// excess is cut off. The caller has checked that the picture's width and height are above 0, which
// the aspect needs.
void LiveEngineWin::DrawWindowBackground(const LiveWindowSpec& w, const LiveWindowPicture& pic, const LiveBox& box)
{
    const double pw = pic.bgWidth, ph = pic.bgHeight;
    const double bw = box.width, bh = box.height;
    const double k = std::isnan(w.bgScale) ? 1.0 : std::max(w.bgScale, 0.05);
    const double aspect = pw / ph;
    if (w.bgFit == 1) {
        if (bw <= 0 || bh <= 0) {
            renderer_->drawTextureKeyedMode(pic.bgTexture, box.x, box.y, box.width, box.height, 0, 0, 0, 0, 0, 0, 0,
                                            1.0f);
            return;
        }
        // A picture of aspect 2 in a box of 400 by 400 becomes 400 by 200. Scale 1.5 then makes it
        // 600 by 300, which reaches past the box and is not clipped here; windowExtent allows for
        // that.
        double dw = aspect > bw / bh ? bw : bh * aspect;
        double dh = aspect > bw / bh ? bw / aspect : bh;
        dw *= k;
        dh *= k;
        // Offsets are fractions of the box, so 0.5 moves the picture by half the box width.
        const int32_t x = box.x + static_cast<int32_t>((bw - dw) / 2.0 + bw * w.bgOffX);
        const int32_t y = box.y + static_cast<int32_t>((bh - dh) / 2.0 + bh * w.bgOffY);
        renderer_->drawTextureKeyedMode(pic.bgTexture, x, y, static_cast<int32_t>(dw + 0.5),
                                        static_cast<int32_t>(dh + 0.5), 0, 0, 0, 0, 0, 0, 0, 1.0f);
        return;
    }
    // fu and fv are the shares of the picture that show when it just covers the box. A picture of
    // aspect 2 in a square box gives fu 0.5 and fv 1: the middle half of its width.
    float fu = 1.0f, fv = 1.0f;
    if (aspect > bw / bh)
        fu = static_cast<float>((bw / bh) / aspect);
    else if (aspect < bw / bh)
        fv = static_cast<float>(aspect / (bw / bh));
    // Below scale 1 the picture is smaller than its covering size and may leave part of the box
    // open. It is drawn whole and clipped: with fu 0.5, a box of 400 by 400 and scale 0.8 it
    // measures 640 by 320.
    if (k < 1.0) {
        const double cw = bw / std::max(std::min<double>(fu, 1.0), 0.0001) * k;
        const double ch = bh / std::max(std::min<double>(fv, 1.0), 0.0001) * k;
        const int32_t x = static_cast<int32_t>(std::round((bw - cw) / 2.0 + box.x + bw * w.bgOffX));
        const int32_t y = static_cast<int32_t>(std::round((bh - ch) / 2.0 + box.y + bh * w.bgOffY));
        ClipToBox(box.x, box.y, box.width, box.height);
        renderer_->drawTextureKeyedMode(pic.bgTexture, x, y, std::max(1, static_cast<int32_t>(std::round(cw))),
                                        std::max(1, static_cast<int32_t>(std::round(ch))), 0, 0, 0, 0, 0, 0, 0, 1.0f);
        renderer_->disableScissor();
        return;
    }
    // From scale 1 up, less of the picture shows: scale 2 halves both shares.
    const float su = std::min(static_cast<float>(fu / k), 1.0f);
    const float sv = std::min(static_cast<float>(fv / k), 1.0f);
    // The offset moves the sampled part the other way, in units of that part. With su 0.5 and
    // offset 0.25, u goes from 0.25 to 0.125.
    const float u = (1.0f - su) / 2.0f - su * static_cast<float>(w.bgOffX);
    const float v = (1.0f - sv) / 2.0f - sv * static_cast<float>(w.bgOffY);
    // The size and place of the whole picture on the canvas. In a box at 0 and 400 wide, su 0.5
    // and u 0.125 give width 800 and left -100, a quarter of the box to the right of the centred
    // -200.
    const double dw = bw / std::max(su, 0.0001f), dh = bh / std::max(sv, 0.0001f);
    const double left = box.x - u * dw, top = box.y - v * dh;
    // Only the overlap of picture and box is drawn, with texture coordinates to match. A large
    // offset thus leaves part of the box empty instead of sampling outside the picture.
    const double visLeft = std::max<double>(left, box.x), visRight = std::min(left + dw, box.x + bw);
    const double visTop = std::max<double>(top, box.y), visBottom = std::min(top + dh, box.y + bh);
    if (visRight - visLeft < 1.0 || visBottom - visTop < 1.0)
        return;
    renderer_->drawTextureKeyedMode(
        pic.bgTexture, static_cast<int32_t>(std::round(visLeft)), static_cast<int32_t>(std::round(visTop)),
        std::max(1, static_cast<int32_t>(std::round(visRight - visLeft))),
        std::max(1, static_cast<int32_t>(std::round(visBottom - visTop))), 0, 0, 0, 0, 0, 0, 0, 1.0f,
        static_cast<float>((visLeft - left) / dw), static_cast<float>((visTop - top) / dh),
        static_cast<float>((visRight - visLeft) / dw), static_cast<float>((visBottom - visTop) / dh));
}

// Fills the parts of the box the picture leaves free with a blurred, covering copy of it. The copy
// is drawn into a small texture, blurred there and stretched over the box. covered is the area an
// opaque picture will hide, or null when the fill has to lie under the whole picture.
void LiveEngineWin::DrawFitBlurFill(const LiveWindowSpec& w, uint32_t texture, int32_t pw, int32_t ph,
                                    int32_t rotation, const LiveBox& box, int32_t W, int32_t H, bool opaque,
                                    const LiveQuadDraw* covered)
{
    if (!texture || pw <= 0 || ph <= 0 || box.width <= 0 || box.height <= 0 || W <= 0 || H <= 0 ||
        liveFillBands(box, covered).empty())
        return;
    const LiveGlStateQueries& q = glStateQueries();
    if (!q.getIntegerv || !q.isEnabled)
        return;
    const int32_t longer = std::max(box.width, box.height), shorter = std::min(box.width, box.height);
    // The longer side gets 160 pixels and the other follows the box: 1920 by 1080 gives 160 by 90.
    // The minimum of 8 keeps very thin boxes from ending up with no rows.
    const int32_t small = std::max(8, static_cast<int32_t>(std::lround(160.0 * shorter / longer)));
    const int32_t fw = box.width >= box.height ? 160 : small;
    const int32_t fh = box.width >= box.height ? small : 160;

    int32_t savedFb = 0, savedViewport[4] = {0, 0, 0, 0}, savedScissor[4] = {0, 0, 0, 0};
    q.getIntegerv(GL_FRAMEBUFFER_BINDING, &savedFb);
    q.getIntegerv(GL_VIEWPORT, savedViewport);
    const bool scissorOn = q.isEnabled(GL_SCISSOR_TEST) != 0;
    q.getIntegerv(GL_SCISSOR_BOX, savedScissor);

    // One texture serves all windows, so it is made anew when the box shape asks for another size.
    if (!fillFramebuffer_ || fw != fillWidth_ || fh != fillHeight_) {
        if (!fillTexture_)
            glGenTextures(1, &fillTexture_);
        glBindTexture(GL_TEXTURE_2D, fillTexture_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, fw, fh, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_2D, 0);
        if (!fillFramebuffer_)
            glGenFramebuffers(1, &fillFramebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, fillFramebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, fillTexture_, 0);
        const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(savedFb));
        // Size 0 after a failure makes the next call try again, since fw and fh are never 0.
        fillWidth_ = complete ? fw : 0;
        fillHeight_ = complete ? fh : 0;
        if (!complete)
            return;
    }

    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, fillFramebuffer_);
    renderer_->setViewport(0, 0, fw, fh);
    // Cleared to black with full alpha, so the fill itself has no transparent spots.
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    const bool quarter = rotation == 90 || rotation == 270;
    // The aspect as seen after the stored rotation: a quarter turn swaps width and height.
    const double r = quarter ? static_cast<double>(ph) / std::max(pw, 1) : static_cast<double>(pw) / std::max(ph, 1);
    const double bw = box.width, bh = box.height;
    double cw = r > bw / std::max(bh, 1.0) ? bh * r : bw;
    double ch = r > bw / std::max(bh, 1.0) ? bh : bw / std::max(r, 0.0001);
    // Draws are placed in canvas units even though the viewport is small, so the box is stretched
    // over the whole canvas. A picture of aspect 2 covers a box of 400 by 400 with 800 by 400; on
    // a canvas of 1920 by 1080 that becomes 3840 by 1080.
    cw *= static_cast<double>(W) / bw;
    ch *= static_cast<double>(H) / bh;
    // The quad is given in its size before turning, so for a quarter turn the sides are swapped.
    if (quarter)
        std::swap(cw, ch);
    DrawKeyedRotated(texture, static_cast<int32_t>(std::round(W / 2.0 - cw / 2.0)),
                     static_cast<int32_t>(std::round(H / 2.0 - ch / 2.0)), static_cast<int32_t>(std::round(cw)),
                     static_cast<int32_t>(std::round(ch)), static_cast<float>(rotation), 1.0f, 0, 0, 1, 1, w, false);
    // Both ways run two rounds for a wider blur. The fallback works on the bound framebuffer,
    // which is why it comes before the caller's target is bound again.
    if (fillBlur_.prepare(fw, fh)) {
        const float spacing = static_cast<float>(tarnwick::GlRenderer::blurBlockSize(9.0f)) / 3.0f;
        fillBlur_.blur(fillTexture_, fillFramebuffer_, fw, fh, spacing);
        fillBlur_.blur(fillTexture_, fillFramebuffer_, fw, fh, spacing);
    } else {
        renderer_->blurRegion(0, 0, W, H, 9.0f, false, "blur");
        renderer_->blurRegion(0, 0, W, H, 9.0f, false, "blur");
    }

    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(savedFb));
    renderer_->setViewport(savedViewport[0], savedViewport[1], savedViewport[2], savedViewport[3]);
    // The fill of an opaque picture has full alpha too.
    renderer_->setOpaqueSource(opaque);
    // Each band draws the whole fill at full box size and only the clip differs, so the bands join
    // without a step.
    for (const std::array<int32_t, 4>& r : liveFillBands(box, covered)) {
        ClipToBox(r[0], r[1], r[2], r[3]);
        renderer_->drawTextureFlipped(fillTexture_, box.x, box.y, box.width, box.height,
                                      static_cast<float>(windowAlpha(w.alpha)));
    }
    renderer_->setOpaqueSource(false);
    renderer_->disableScissor();
    // disableScissor has dropped the clip of the caller too, so it is set again if there was one.
    if (scissorOn) {
        glScissor(savedScissor[0], savedScissor[1], savedScissor[2], savedScissor[3]);
        glEnable(GL_SCISSOR_TEST);
    }
}

// A single round on a texture and framebuffer of the caller, using the same blur object as
// DrawFitBlurFill, which runs two. False means that nothing was blurred.
bool LiveEngineWin::BlurFill(uint32_t texture, uint32_t framebuffer, int32_t width, int32_t height)
{
    if (!fillBlur_.prepare(width, height))
        return false;
    fillBlur_.blur(texture, framebuffer, width, height,
                   static_cast<float>(tarnwick::GlRenderer::blurBlockSize(9.0f)) / 3.0f);
    return true;
}

// Draws one upright window into the bound target. It picks the texture by source kind, draws
// background or blurred fill, and then places the picture by one of four ways: stored rotation,
// set rotation, plain or keyed.
void LiveEngineWin::DrawWindowPicture(const LiveWindowSpec& w, const LiveWindowPicture& pic, int32_t W, int32_t H)
{
    if (!renderer_)
        return;
    const LiveBox box = layoutWindowBox(w.x, w.y, w.w, w.h, sceneMargins, W, H);
    // Made at the first draw. DrawReflection also uses it as a full mask and, until it exists,
    // draws the mask instead.
    if (!windowWhite_) {
        const uint8_t white[4] = {255, 255, 255, 255};
        windowWhite_ = renderer_->uploadTexture(0, white, 1, 1);
    }
    if (layoutOnly.load()) {
        renderer_->drawTexture(windowWhite_, box.x, box.y, box.width, box.height, 0.22f);
        return;
    }

    uint32_t texture = 0;
    int32_t pw = 0, ph = 0;
    bool flipV = w.camFlipV, flipH = w.camFlipH;
    if (w.kind == kLiveSourceCamera) {
        if (cameraEnabled.load()) {
            // A negative id follows the camera chosen for the whole program.
            const int32_t camId = w.camId < 0 ? cameraIndex.load() : w.camId;
            bool bottomUp = false;
            if (preview && sharesGpu_) {
                if (const LiveSharedPicture* shared = FindSharedPicture("cam:" + std::to_string(camId))) {
                    texture = shared->texture;
                    pw = shared->width;
                    ph = shared->height;
                    bottomUp = shared->bottomUp;
                }
            } else if (auto it = cameraTextures.find(camId);
                       it != cameraTextures.end() && it->second.width > 0 && cameraOpen(camId)) {
                texture = it->second.texture;
                pw = it->second.width;
                ph = it->second.height;
                bottomUp = it->second.bottomUp;
            }
            // A bottom-up picture and a wanted flip cancel out: if both are true, nothing is
            // flipped.
            flipV = bottomUp != w.camFlipV;
        }
    } else if (w.kind == kLiveSourcePage && preview && sharesGpu_ && !pic.ownsPage) {
        // The raw flag is part of the key, so the same page raw and not raw are two different
        // pictures.
        const std::string key = "page:" + w.browserUrl + (w.browserRaw ? "#1" : "#0");
        if (const LiveSharedPicture* shared = FindSharedPicture(key)) {
            texture = shared->texture;
            pw = shared->width;
            ph = shared->height;
        }
    } else if (w.kind >= 1 && w.kind <= 7) {
        if (pic.texture && pic.width > 0) {
            texture = pic.texture;
            // The width is adjusted for the sample aspect, so the placing and the noted aspect
            // below go by the shown shape and not the stored one.
            pw = liveSeenWidth(pic.width, pic.sampleAspect);
            ph = pic.height;
        }
    } else if (w.kind == kLiveSourceStudio) {
        // A picture only the CPU holds is drawn from the texture it was given.
        const uint32_t studioTexture = pic.studioOnCpu ? pic.texture : pic.studioTexture;
        if (studioTexture && pic.studioWidth > 0) {
            texture = studioTexture;
            pw = pic.studioWidth;
            ph = pic.studioHeight;
        }
    }
    const bool hasPicture = texture && pw > 0 && ph > 0;

    const bool hasBackground = pic.bgTexture && pic.bgWidth > 0 && pic.bgHeight > 0;
    if (hasBackground && !(w.kind == kLiveSourceGuest && hasPicture && !w.bgAlways)) {
        DrawWindowBackground(w, pic, box);
        // With bgAlways the background takes the place of the picture, and the noted aspect stays
        // as it was.
        if (w.bgAlways)
            return;
    }
    if (!hasPicture) {
        if (!hasBackground)
            renderer_->drawTexture(windowWhite_, box.x, box.y, box.width, box.height, 0.1f);
        // Aspect 0 tells that the window has no picture at the moment.
        windowNoteAspect(srcAR, w.id, 0.0);
        return;
    }

    const float a = static_cast<float>(windowAlpha(w.alpha));
    const int32_t rotation = pic.ownsClip ? pic.storedRotation : 0;
    // An opaque picture at full alpha replaces what it covers.
    const bool opaque = pic.opaque && texture == pic.texture && a >= 1.0f;
    // Only an upright picture covers a straight rectangle. For a turned one the fill gets no
    // covered area and is drawn over the whole box, or the corners would stay empty.
    const bool upright = rotation != 90 && rotation != 180 && rotation != 270 && w.rotationDeg == 0.0;
    const LiveQuadDraw placed = placeWindowPicture(w, pw, ph, box, flipV, flipH);
    if (w.fitBlur && w.srcFit == 1 && !w.chroma.enabled)
        DrawFitBlurFill(w, texture, pw, ph, rotation, box, W, H, pic.opaque && texture == pic.texture,
                        opaque && upright && placed.visible ? &placed : nullptr);
    const bool quarter = rotation == 90 || rotation == 270;
    windowNoteAspect(srcAR, w.id,
                     quarter ? static_cast<double>(ph) / std::max(pw, 1) : static_cast<double>(pw) / std::max(ph, 1));

    const LiveChromaKey& k = w.chroma;
    // Stored rotation is handled first and has a placing of its own, so placed is not used here.
    // The clip keeps the turned quad inside the box.
    if (rotation == 90 || rotation == 180 || rotation == 270) {
        float angle = 0.0f;
        const LiveQuadDraw q = placeStoredRotation(w, pw, ph, box, rotation, angle);
        ClipToBox(box.x, box.y, box.width, box.height);
        DrawKeyedRotated(texture, q.x, q.y, q.w, q.h, angle, a, q.u, q.v, q.du, q.dv, w, k.enabled);
        renderer_->disableScissor();
        return;
    }
    const LiveQuadDraw& q = placed;
    if (!q.visible)
        return;
    // Turned corners can reach outside the box, so this draw is clipped as well.
    if (w.rotationDeg != 0.0) {
        ClipToBox(box.x, box.y, box.width, box.height);
        DrawKeyedRotated(texture, q.x, q.y, q.w, q.h, static_cast<float>(w.rotationDeg), a, q.u, q.v, q.du, q.dv, w,
                         k.enabled);
        renderer_->disableScissor();
        return;
    }
    if (!k.enabled) {
        // Set just for this one draw; left on, it would make later draws replace what lies under
        // them.
        renderer_->setOpaqueSource(opaque);
        renderer_->drawTextureRect(texture, q.x, q.y, q.w, q.h, q.u, q.v, q.du, q.dv, a);
        renderer_->setOpaqueSource(false);
        return;
    }
    // Only keyed pictures come this far. As in DrawKeyedRotated, the clip range returns to 0 to 1
    // after the draw.
    if (k.enabled)
        renderer_->setChromaClip(k.clipBlack, k.clipWhite, false);
    renderer_->drawTextureKeyedMode(texture, q.x, q.y, q.w, q.h, k.enabled ? 1 : 0, k.red, k.green, k.blue,
                                    k.threshold, k.softness, k.spill, a, q.u, q.v, q.du, q.dv);
    if (k.enabled)
        renderer_->setChromaClip(0.0f, 1.0f, false);
}

} // namespace tarnwicklive
