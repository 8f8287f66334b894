/*
 * Draws a studio scene into one box of the canvas: a backdrop, a background, a foreground that can
 * be keyed, and an overlay on top. StudioComp::open fills a StudioCompState with decoders and
 * still textures, renderFrame draws from it once per output frame, and release gives the decoders
 * and textures back. For a clip, renderFrame takes a texture straight from the decoder, or has
 * advance decode RGBA and upload it, or has advanceYuv fetch planes for a keyed preview. The last
 * decoded time kept in the state decides whether the next call reuses the picture, decodes forward
 * or seeks. GL calls are made in renderFrame, advance and release, so these need the current GL
 * context that owns the textures.
 */
#include "core/render/studio_comp.h"

#include <GL/gl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "core/gl/gl_renderer.h"
#include "core/render/layer_math.h"

namespace tarnwick {

namespace {

// Process-wide counters, shared by all scenes and runs. They only thin out the log lines and have
// no effect on the picture.
std::atomic<int> gBgDebugCount{0};
std::atomic<int> gFgDebugCount{0};
std::atomic<int> gFrameCount{0};
std::atomic<int> gAdvanceCount{0};

double msSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Size of a picture of the aspect (width / height) fitted inside w x h, then scaled.
void fitScaled(double aspect, int32_t w, int32_t h, double scale, double& drawW, double& drawH)
{
    // A picture narrower than the box takes its full height, a wider one its full width. With
    // aspect 0.5625 in 1920 x 1080, 0.5625 <= 1.78 gives 607.5 x 1080. The scale comes afterwards,
    // so a scale above 1 makes the result larger than the box. Both h and aspect must be above
    // zero.
    if (aspect <= static_cast<double>(w) / h) {
        drawH = h;
        drawW = h * aspect;
    } else {
        drawW = w;
        drawH = w / aspect;
    }
    drawW *= scale;
    drawH *= scale;
}

// Decodes pictures with decodeOne until the one for time u (microseconds; d is one
// picture's length) or cap pictures; at the end of the clip it starts once more from the
// beginning. Answers how many it decoded; last is the time of the last one.
template <class DecodeOne>
int decodeUpTo(IVideoDecoder* dec, int64_t& last, int64_t u, int64_t d, int cap, DecodeOne decodeOne)
{
    // advance and advanceYuv share this loop and differ in decodeOne alone. A result of 0 means no
    // picture was decoded, and the caller must then keep what it showed before.
    int steps = 0;
    bool retried = false;
    while (true) {
        if (!decodeOne()) {
            if (retried)
                break;
            // One restart per call: a clip that yields nothing even from its beginning ends the
            // loop instead of spinning. Resetting last keeps the old end-of-clip time from being
            // taken for the time of a new picture.
            retried = true;
            dec->seek(0);
            last = -1;
            if (!decodeOne())
                break;
        }
        ++steps;
        last = dec->lastFramePts();
        // A picture covers the times from last up to last + d. With d = 40000 and u = 1050000, the
        // picture at 1000000 is passed over and the one at 1040000 ends the loop. A negative time
        // cannot be compared with u, so such a decoder advances one picture per call.
        if (last < 0 || steps >= cap || u < last + d)
            break;
    }
    return steps;
}

} // namespace

void StudioComp::open(StudioCompState& st, const StudioSpec& spec, const DecoderFactory& factory,
                      const TextureLoader& loader)
{
    // Failures are not returned to the caller. A part that cannot be opened is logged and gets
    // size 0, which renderFrame checks before it draws that part, so the rest of the scene still
    // shows.
    st.active = true;
    auto openClip = [&](std::unique_ptr<IVideoDecoder>& dec, int32_t& w, int32_t& h,
                        std::vector<uint8_t>& px, const std::string& path) {
        dec = factory ? factory() : nullptr;
        if (dec && dec->open(path)) {
            w = dec->width();
            h = dec->height();
            // The RGBA buffer is made once here, four bytes per pixel, and advance decodes into
            // it. If the size is not known yet the buffer stays empty, and advance returns at once
            // on an empty buffer.
            if (w > 0 && h > 0)
                px.assign(static_cast<size_t>(w) * h * 4, 0);
        } else {
            std::fprintf(stderr, "[StudioComp] cannot open clip %s\n", path.c_str());
            w = h = 0;
        }
    };
    auto loadStill = [&](const std::string& path, uint32_t& tex, int32_t& w, int32_t& h) {
        if (!loader || !loader(path, tex, w, h)) {
            std::fprintf(stderr, "[StudioComp] cannot load picture %s\n", path.c_str());
            w = h = 0;
        }
    };
    if (!spec.fgPath.empty()) {
        if (spec.fgIsImage) {
            st.fgIsStill = true;
            loadStill(spec.fgPath, st.fgTexture, st.fgWidth, st.fgHeight);
        } else {
            openClip(st.fgDecoder, st.fgWidth, st.fgHeight, st.fgPixels, spec.fgPath);
        }
    }
    if (!spec.bgPath.empty()) {
        if (spec.bgIsImage) {
            loadStill(spec.bgPath, st.bgTexture, st.bgWidth, st.bgHeight);
        } else {
            st.bgIsVideo = true;
            openClip(st.bgDecoder, st.bgWidth, st.bgHeight, st.bgPixels, spec.bgPath);
        }
    }
    if (!spec.overlayPath.empty())
        loadStill(spec.overlayPath, st.overlayTexture, st.overlayWidth, st.overlayHeight);
}

int32_t StudioComp::release(StudioCompState& st)
{
    // Counts the decoders closed here, 0 to 2. Pointers and texture names are cleared as they are
    // freed, so a second call finds nothing to free and answers 0.
    int32_t closed = 0;
    for (auto* dec : {&st.bgDecoder, &st.fgDecoder})
        if (*dec) {
            (*dec)->close();
            dec->reset();
            ++closed;
        }
    for (uint32_t* tex : {&st.bgTexture, &st.fgTexture, &st.overlayTexture})
        if (*tex) {
            glDeleteTextures(1, tex);
            *tex = 0;
        }
    // The saved plane pointers came from the foreground decoder that has just been closed, so they
    // must not be drawn again.
    st.planesValid = false;
    st.active = false;
    return closed;
}

void StudioComp::renderFrame(GlRenderer& R, int32_t x, int32_t y, int32_t w, int32_t h,
                             const StudioSpec& spec, StudioCompState& st,
                             const StudioLiveSettings& live, uint32_t backdrop, bool previewOnly,
                             int32_t capW, int32_t capH, std::vector<uint8_t>& scratch)
{
    const auto t0 = std::chrono::steady_clock::now();
    double fgMs = 0, bgMs = 0;
    // The clip limits and the matte preview are renderer state, not arguments of the draw calls.
    // They must be set before the first keyed draw and are put back at the end of this method.
    R.setChromaClip(live.clipBlack, live.clipWhite, live.mattePreview);

    // The foreground follows the cut list, so its clip time can jump between segments. The
    // background below uses live.timeSec directly and runs on through the cuts.
    const SegmentTime seg = studioSegmentTime(live.segments, spec.fgDurationSec, live.timeSec);
    st.sourceSec = seg.sourceSec;
    bool force = false;
    if (seg.index != st.segmentIndex) {
        // A new segment forces a seek when its source time is more than 0.08 s from the last
        // decoded picture. From 4.96 s to 5.00 s the clip simply plays on. From 5.0 s back to 4.7
        // s it must seek, because advance accepts a picture up to 0.5 s ahead and would keep the
        // old one on screen. The index is stored at once, so the force lasts for a single frame.
        if (st.fgLastUs >= 0)
            force = std::fabs(seg.sourceSec - st.fgLastUs / 1e6) > 0.08;
        st.segmentIndex = seg.index;
    }

    // Layers may be scaled or moved beyond the box, and the scissor cuts them off at its edges.
    // The backdrop goes first so that it shows wherever the layers leave the box uncovered.
    R.setScissor(x, y, w, h);
    if (backdrop)
        R.drawTexture(backdrop, x, y, w, h, 1.0f);

    if (gBgDebugCount.fetch_add(1) < 3)
        std::fprintf(stderr,
                     "[STUDIO_DBG] bg: isVideo=%d hasDec=%d supportsGL=%d supportsOES=%d bgTex=%u "
                     "bgW=%d bgH=%d srcRot=%d\n",
                     st.bgIsVideo, st.bgDecoder != nullptr,
                     st.bgDecoder ? st.bgDecoder->supportsGL() : 0,
                     st.bgDecoder ? st.bgDecoder->supportsOES() : 0, st.bgTexture, st.bgWidth,
                     st.bgHeight, st.bgDecoder ? st.bgDecoder->rotationDeg() : 0);

    // Background.
    {
        const auto b0 = std::chrono::steady_clock::now();
        uint32_t zeroCopy = 0;
        int32_t r = 0;
        if (st.bgIsVideo && st.bgDecoder) {
            const double dur = st.bgDecoder->durationSec();
            r = st.bgDecoder->rotationDeg();
            // This route gets a texture from the decoder itself and bypasses bgPixels and
            // bgTexture. The size may still be unknown after open, so it is taken from the decoder
            // as soon as it has one.
            if (st.bgDecoder->supportsOES()) {
                if (st.bgWidth < 1 && st.bgDecoder->width() > 0) {
                    st.bgWidth = st.bgDecoder->width();
                    st.bgHeight = st.bgDecoder->height();
                }
                uint32_t tex = 0;
                if (st.bgDecoder->frameOes(live.timeSec, dur, false, &tex) && tex)
                    zeroCopy = tex;
            } else {
                advance(R, st.bgDecoder.get(), st.bgTexture, st.bgWidth, st.bgHeight, st.bgPixels,
                        st.bgLastUs, live.timeSec, dur, false, previewOnly, capW, capH, scratch);
            }
        }
        bgMs = msSince(b0);
        // bgTexture keeps the last uploaded picture, so the background is drawn again even when
        // advance had nothing new to decode.
        if (st.bgWidth > 0 && st.bgHeight > 0 && (zeroCopy || st.bgTexture)) {
            double dw = st.bgWidth, dh = st.bgHeight;
            if (quarterTurn(r))
                std::swap(dw, dh);
            // dw and dh are the sides as seen after the clip's own rotation, so the fit is made
            // for the upright picture.
            double drawW, drawH;
            fitScaled(dw / dh, w, h, live.bgScale, drawW, drawH);
            // Positions are fractions of the box and name the picture's centre: bgPosX 0.5 in a
            // box 1920 wide at x = 0 gives 960.
            const double cx = live.bgPosX * w + x, cy = live.bgPosY * h + y;
            if (zeroCopy) {
                // Here the clip's own rotation r is not added: the texture is drawn with the
                // upright sides and turned by the user's angle alone.
                R.drawTextureRotated(zeroCopy, static_cast<int32_t>(cx - drawW / 2),
                                     static_cast<int32_t>(cy - drawH / 2),
                                     static_cast<int32_t>(drawW), static_cast<int32_t>(drawH),
                                     static_cast<float>(live.bgRotationDeg), 1.0f);
            } else {
                // Uploaded pixels are still unturned, so the rectangle gets the unturned sides and
                // the draw adds r. A 1920 x 1080 clip with r = 90 fitted to 1080 x 1920 is drawn
                // as 1920 x 1080 about the same centre, and the turn makes it cover 1080 x 1920.
                double rw = drawW, rh = drawH;
                if (quarterTurn(r))
                    std::swap(rw, rh);
                R.drawTextureRotated(st.bgTexture, static_cast<int32_t>(cx - rw / 2),
                                     static_cast<int32_t>(cy - rh / 2), static_cast<int32_t>(rw),
                                     static_cast<int32_t>(rh),
                                     static_cast<float>(r + live.bgRotationDeg), 1.0f);
            }
        }
    }

    // Foreground.
    if (st.fgWidth > 0 && st.fgHeight > 0) {
        const auto f0 = std::chrono::steady_clock::now();
        const int32_t fw = st.fgWidth, fh = st.fgHeight;
        const int32_t s = st.fgDecoder ? st.fgDecoder->rotationDeg() : 0;
        double dw = fw, dh = fh;
        if (quarterTurn(s))
            std::swap(dw, dh);
        // Keying switches the source fit off, so a keyed foreground is sized by fgScale and the
        // box width whatever the scale mode says.
        const bool sourceFit = spec.fgSourceFit && !live.chromaEnabled;
        const bool hasCrop = spec.fgCropW > 0 && spec.fgCropH > 0;
        const bool cropCounts = !sourceFit && hasCrop;
        double cw = spec.fgCropW, ch = spec.fgCropH;
        // dw and dh are already exchanged for a quarter turn. Crop sides measured on the unturned
        // picture are exchanged too, so that the ratios below compare like with like.
        if (spec.fgCropRaw && quarterTurn(s))
            std::swap(cw, ch);
        double drawW, drawH;
        if (!sourceFit) {
            // The width leads and the height follows from the aspect of the crop, or of the whole
            // picture without one. In a box 1920 wide, fgScale 0.5 gives a width of 960, and a 600
            // x 900 crop then makes the height 1440. The 0.5 test avoids dividing by a crop width
            // near zero.
            drawW = live.fgScale * w;
            drawH = (cropCounts && cw > 0.5) ? ch * drawW / cw : dh * drawW / dw;
        } else if (spec.fgScaleMode == "fit") {
            fitScaled(dw / dh, w, h, live.fgScale, drawW, drawH);
        } else {
            drawW = w * live.fgScale;
            drawH = h * live.fgScale;
        }
        const double cx = live.fgPosX * w + x, cy = live.fgPosY * h + y;
        const int32_t left = static_cast<int32_t>(cx - drawW / 2);
        const int32_t top = static_cast<int32_t>(cy - drawH / 2);
        const int32_t iw = static_cast<int32_t>(drawW), ih = static_cast<int32_t>(drawH);
        // angleUser serves stills and textures handed over by the decoder. angleCpu serves pixels
        // and planes decoded to memory, which still need the clip's own rotation s.
        const float angleUser = static_cast<float>(live.fgRotationDeg + spec.fgRotationDeg);
        const float angleCpu = static_cast<float>(live.fgRotationDeg + s);
        // The crop window is held as fractions of the picture, 480 of 1920 being 0.25, so it stays
        // right when advance uploads a smaller copy. The defaults 0, 0, 1, 1 take the whole
        // picture.
        float tu = 0, tv = 0, tw = 1, th = 1;
        if (hasCrop && dw > 0.5 && dh > 0.5) {
            tu = static_cast<float>(spec.fgCropX / dw);
            tv = static_cast<float>(spec.fgCropY / dh);
            tw = static_cast<float>(cw / dw);
            th = static_cast<float>(ch / dh);
        }
        if (gFgDebugCount.fetch_add(1) < 3)
            std::fprintf(stderr,
                         "[STUDIO_DBG] fg: isImage=%d hasDec=%d supportsGL=%d supportsOES=%d "
                         "chroma=%d fgRot(user)=%d srcRot=%d fgW=%d fgH=%d previewOnly=%d\n",
                         st.fgIsStill, st.fgDecoder != nullptr,
                         st.fgDecoder ? st.fgDecoder->supportsGL() : 0,
                         st.fgDecoder ? st.fgDecoder->supportsOES() : 0, live.chromaEnabled,
                         static_cast<int>(live.fgRotationDeg), s, fw, fh, previewOnly);
        // Rectangle of a quarter-turned picture: sides exchanged about the same centre.
        int32_t rl = left, rt = top, rw = iw, rh = ih;
        if (quarterTurn(s)) {
            rw = ih;
            rh = iw;
            rl = static_cast<int32_t>(cx - rw / 2.0);
            rt = static_cast<int32_t>(cy - rh / 2.0);
        }
        if (st.fgDecoder && st.fgDecoder->supportsOES()) {
            uint32_t tex = 0;
            if (st.fgDecoder->frameOes(st.sourceSec, st.fgDecoder->durationSec(), force, &tex)
                && tex) {
                if (live.chromaEnabled)
                    R.drawTextureKeyedRotated(tex, left, top, iw, ih, live.keyR, live.keyG,
                                              live.keyB, live.threshold, live.softness, live.spill,
                                              angleUser, 1.0f, tu, tv, tw, th);
                else
                    R.drawTextureKeyedMode(tex, left, top, iw, ih, 0, 0, 1, 0, 0, 0, 0, 1.0f, tu,
                                           tv, tw, th);
            }
            // The decoder moves on by itself in this route, so its time is copied back for the
            // jump test at the next segment change.
            st.fgLastUs = st.fgDecoder->lastFramePts();
        } else if (st.fgIsStill) {
            if (st.fgTexture) {
                if (live.chromaEnabled)
                    R.drawTextureKeyedRotated(st.fgTexture, left, top, iw, ih, live.keyR, live.keyG,
                                              live.keyB, live.threshold, live.softness, live.spill,
                                              angleUser, 1.0f);
                else if (sourceFit && hasCrop && dw > 0.5 && dh > 0.5)
                    R.drawTextureCropped(st.fgTexture, left, top, iw, ih, spec.fgCropX,
                                         spec.fgCropY, spec.fgCropW, spec.fgCropH, fw, fh, 1.0f);
                else
                    R.drawTextureRotated(st.fgTexture, left, top, iw, ih, angleUser, 1.0f);
            }
        } else if (st.fgDecoder) {
            const double dur = st.fgDecoder->durationSec();
            // Planes spare the RGBA conversion and the upload in advance, but drawYuvKeyed takes
            // no crop window, so a cropped foreground goes the RGBA way.
            if (previewOnly && live.chromaEnabled && !hasCrop) {
                const uint8_t *py = nullptr, *puv = nullptr, *pv = nullptr;
                int32_t ys = 0, uvs = 0;
                bool nv12 = false;
                if (advanceYuv(st.fgDecoder.get(), fw, fh, st.fgLastUs, st.sourceSec, dur, force,
                               &py, &puv, &pv, &ys, &uvs, &nv12)) {
                    // Pointers are stored, not copies of the planes. They are drawn again on later
                    // frames for which advanceYuv reports nothing new, so the memory behind them
                    // has to last until the next decode.
                    st.fgY = py;
                    st.fgUV = puv;
                    st.fgV = pv;
                    st.fgYStride = ys;
                    st.fgUVStride = uvs;
                    st.fgNv12 = nv12;
                    st.planesValid = true;
                }
            }
            // False from advanceYuv can simply mean that the present picture still holds, so the
            // test here is planesValid. Until a first set of planes has arrived, the RGBA route
            // below is used.
            if (previewOnly && live.chromaEnabled && !hasCrop && st.planesValid) {
                R.drawYuvKeyed(st.fgY, st.fgUV, st.fgV, st.fgYStride, st.fgUVStride, fw, fh,
                               st.fgNv12, rl, rt, rw, rh, live.keyR, live.keyG, live.keyB,
                               live.threshold, live.softness, live.spill, angleCpu, 1.0f,
                               st.fgDecoder->yuvColor());
            } else {
                advance(R, st.fgDecoder.get(), st.fgTexture, fw, fh, st.fgPixels, st.fgLastUs,
                        st.sourceSec, dur, force, previewOnly, capW, capH, scratch);
                if (st.fgTexture) {
                    // A crop within a thousandth of the whole picture on all four values counts as
                    // no crop, which absorbs rounding in the fractions.
                    const bool cropActive = !(std::fabs(tu) < 0.001f && std::fabs(tv) < 0.001f
                                              && std::fabs(tw - 1) < 0.001f
                                              && std::fabs(th - 1) < 0.001f);
                    if (live.chromaEnabled)
                        R.drawTextureKeyedRotated(st.fgTexture, rl, rt, rw, rh, live.keyR,
                                                  live.keyG, live.keyB, live.threshold,
                                                  live.softness, live.spill, angleCpu, 1.0f, tu,
                                                  tv, tw, th);
                    else if (cropActive && angleCpu == 0.0f)
                        R.drawTextureKeyedMode(st.fgTexture, rl, rt, rw, rh, 0, 0, 1, 0, 0, 0, 0,
                                               1.0f, tu, tv, tw, th);
                    else
                        R.drawTextureRotated(st.fgTexture, rl, rt, rw, rh, angleCpu, 1.0f);
                }
            }
        }
        // fgMs includes the foreground's draw calls, while bgMs stops before the background is
        // drawn. The draw figure in the log is what remains of the total after both.
        fgMs = msSince(f0);
    }

    // Overlay.
    if (st.overlayTexture && st.overlayWidth > 0 && st.overlayHeight > 0) {
        // The overlay's width is a share of the box and its height keeps the aspect: scale 0.25 in
        // a box 1920 wide makes a 400 x 200 picture 480 x 240.
        const double drawW = live.overlayScale * w;
        const double drawH = static_cast<double>(st.overlayHeight) * drawW / st.overlayWidth;
        const double cx = live.overlayPosX * w + x, cy = live.overlayPosY * h + y;
        R.drawTextureRotated(st.overlayTexture, static_cast<int32_t>(cx - drawW / 2),
                             static_cast<int32_t>(cy - drawH / 2), static_cast<int32_t>(drawW),
                             static_cast<int32_t>(drawH),
                             static_cast<float>(live.overlayRotationDeg), 1.0f);
    }

    // Scissor and clip limits would otherwise carry over to whatever the renderer draws next. An
    // early return added above would have to restore them as well.
    R.disableScissor();
    R.setChromaClip(0.0f, 1.0f, false);

    const int n = gFrameCount.fetch_add(1);
    if (n % 30 == 0) {
        const double total = msSince(t0);
        std::fprintf(stderr,
                     "[StudioComp] frame#%d total=%.1fms fgAdvance=%.1fms bgAdvance=%.1fms "
                     "draw=%.1fms (fg %dx%d preview=%d cap=%dx%d)\n",
                     n, total, fgMs, bgMs, total - fgMs - bgMs, st.fgWidth, st.fgHeight,
                     previewOnly, capW, capH);
    }
}

void StudioComp::advance(GlRenderer& R, IVideoDecoder* dec, uint32_t& texture, int32_t w,
                         int32_t h, std::vector<uint8_t>& pixels, int64_t& last, double t,
                         double loop, bool force, bool downscale, int32_t capW, int32_t capH,
                         std::vector<uint8_t>& scratch)
{
    // On any return before the upload, texture stays as it was and the caller goes on showing the
    // last picture.
    if (!dec || !dec->isOpen() || w < 1 || h < 1 || pixels.empty())
        return;
    const auto t0 = std::chrono::steady_clock::now();
    // Time wraps at the clip's length: 12.5 s in a 10 s clip becomes 2.5 s. A length of 0.01 s or
    // less counts as unknown, and the time is used as it is.
    if (loop > 0.01)
        t = std::fmod(t, loop);
    const int64_t u = static_cast<int64_t>(t * 1e6);
    int cap = 150;
    bool seek = false;
    // Decoding forward is allowed while the last picture is at most 1 s behind the target or 0.5 s
    // ahead of it. When a 10 s clip wraps, last is near 9960000 and u near 0, which falls outside
    // and leads to a seek.
    const bool inWindow = last >= 0 && last >= u - 1000000 && last <= u + 500000;
    if (!force && (last < 0 || inWindow)) {
        // With a picture already on screen, at most 8 are decoded per call, so a clip that lags
        // catches up over several frames instead of stalling one. Without a texture there is
        // nothing to show meanwhile: near the start it decodes forward, further in it seeks.
        if (texture)
            cap = 8;
        else if (t <= 0.3)
            cap = 150;
        else
            seek = true;
    } else {
        seek = true;
    }
    if (seek) {
        // A seek may land on a key frame before t, so up to 150 pictures may be decoded to reach
        // it. Clearing last also makes sure that the early return below is not taken.
        dec->seek(t);
        last = -1;
        cap = 150;
    }
    // Length of one picture in microseconds, 40000 at 25 fps. With no usable frame rate it is 1,
    // so decoding goes on until last reaches u.
    const int64_t d = dec->fps() > 0.1 ? static_cast<int64_t>(1e6 / dec->fps()) : 1;
    if (texture && last >= 0 && u < last + d)
        return;
    const int steps =
        decodeUpTo(dec, last, u, d, cap, [&] { return dec->decodeFrameRgba(pixels.data()); });
    if (steps == 0)
        return;
    const double decodeMs = msSince(t0);
    const auto u0 = std::chrono::steady_clock::now();
    const uint8_t* src = pixels.data();
    int32_t uw = w, uh = h;
    // Limits upload cost in previews. 1920 x 1080 is 2073600 pixels and stays whole; 3840 x 2160
    // is above the limit, and with a cap of 1280 x 720 its sides become 1280 and 1280 * 2160 /
    // 3840 = 720. The products are 64-bit so that large sides cannot overflow. scratch is shared
    // by both clips, so it must be uploaded before the next advance.
    if (downscale && static_cast<int64_t>(w) * h > 2600000) {
        const int32_t m = std::max(capW, capH), n = std::max(w, h);
        if (m > 0 && m < n) {
            uw = std::max(2, evenDown(static_cast<int32_t>(static_cast<int64_t>(m) * w / n)));
            uh = std::max(2, evenDown(static_cast<int32_t>(static_cast<int64_t>(m) * h / n)));
            downscaleBox(pixels.data(), w, h, scratch, uw, uh);
            src = scratch.data();
        }
    }
    texture = R.uploadTexture(texture, src, uw, uh);
    const int n = gAdvanceCount.fetch_add(1);
    if (n % 30 == 0)
        std::fprintf(stderr, "[StudioComp] advance: steps=%d decode=%.1fms upload=%.1fms seek=%d (src %dx%d)\n",
                     steps, decodeMs, msSince(u0), seek, w, h);
}

bool StudioComp::advanceYuv(IVideoDecoder* dec, int32_t w, int32_t h, int64_t& last, double t,
                            double loop, bool force, const uint8_t** y, const uint8_t** uv,
                            const uint8_t** v, int32_t* yStride, int32_t* uvStride, bool* nv12)
{
    if (!dec || !dec->isOpen() || w < 1 || h < 1)
        return false;
    if (loop > 0.01)
        t = std::fmod(t, loop);
    const int64_t u = static_cast<int64_t>(t * 1e6);
    int cap = 150;
    bool seek = false;
    const bool inWindow = last >= 0 && last >= u - 1000000 && last <= u + 500000;
    // Same time window as in advance, but with no texture to consult: last < 0 alone marks a first
    // picture, which is decoded forward up to 0.3 s and reached by a seek beyond that.
    if (!force && last < 0) {
        cap = 150;
        seek = t > 0.3;
    } else if (!force && inWindow) {
        cap = 8;
    } else {
        seek = true;
    }
    if (seek) {
        dec->seek(t);
        last = -1;
        cap = 150;
    }
    const int64_t d = dec->fps() > 0.1 ? static_cast<int64_t>(1e6 / dec->fps()) : 1;
    // False here means that the planes handed out earlier still cover time t, not that decoding
    // failed.
    if (!seek && last >= 0 && u < last + d)
        return false;
    const int steps = decodeUpTo(dec, last, u, d, cap, [&] {
        return dec->decodeFrameYuv(y, uv, v, yStride, uvStride, nv12);
    });
    // The third plane is not required, since NV12 keeps both chroma channels in the second one.
    return steps > 0 && *y && *uv;
}

void StudioComp::downscaleBox(const uint8_t* src, int32_t sw, int32_t sh, std::vector<uint8_t>& dst,
                              int32_t dw, int32_t dh)
{
    // Each target pixel is the plain average of the source block it covers. assign reuses the
    // vector's memory when it is already large enough.
    dst.assign(static_cast<size_t>(dw) * dh * 4, 0);
    for (int32_t j = 0; j < dh; ++j) {
        // Blocks meet without gaps or overlap when shrinking: 5 rows into 2 give rows 0 to 1 and 2
        // to 4. The max keeps a block at least one row high, so the pixel count n cannot be zero,
        // and the min keeps it inside the picture.
        int32_t y0 = static_cast<int32_t>(static_cast<int64_t>(sh) * j / dh);
        int32_t y1 = std::max(y0 + 1, static_cast<int32_t>(static_cast<int64_t>(sh) * (j + 1) / dh));
        y1 = std::min(y1, sh);
        for (int32_t i = 0; i < dw; ++i) {
            int32_t x0 = static_cast<int32_t>(static_cast<int64_t>(sw) * i / dw);
            int32_t x1 = std::max(x0 + 1, static_cast<int32_t>(static_cast<int64_t>(sw) * (i + 1) / dw));
            x1 = std::min(x1, sw);
            uint64_t sum[4] = {0, 0, 0, 0};
            for (int32_t yy = y0; yy < y1; ++yy)
                for (int32_t xx = x0; xx < x1; ++xx)
                    for (int c = 0; c < 4; ++c)
                        sum[c] += src[(static_cast<size_t>(yy) * sw + xx) * 4 + c];
            // The division drops the remainder: channel values 10, 20, 30 and 41 add up to 101 and
            // give 25.
            const uint64_t n = static_cast<uint64_t>(y1 - y0) * (x1 - x0);
            for (int c = 0; c < 4; ++c)
                dst[(static_cast<size_t>(j) * dw + i) * 4 + c] = static_cast<uint8_t>(sum[c] / n);
        }
    }
}

} // namespace tarnwick
