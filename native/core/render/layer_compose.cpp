// Layer composition of one picture of a render run: order of the layers and every
// overlay other than the video inputs.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "core/render/render_run.h"

namespace tarnwick {

namespace {

// Wall time on a clock that does not jump. Around GL calls it covers issuing them, as the GPU may
// still be working when they return.
double msSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Puts picture `i` of a looping sequence into its texture unless it is there already; a
// picture that is not there (yet) keeps the last one shown. `prefetched`, when the
// sequence has one, decodes the clip's frames ahead of the draw.
void uploadSequenceFrame(GlRenderer& R, SequenceSource& s, int32_t i, GfxPrefetcher* prefetched)
{
    // Skips the upload while the same picture is due, for instance when the output runs at a
    // higher rate than the sequence.
    if (i == s.lastIndex)
        return;
    const uint8_t* px = nullptr;
    int32_t w = 0, h = 0;
    if (prefetched) {
        // The size comes from the clip, so a sequence with a prefetcher must also have its clip
        // set.
        px = prefetched->get(i);
        w = s.clip->width;
        h = s.clip->height;
    } else if (s.clip) {
        px = s.clip->getFrame(i);
        w = s.clip->width;
        h = s.clip->height;
    } else if (static_cast<size_t>(i) < s.pictures.size() && s.pictures[i].pixels) {
        px = s.pictures[i].pixels;
        w = s.pictures[i].width;
        h = s.pictures[i].height;
    }
    // lastIndex moves on only after an upload, so a picture that was not ready is asked for again
    // at the next draw instead of being taken as shown.
    if (px && w > 0 && h > 0) {
        s.texture = R.uploadTexture(s.texture, px, w, h);
        s.lastIndex = i;
    }
}

} // namespace

// Draws the crop when both crop sides and both picture sides are at least 1; otherwise the whole
// picture goes through drawPicture. Without a renderer the crop is not applied either, as
// drawPicture is the route that works for the CPU canvas.
void RenderRun::drawPlaced(const PlacedPicture& p, LayerRect r, float alpha)
{
    const StickerInputSpec& s = p.spec;
    if (s.cropW >= 1 && s.cropH >= 1 && p.pic.w >= 1 && p.pic.h >= 1 && renderer)
        renderer->drawTextureCropped(p.pic.tex, r.x, r.y, r.w, r.h, s.cropX, s.cropY, s.cropW, s.cropH,
                                     p.pic.w, p.pic.h, alpha);
    else
        drawPicture(p.pic.tex, r.x, r.y, r.w, r.h, alpha);
}

void RenderRun::compose(double t, int32_t f, double& videoMs, double& gfxMs, double& textMs)
{
    // No renderer when the CPU canvas draws: then only the clip, the ticker, stickers
    // and a still logo come here.
    GlRenderer* R = renderer.get();
    // The steps below run from the bottom layer to the top, so moving one changes what covers
    // what. The three time arguments are added to, not reset, so the caller can sum them over many
    // frames.
    frameNumber = f;
    StudioPreviewUpdate liveUpd;
    const bool live = hasLive(liveUpd);
    // Null while there are no live edits. The overrides below test this pointer first and then the
    // flag of their own layer.
    const StudioPreviewUpdate* lp = live ? &liveUpd : nullptr;

    // 2. L-band of this moment and the squeezed content viewport.
    LbandFrame band;
    if (!lbands.empty() && lbandTotal > 0) {
        std::vector<int32_t> pw, ph;
        // lbandAt needs the picture sizes to work out the height of a banner that is not
        // stretched.
        for (const TexRef& b : lbands) {
            pw.push_back(b.w);
            ph.push_back(b.h);
        }
        band = lbandAt(lbandCycles, lbandTotal, t, job, W, pw, ph);
    }
    // Makes room for the band by shrinking the viewport in step with its easing. With W 1920, H
    // 1080, bw 384, bh 216 and e 0.5 the content gets 1728x972 at (192, 108); with the banner at
    // the top y stays 0. The layers go on computing positions from the full W and H.
    auto squeeze = [&] {
        const int32_t bx = static_cast<int32_t>(std::llround(band.bw * band.e));
        const int32_t by = static_cast<int32_t>(std::llround(band.bh * band.e));
        R->setViewport(bx, band.bannerTop ? 0 : by, W - bx, H - by);
    };
    fullViewport = band.index < 0;
    // The clear is put off only when the first video input could fill the canvas by itself: no
    // band, no studio composite, a file to play, and a box equal to the canvas. An input 1918 wide
    // on a 1920 canvas is cleared for at once. These tests look at the box, not at whether a
    // picture really arrives.
    const bool mayCoverCanvas = fullViewport && !job.videoInputs.empty() && !inputs.empty()
                                && !(job.videoInputs[0].studio.enabled && !studios.empty() && studios[0])
                                && !job.videoInputs[0].files.empty() && job.videoInputs[0].posX == 0
                                && job.videoInputs[0].posY == 0 && job.videoInputs[0].width == W
                                && job.videoInputs[0].height == H;
    if (!mayCoverCanvas)
        flushClear();
    if (band.index >= 0)
        squeeze();

    // 3. Video inputs.
    auto t0 = std::chrono::steady_clock::now();
    drawVideoInputs(t, f);
    videoMs += msSince(t0);

    // 4. Template stickers.
    for (const PlacedPicture& p : templateStickers) {
        // The pose is worked out afresh from the time, so frames can be composed in any order as
        // far as these stickers go.
        StickerPose pose = templateStickerPoseAt(p.spec, p.rect, t, job.durationSec);
        if (pose.shown)
            drawPlaced(p, pose.rect, pose.alpha);
    }

    // 5. Graphics.
    t0 = std::chrono::steady_clock::now();
    drawGraphics(t);
    gfxMs += msSince(t0);

    // 6. Texts.
    t0 = std::chrono::steady_clock::now();
    drawTextInputs(t);
    textMs += msSince(t0);

    // 7. Ticker.
    if (ticker.tex && ticker.w > 0) {
        double v = job.scrollSpeed, z = 1;
        if (lp && lp->liveScroll) {
            v = lp->scrollSpeed;
            // The floor keeps a live zoom of zero or less from collapsing the ticker; the sizes
            // below are also held to at least one pixel.
            z = std::max(lp->scrollSizeScale, 0.05);
        }
        const int32_t b = std::max(static_cast<int32_t>(job.scrollHeight * z), 1);
        // scrollPosY counts up from the lower edge of the canvas. With H 1080, scrollPosY 40,
        // scrollHeight 80 and zoom 1.5 the strip is 120 high and starts at 920; a text 50 high
        // becomes 75 and is centred at 942.
        const int32_t top = H - job.scrollPosY - b;
        drawPicture(tickerBg.tex, 0, top, W, b, 1.0f);
        const int32_t pw = std::max(static_cast<int32_t>(ticker.w * z), 1);
        const int32_t ph = std::max(static_cast<int32_t>(ticker.h * z), 1);
        // The zoomed width is passed, so the text leaves the canvas completely before it comes
        // round again at any zoom.
        const double x = tickerX(t, job.scrollTimeOffset, v, pw, W, job.scrollLeftToRight != 0);
        drawPicture(ticker.tex, static_cast<int32_t>(x), top + (b - ph) / 2, pw, ph, 1.0f);
    }

    // 8. Exclusive band.
    if (exclusive.tex && exclusive.w > 0) {
        const float a = static_cast<float>(std::clamp(job.exclusiveOpacity, 0.0, 1.0));
        const int32_t b = std::max(exclusive.h, 1);
        const int32_t top = H - job.exclusivePosY - b;
        // The top byte of the colour is its alpha; at zero no background is drawn. The opacity
        // applies to background and text separately.
        if (exclusiveBg.tex && (job.exclusiveBgColor >> 24) != 0)
            R->drawTexture(exclusiveBg.tex, 0, top, W, b, a);
        const double x = tickerX(t, job.exclusiveTimeOffset, job.exclusiveSpeed, exclusive.w, W,
                                 job.exclusiveLeftToRight != 0);
        R->drawTexture(exclusive.tex, static_cast<int32_t>(x), top, exclusive.w, exclusive.h, a);
    }

    // 9. Stickers.
    for (size_t k = 0; k < stickers.size(); ++k) {
        const PlacedPicture& p = stickers[k];
        // A sticker being edited ignores its timing and animation and is drawn at full opacity, so
        // it stays visible while it is moved.
        if (lp && lp->liveStickerIndex == static_cast<int32_t>(k)) {
            LayerRect r = p.rect;
            // Guards the division below. A 300x150 sticker at live scale 0.25 on a 1920 canvas
            // becomes 480x240, and position 0.5 centres it with x = 960 - 240 = 720.
            if (r.w >= 1) {
                const int32_t w = evenDown(static_cast<int32_t>(W * lp->stickerScale));
                r.h = evenDown(static_cast<int32_t>(static_cast<double>(r.h) / r.w * w));
                r.w = w;
                r.x = static_cast<int32_t>(W * lp->stickerPosX) - r.w / 2;
                r.y = static_cast<int32_t>(H * lp->stickerPosY) - r.h / 2;
            }
            drawPlaced(p, r, 1.0f);
            continue;
        }
        StickerPose pose = stickerPoseAt(p.spec, p.rect, t, job.durationSec, W, H);
        if (pose.shown)
            drawPlaced(p, pose.rect, pose.alpha);
    }

    // 10. L-band picture over the whole canvas.
    if (band.index >= 0) {
        // The band picture is drawn in canvas coordinates, so the squeeze is lifted first.
        R->setViewport(0, 0, W, H);
        const TexRef& pic = lbands[band.index];
        if (pic.tex) {
            // With a side width the picture covers the whole canvas and has to leave the content
            // area transparent itself. With bw 0 it is a banner along one edge. In both cases the
            // easing value also serves as opacity.
            if (band.bw != 0) {
                R->drawTexture(pic.tex, 0, 0, W, H, band.e);
            } else {
                const int32_t y = band.bannerTop ? 0 : H - band.bh;
                int32_t x = 0, w = W;
                if (!band.stretched && pic.w >= 1 && pic.h >= 1) {
                    // The width follows from the banner height, which may have been capped. A
                    // 1000x200 picture with height 216 becomes 1080 wide and is centred at x 420
                    // on a 1920 canvas.
                    w = std::min(static_cast<int32_t>(std::llround(static_cast<double>(pic.w) * band.bh / pic.h)), W);
                    x = (W - w) / 2;
                }
                R->drawTexture(pic.tex, x, y, w, band.bh, band.e);
            }
        }
        // The logo goes into the squeezed area when the job asks for it; otherwise the full
        // viewport set above still applies to it.
        if (job.lbandShrinkLogo)
            squeeze();
    }

    // 11. Logo and the logo's studio composite.
    drawLogo(t, lp);

    // 12. Time stamps, in the content area while a band shows.
    if (band.index >= 0)
        squeeze();
    for (const TimestampState& s : stamps) {
        // The end is exclusive, so of two stamps covering 4-5 and 5-6 the second is drawn at 5.
        // The loop stops at the first match, so overlapping stamps are not drawn on top of each
        // other.
        if (s.start <= t && t < s.end) {
            LayerRect r = s.rect;
            // Live edits move the stamp but keep its size; the position is that of its centre.
            if (lp && lp->liveTimestamp) {
                r.x = static_cast<int32_t>(W * lp->timestampPosX) - r.w / 2;
                r.y = static_cast<int32_t>(H * lp->timestampPosY) - r.h / 2;
            }
            R->drawTexture(s.pic.tex, r.x, r.y, r.w, r.h, 1.0f);
            break;
        }
    }
    // Leaves the full viewport for whatever is drawn next, whether or not a band was showing.
    if (R)
        R->setViewport(0, 0, W, H);
}

void RenderRun::drawGraphics(double t)
{
    // The texture must exist before the first draw: the upload below replaces its picture but is
    // not reached without one.
    if (!gfx.texture || gfx.frames <= 0)
        return;
    GlRenderer& R = *renderer;
    uploadSequenceFrame(R, gfx, loopFrameIndex(t, gfx.frames, gfx.loopSec), prefetcher.get());
    // A still with its own alpha wins over the chroma key setting. The last case is the one used
    // when neither is set.
    if (job.gfxStillAlpha)
        R.drawTexture(gfx.texture, 0, 0, W, H, 1.0f);
    else if (job.gfxChromaEnabled)
        R.drawTextureKeyedMode(gfx.texture, 0, 0, W, H, 1, job.gfxChromaR, job.gfxChromaG,
                               job.gfxChromaB, job.gfxChromaThreshold, job.gfxChromaSoftness,
                               job.gfxChromaSpill, 1.0f);
    else
        R.drawTextureKeyedMode(gfx.texture, 0, 0, W, H, 2, 0, 1, 0, 0.1f, 0.1f, 0, 1.0f);
}

void RenderRun::drawTextInputs(double t)
{
    // Specs and page lists are paired by index; the shorter list sets the limit.
    for (size_t i = 0; i < job.textInputs.size() && i < texts.size(); ++i) {
        const TextInputSpec& spec = job.textInputs[i];
        const TextPages& tp = texts[i];
        const int32_t n = static_cast<int32_t>(tp.pages.size());
        // Texts keep the template's own loop (its length was chosen to hold every text's
        // entry and stay), not a graphics clip's length: a 2 s clip under a longer text
        // would otherwise restart the text's entry at every turn of the clip.
        const double textLoopSec = job.gfxLoopDurationSec > 0 ? job.gfxLoopDurationSec : gfx.loopSec;
        // Passing 0 frames when there is no graphics texture makes textPageAt cycle the pages
        // freely instead of tying them to the loop.
        TextPageChoice c = textPageAt(spec, n, t, gfx.texture ? gfx.frames : 0, textLoopSec);
        if (!c.visible)
            continue;
        LayerRect box{spec.posX, spec.posY, spec.width, spec.height};
        const TexRef& page = tp.pages[c.page];
        // The height follows the page's proportions rather than the spec: an 800x300 page in a box
        // 400 wide is drawn 150 high. The spec's height is kept when the page has no size.
        if (page.w > 0 && page.h > 0 && box.w > 0)
            box.h = static_cast<int32_t>(static_cast<double>(page.h) * box.w / page.w + 0.5);
        if (c.transition)
            drawPageTransition(c, tp, box, spec.animation);
        else
            renderer->drawTexture(page.tex, box.x, box.y, box.w, box.h, 1.0f);
    }
}

// Draws the change from one page to the next at progress 0 to 1. Both pages are laid out in the
// same box, which was sized for the new page. A previous index below 0 means there is no old page,
// and the new one then comes in alone.
void RenderRun::drawPageTransition(const TextPageChoice& c, const TextPages& tp, LayerRect b,
                                   const std::string& anim)
{
    GlRenderer& R = *renderer;
    const float k = c.progress;
    const uint32_t oldTex = c.previous >= 0 ? tp.pages[c.previous].tex : 0;
    const uint32_t newTex = tp.pages[c.page].tex;
    const int32_t x = b.x, y = b.y, w = b.w, h = b.h;
    auto drawOld = [&](int32_t dx, int32_t dy, int32_t dw, int32_t dh, float a) {
        if (oldTex)
            R.drawTexture(oldTex, dx, dy, dw, dh, a);
    };
    // The page is placed at full size and the scissor decides which part shows, so nothing is
    // scaled. The scissor is switched off again at once, or it would cut later layers. Empty
    // strips at either end of a transition are skipped.
    auto clipped = [&](uint32_t tex, int32_t cx, int32_t cy, int32_t cw, int32_t ch, int32_t dx,
                       int32_t dy) {
        if (!tex || cw <= 0 || ch <= 0)
            return;
        R.setScissor(cx, cy, cw, ch);
        R.drawTexture(tex, dx, dy, w, h, 1.0f);
        R.disableScissor();
    };
    // Eases in and out: progress 0.25 gives 0.156, 0.5 gives 0.5.
    const float smooth = (3 - 2 * k) * k * k;
    const bool isSmooth = anim.rfind("smooth", 0) == 0;
    if (anim == "fadefast" || anim == "fadeslow") {
        // The slow fade follows a quarter sine wave, so it is quick at first and settles gently:
        // progress 0.5 already gives about 0.71.
        const float fk = anim == "fadefast" ? smooth : std::sin(k * 3.14159265f * 0.5f);
        drawOld(x, y, w, h, 1 - fk);
        R.drawTexture(newTex, x, y, w, h, fk);
    } else if (anim == "slideleft" || anim == "smoothleft") {
        // Both pages travel together. With w 400 and d 100 the old page sits 100 to the left with
        // its first 300 box pixels showing, and the new one starts at x + 300, cut to 100 pixels.
        const int32_t d = static_cast<int32_t>(w * (isSmooth ? smooth : k));
        clipped(oldTex, x, y, w - d, h, x - d, y);
        clipped(newTex, x + w - d, y, d, h, x + w - d, y);
    } else if (anim == "slideright" || anim == "smoothright") {
        // The new page starts a full width to the left, at x - w, and reaches x when d equals w.
        const int32_t d = static_cast<int32_t>(w * (isSmooth ? smooth : k));
        clipped(oldTex, x + d, y, w - d, h, x + d, y);
        clipped(newTex, x, y, d, h, x + d - w, y);
    } else if (anim == "slideup" || anim == "smoothup") {
        const int32_t d = static_cast<int32_t>(h * (isSmooth ? smooth : k));
        clipped(oldTex, x, y, w, h - d, x, y - d);
        clipped(newTex, x, y + h - d, w, d, x, y + h - d);
    } else if (anim == "slidedown" || anim == "smoothdown") {
        const int32_t d = static_cast<int32_t>(h * (isSmooth ? smooth : k));
        clipped(oldTex, x, y + d, w, h - d, x, y + d);
        clipped(newTex, x, y, w, d, x, y + d - h);
    } else if (anim == "zoomin") {
        drawOld(x, y, w, h, 1 - k);
        // Grows from the centre of the box while fading in: at 0.5 a page 400 wide is drawn 200
        // wide at x + 100.
        const int32_t zw = static_cast<int32_t>(w * k), zh = static_cast<int32_t>(h * k);
        R.drawTexture(newTex, x + (w - zw) / 2, y + (h - zh) / 2, zw, zh, k);
    } else if (anim == "wipeleft") {
        // In the wipes neither page moves; only the border between them does. With w 400 and d 100
        // the old page shows in the first 300 pixels and the new one in the last 100.
        const int32_t d = static_cast<int32_t>(w * k);
        clipped(oldTex, x, y, w - d, h, x, y);
        clipped(newTex, x + w - d, y, d, h, x, y);
    } else if (anim == "wiperight") {
        const int32_t d = static_cast<int32_t>(w * k);
        clipped(oldTex, x + d, y, w - d, h, x, y);
        clipped(newTex, x, y, d, h, x, y);
    } else if (anim == "wipeup") {
        const int32_t d = static_cast<int32_t>(h * k);
        clipped(oldTex, x, y, w, h - d, x, y);
        clipped(newTex, x, y + h - d, w, d, x, y);
    } else if (anim == "wipedown") {
        const int32_t d = static_cast<int32_t>(h * k);
        clipped(oldTex, x, y + d, w, h - d, x, y);
        clipped(newTex, x, y, w, d, x, y);
    } else if (anim == "circlecrop" || anim == "rectcrop") {
        drawOld(x, y, w, h, 1 - k);
        // Both names open a rectangle from the centre of the box over the fading old page, with
        // the new page already at its final place.
        const int32_t cw = static_cast<int32_t>(w * k), ch = static_cast<int32_t>(h * k);
        clipped(newTex, x + w / 2 - cw / 2, y + h / 2 - ch / 2, cw, ch, x, y);
    } else if (anim == "squeezeh") {
        // The old page narrows about its centre while the new one widens over it: at 0.25 and w
        // 400 they are 300 and 100 wide. Widths that truncate to zero are not drawn.
        const int32_t ow = static_cast<int32_t>((1 - k) * w);
        if (ow > 0)
            drawOld(x + (w - ow) / 2, y, ow, h, 1.0f);
        const int32_t nw = static_cast<int32_t>(k * w);
        if (nw >= 1)
            R.drawTexture(newTex, x + (w - nw) / 2, y, nw, h, 1.0f);
    } else {
        // Any name not handled above ends in a plain cross-fade.
        drawOld(x, y, w, h, 1 - k);
        R.drawTexture(newTex, x, y, w, h, k);
    }
}

void RenderRun::drawLogo(double t, const StudioPreviewUpdate* lp)
{
    const uint32_t tex = logoAnimated ? logo.texture : logoStill.tex;
    // An animated logo needs a texture from before the first draw, because its upload happens
    // inside this block.
    if (tex) {
        LayerRect r = logoRect;
        // The live scale sets the width and the height follows from the logo's proportions, so a
        // rectangle without width is left alone.
        if (lp && lp->liveLogo && r.w > 0) {
            const int32_t w = evenDown(static_cast<int32_t>(W * lp->logoScale));
            r.h = evenDown(static_cast<int32_t>(static_cast<double>(r.h) / r.w * w));
            r.w = w;
            r.x = static_cast<int32_t>(W * lp->logoPosX) - r.w / 2;
            r.y = static_cast<int32_t>(H * lp->logoPosY) - r.h / 2;
        }
        if (logoAnimated && logo.frames > 0)
            uploadSequenceFrame(*renderer, logo, loopFrameIndex(t, logo.frames, logo.loopSec), nullptr);
        // Read again after the upload, which stores the texture name it gets back and may have
        // changed it.
        const uint32_t drawTex = logoAnimated ? logo.texture : logoStill.tex;
        if (job.logoChromaEnabled)
            renderer->drawTextureKeyed(drawTex, r.x, r.y, r.w, r.h, job.logoChromaR, job.logoChromaG,
                               job.logoChromaB, job.logoChromaThreshold, job.logoChromaSoftness,
                               0.0f, 1.0f);
        else
            drawPicture(drawTex, r.x, r.y, r.w, r.h, 1.0f);
    }
    if (logoStudio) {
        double px = job.logoPosX, py = job.logoPosY, sc = job.logoScale;
        if (lp && lp->liveLogo) {
            px = lp->logoPosX;
            py = lp->logoPosY;
            sc = lp->logoScale;
        }
        // Both sides come from the canvas width, so the box is square. With W 1920, scale 0.125
        // and px 0.75 it is 240 wide and starts at 1440 - 120 = 1320.
        const int32_t side = std::max(static_cast<int32_t>(sc * W), 2);
        StudioLiveSettings settings = StudioLiveSettings::fromSpec(job.logoStudio, t);
        StudioComp::renderFrame(*renderer, static_cast<int32_t>(px * W) - side / 2,
                                static_cast<int32_t>(H * py) - side / 2, side, side, job.logoStudio,
                                *logoStudio, settings, 0, preview, W, H, studioScratch);
    }
}

} // namespace tarnwick
