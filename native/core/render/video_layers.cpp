// Video input layers of a render run: playlists of clips and stills, studio composites,
// per-file watermarks and tracking effects.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/image/image_loader.h"
#include "core/render/layer_math.h"
#include "core/render/render_run.h"

namespace tarnwick {

// Fills out on every call, pending or not; the return value alone tells whether the update is to
// be used.
bool RenderRun::hasLive(StudioPreviewUpdate& out) const
{
    out = engine.liveUpdate();
    return out.pending;
}

// Draws the inputs in list order, so a later one lands over an earlier one. An input with studio
// enabled but no composite state falls back to its playlist. Both lists bound the loop, because
// the draw methods use the same i for the job's inputs and for their state.
void RenderRun::drawVideoInputs(double t, int32_t f)
{
    if (f < 3)
        std::fprintf(stderr, "[RenderEngine] Frame %d: drawing %zu video inputs\n", f,
                     job.videoInputs.size());
    for (size_t i = 0; i < job.videoInputs.size() && i < inputs.size(); ++i) {
        const VideoInputSpec& in = job.videoInputs[i];
        if (in.studio.enabled && i < studios.size() && studios[i])
            drawStudioInput(i, t, f);
        else if (!in.files.empty())
            drawPlaylist(i, t, f);
        // Settles a clear that the layer left pending, for example after a still that failed to
        // load, before the next layer draws.
        flushClear();
    }
    // Covers a job without inputs, where the loop body never runs.
    flushClear();
}

// Chooses the settings, draws the composite, then puts tracking and the watermark over it in the
// same box. The composite has to come first: the tracking time is read from st.sourceSec, and
// renderFrame takes st by mutable reference.
void RenderRun::drawStudioInput(size_t i, double t, int32_t f)
{
    const VideoInputSpec& in = job.videoInputs[i];
    StudioLiveSettings settings = StudioLiveSettings::fromSpec(in.studio, t);
    StudioPreviewUpdate upd;
    const bool live = hasLive(upd);
    // A live update replaces the whole struct, segments and key values included. Its scrubSec then
    // takes the place of the run's t.
    if (job.studioLive && live) {
        settings = upd.studio;
        settings.timeSec = upd.scrubSec;
    }
    // Stands after the live branch so that a frozen job stays at 0 even when an update carries a
    // scrub time.
    if (job.videoFreeze)
        settings.timeSec = 0;
    const LayerRect box{in.posX, in.posY, in.width, in.height};
    StudioCompState& st = *studios[i];
    StudioComp::renderFrame(*renderer, box.x, box.y, box.w, box.h, in.studio, st, settings,
                            backdrop, preview, W, H, studioScratch);
    const TrackingSpec& tracking = live ? upd.tracking : in.studio.tracking;
    // With a live update the sample is taken at the tracking's own startSec, independent of the
    // scrub position.
    const double sampleTime = live ? tracking.startSec : st.sourceSec;
    if (f < 3)
        std::fprintf(stderr, "[RenderEngine] STUDIO_FX: live=%d en=%d type=%s strength=%.0f t=%.2f\n",
                     live, tracking.enabled, tracking.type.c_str(), tracking.blurStrength, sampleTime);
    if (tracking.enabled) {
        TrackingSample s = trackingSampleAt(tracking, sampleTime);
        if (s.found)
            drawTracking(tracking, s, box);
    }
    const VideoInputState& vs = inputs[i];
    if (in.studio.watermark.enabled && vs.studioWatermark.w > 0 && vs.studioWatermark.h > 0)
        drawWatermark(in.studio.watermark, vs.studioWatermark, box, t);
}

// Takes the decoder's next picture into a SavedYuv and returns its timestamp in microseconds, or
// -1 when no picture came. The size goes into st, so the two pictures of a blend pair share one
// size.
int64_t RenderRun::saveYuv(VideoInputState& st, IVideoDecoder& dec, SavedYuv& into, int32_t rotation)
{
    int32_t ys = 0, uvs = 0;
    bool nv12 = false;
    if (!dec.takeFrameYuv(into.y, into.u, into.v, ys, uvs, nv12))
        return -1;
    st.picW = dec.width();
    st.picH = dec.height();
    into.yStride = ys;
    into.uvStride = uvs;
    into.nv12 = nv12;
    into.rotation = rotation;
    into.color = dec.yuvColor();
    const int64_t pts = dec.lastFramePts();
    // A negative timestamp becomes 0, so that a picture without one is not mistaken for the -1 of
    // a failed take.
    return pts < 0 ? 0 : pts;
}

// Maps the run time to a file and a second inside it, places the decoder when the file changes or
// loops, takes the picture that is due and draws it, then adds watermark and tracking. The last
// picture is kept in st between calls, so a call that needs no new one draws it again.
void RenderRun::drawPlaylist(size_t i, double t, int32_t f)
{
    const VideoInputSpec& in = job.videoInputs[i];
    VideoInputState& st = inputs[i];
    const LayerRect box{in.posX, in.posY, in.width, in.height};

    // 1. Current file.
    double local = 0;
    // The playlist loops: with a total of 12, t = 17 gives local 5. A total of 0 is kept away from
    // fmod, which would return NaN.
    if (!job.videoFreeze)
        local = st.total > 0 ? std::fmod(t, st.total) : 0;
    int32_t k = 0;
    // The last start that is not after local wins, which relies on starts in rising order. With
    // starts 0, 4 and 10 and local 5, k is 1.
    for (size_t n = 0; n < st.starts.size(); ++n)
        if (st.starts[n] <= local)
            k = static_cast<int32_t>(n);
    const VideoFileSpec& file = in.files[k];
    // Seconds within the source file: local 5, start 4 and splitStartSec 2 give s = 3, so T is
    // 3000000 microseconds.
    const double s = local - st.starts[k] + file.splitStartSec;
    const int64_t T = static_cast<int64_t>(s * 1e6);

    // 3-4. Rewind and switch.
    const bool rewind = k == st.current && st.lastPts >= 0 && s * 1e6 + 500000 < st.lastPts;
    bool justSwitched = false;
    // rewind is set when the wanted time lies more than 500000 microseconds before the last
    // picture, as when a playlist of one file loops. A smaller step back does not cost a seek.
    if (k != st.current || rewind) {
        const int32_t prev = st.current;
        // Forgets the old position. A lastPts of -1 sends the stepping below to its frame count,
        // and clearing hasPair and hasSaved keeps a picture of the previous file from being drawn
        // for the new one.
        st.current = k;
        st.frameCounter = -1;
        st.lastPts = st.curPts = st.nextPts = -1;
        st.hasPair = false;
        st.hasSaved = false;
        justSwitched = true;
        // A still is loaded at the switch alone; later calls draw the texture kept in st.
        if (file.isImage) {
            LoadedImage img = ImageLoader::loadImage(file.path);
            if (img.pixels) {
                st.texture = renderer->uploadTexture(st.texture, img.pixels, img.width, img.height);
                st.texW = img.width;
                st.texH = img.height;
            } else {
                // A size of 0 makes the drawing part return early while this file stays current,
                // so a failed load is not repeated for each frame.
                st.texW = st.texH = 0;
                std::fprintf(stderr, "[RenderEngine] Still picture could not be loaded: %s\n",
                             file.path.c_str());
            }
            releaseLoadedImage(img);
        } else {
            if (prev >= 0 && prev != k) {
                auto& dp = st.decoders[prev];
                auto& dk = st.decoders[k];
                const VideoFileSpec& pf = in.files[prev];
                // Two parts cut from one source: swapping the slots carries the open decoder over
                // to k, so the switch costs a seek and not a reopen.
                if (!pf.isImage && pf.path == file.path && dp && dp->isOpen() && dp.get() != dk.get()) {
                    std::swap(dp, dk);
                    std::fprintf(stderr,
                                 "[RenderEngine] Decoder reused (same source): fileIdx %d->%d (seek, no reopen)\n",
                                 prev, k);
                } else if (dp && dp->isOpen()) {
                    dp->close();
                    std::fprintf(stderr, "[RenderEngine] Decoder closed: prev fileIdx=%d (slot switched to %d)\n",
                                 prev, k);
                }
            }
            IVideoDecoder* dec = st.decoders[k].get();
            // An open decoder, carried over by the swap or kept for a rewind, passes by this and
            // is just seeked.
            if (!dec->isOpen()) {
                const bool ok = dec->open(file.path);
                std::fprintf(stderr, "[RenderEngine] Decoder lazy open: fileIdx=%d %s → %s\n", k,
                             file.path.c_str(), ok ? "OK" : "FAIL");
                // A rotation of 0 from the decoder leaves the value already in rotations[k].
                if (ok && dec->rotationDeg() != 0)
                    st.rotations[k] = dec->rotationDeg();
            } else if (rewind) {
                std::fprintf(stderr, "[RenderEngine] Decoder loop seek: fileIdx=%d (rewind, no reopen)\n", k);
            }
            // Near the part's start the seek goes to splitStartSec and the stepping decodes
            // forward: s = 2.4, splitStartSec 2 and 25 pictures a second give a skip of 10. The
            // stepping repeats this test against 1.0 to know where decoding began, so the two must
            // change together.
            if (dec->isOpen()) {
                // Far into the part: seek straight to the wanted time instead of decoding
                // up to it from the part's start.
                if (s - file.splitStartSec > 1.0)
                    dec->seek(s);
                else
                    dec->seek(file.splitStartSec);
            }
        }
    }

    // A still without a usable texture ends the call here, so its watermark and tracking are left
    // out as well.
    if (file.isImage) {
        // 7. Still picture.
        if (!st.texture || st.texW < 1 || st.texH < 1)
            return;
        LayerRect r = box;
        if (file.scaleMode == "fit") {
            float a = static_cast<float>(st.texW) / st.texH;
            if (quarterTurn(file.rotation))
                a = static_cast<float>(st.texH) / st.texW;
            r = fitRect(box, a);
        }
        // A fitted still may not cover the box, so the pending clear has to be done before it is
        // drawn.
        flushClear();
        if (file.cropW >= 1 && file.cropH >= 1)
            renderer->drawTextureCropped(st.texture, r.x, r.y, r.w, r.h, file.cropX, file.cropY,
                                         file.cropW, file.cropH, st.texW, st.texH, 1.0f);
        else
            renderer->drawTexture(st.texture, r.x, r.y, r.w, r.h, 1.0f);
    } else {
        IVideoDecoder* dec = st.decoders[k].get();
        // A decoder that did not open draws no picture, yet the watermark and tracking after this
        // branch still run.
        if (dec && dec->isOpen()) {
            // 5. Stepping.
            const double r = st.rates[k] > 0 ? st.rates[k] : 30.0;
            bool needNew = false;
            int32_t skip = 0;
            // Without a timestamp the position is counted in pictures, with n as r * s rounded.
            // When n equals frameCounter, as when the output runs faster than the clip, no new
            // picture is taken.
            if (st.lastPts < 0) {
                const int32_t n = static_cast<int32_t>(std::llround(r * s));
                if (st.frameCounter != n) {
                    needNew = true;
                    if (justSwitched || st.frameCounter < 0) {
                        // Counted from where the decoder was just placed.
                        const double from = (s - file.splitStartSec > 1.0) ? s : file.splitStartSec;
                        skip = static_cast<int32_t>(std::llround(r * (s - from)));
                    } else if (st.frameCounter < n) {
                        // Going from picture 10 to 13 skips 2, so the next one taken is the wanted
                        // one.
                        skip = n - st.frameCounter - 1;
                    }
                    // Bounds the catch-up decoding in one call.
                    skip = std::clamp(skip, 0, 30);
                    st.frameCounter = n;
                }
            } else {
                // P is the clip's period in microseconds; a step is due once T has passed lastPts
                // minus half a period. At 25 pictures a second P is 40000: with lastPts 1000000
                // and T 1100000, d is 120000 and skip is 2, so the third picture on, near 1120000,
                // is taken.
                const int64_t P = static_cast<int64_t>(1e6 / r);
                const int64_t d = T + P / 2 - st.lastPts;
                if (d > 0) {
                    needNew = true;
                    skip = static_cast<int32_t>(std::max<int64_t>(0, d / P - 1));
                    st.frameCounter += skip + 1;
                }
            }

            // 6. Drawing.
            if (dec->supportsOES()) {
                // This kind of decoder is asked for the time s itself and answers with a texture,
                // so needNew and skip play no part here.
                uint32_t tex = 0;
                if (dec->frameOes(s, 0.0, false, &tex) && tex) {
                    LayerRect rr = box;
                    if (file.scaleMode == "fit" && dec->height() > 0)
                        rr = fitRect(box, seenAspect(dec->width(), dec->height(), dec->sampleAspect()));
                    float u0 = 0, v0 = 0, uw = 1, vh = 1;
                    // The crop is passed on as fractions of the picture: cropX 480 in a width of
                    // 1920 gives u0 = 0.25.
                    if (file.cropW > 0 && file.cropH > 0 && dec->width() > 0 && dec->height() > 0) {
                        u0 = static_cast<float>(file.cropX) / dec->width();
                        v0 = static_cast<float>(file.cropY) / dec->height();
                        uw = static_cast<float>(file.cropW) / dec->width();
                        vh = static_cast<float>(file.cropH) / dec->height();
                    }
                    flushClear();
                    renderer->drawTextureKeyedMode(tex, rr.x, rr.y, rr.w, rr.h, 0, 0, 1, 0, 0, 0, 0,
                                                   1.0f, u0, v0, uw, vh);
                }
            } else {
                const int32_t rot = st.rotations[k];
                // Blending keeps two neighbouring pictures, a at curPts and b at nextPts, and
                // moves them by their timestamps alone, without needNew or skip.
                if (st.blend[k]) {
                    if (!st.hasPair) {
                        int64_t pa = saveYuv(st, *dec, st.a, rot);
                        if (pa >= 0) {
                            st.curPts = st.lastPts = pa;
                            st.hasSaved = true;
                            int64_t pb = saveYuv(st, *dec, st.b, rot);
                            // When no second picture comes, nextPts equals curPts, so the pair
                            // still counts as filled and the first one is drawn.
                            st.nextPts = pb >= 0 ? pb : st.curPts;
                            st.hasPair = true;
                        }
                    }
                    if (st.hasPair) {
                        // Moves the pair on until b reaches T. The swap turns the old b into a
                        // without copying planes, and b is then filled anew. Ten shifts bound the
                        // decoding in one call; a pair still behind T goes on in the next.
                        for (int shifts = 0; shifts < 10 && st.nextPts < T; ++shifts) {
                            std::swap(st.a, st.b);
                            const int64_t prevCur = st.nextPts;
                            st.curPts = st.nextPts;
                            int64_t pb = saveYuv(st, *dec, st.b, rot);
                            // An empty take is tried once more before it counts as the end of the
                            // clip.
                            if (pb < 0)
                                pb = saveYuv(st, *dec, st.b, rot);
                            if (pb < 0) {
                                std::fprintf(stderr,
                                             "[RenderEngine] BLEND_EOF fileIdx=%d outFrame=%d shifts=%d curPts=%lld targetPts=%lld\n",
                                             k, f, shifts, static_cast<long long>(st.curPts),
                                             static_cast<long long>(T));
                                // With b a copy of a and both timestamps equal, the last picture
                                // is held whichever of the two is drawn.
                                st.b = st.a;
                                st.nextPts = st.curPts;
                                break;
                            }
                            if (pb <= prevCur) {
                                std::fprintf(stderr,
                                             "[RenderEngine] BLEND_MONO fileIdx=%d outFrame=%d nxPts=%lld <= curPts=%lld\n",
                                             k, f, static_cast<long long>(pb),
                                             static_cast<long long>(st.curPts));
                                // A timestamp that does not rise ends the shifting, and nextPts is
                                // kept from falling below curPts, since the mix divides by their
                                // distance.
                                st.nextPts = st.curPts;
                                break;
                            }
                            st.nextPts = pb;
                        }
                        // The rewind test reads lastPts, so it has to follow the pair.
                        st.lastPts = st.curPts;
                    }
                } else if (needNew) {
                    // Skipped pictures are decoded but not saved. A gap above 30 is closed over
                    // later calls, since lastPts takes the time of the picture really reached.
                    for (int32_t n = 0; n < std::min(skip, 30); ++n) {
                        const uint8_t *y, *u, *v;
                        int32_t ys, uvs;
                        bool nv;
                        if (!dec->decodeFrameYuv(&y, &u, &v, &ys, &uvs, &nv))
                            break;
                    }
                    int64_t p = saveYuv(st, *dec, st.a, rot);
                    if (p >= 0) {
                        st.lastPts = p;
                        st.hasSaved = true;
                        if (st.fractional[k])
                            st.emptyDecodes[k] = 0;
                    } else if (st.fractional[k]) {
                        // Counts empty takes in a row, as a success sets the count back to 0. The
                        // third one turns fractional off for this file.
                        if (++st.emptyDecodes[k] > 2) {
                            std::fprintf(stderr,
                                         "[RenderEngine] Fractional sampling: 3 null frames for fileIdx=%d → reverting to floor path\n",
                                         k);
                            st.fractional[k] = false;
                            st.emptyDecodes[k] = 0;
                        }
                    }
                }
                if (f < 3)
                    std::fprintf(stderr, "[RenderEngine] Video[%zu] hasSavedYUV=%d texId=%u texW=%d\n", i,
                                 st.hasSaved, st.texture, st.texW);
                if (st.hasSaved && st.picW > 0 && st.picH > 0) {
                    LayerRect rr = box;
                    if (file.scaleMode == "fit") {
                        float a = seenAspect(st.picW, st.picH, dec->sampleAspect());
                        // A quarter turn swaps the sides: an aspect of 1.78 becomes 0.56.
                        if (quarterTurn(st.a.rotation))
                            a = 1.0f / a;
                        rr = fitRect(box, a);
                    }
                    if (f < 3)
                        std::fprintf(stderr,
                                     "[RenderEngine] [CDEBUG] RENDER tex=%dx%d rot=%d crop=%d,%d,%d,%d rawSpace=%d mode=%s\n",
                                     st.picW, st.picH, rot, file.cropX, file.cropY, file.cropW,
                                     file.cropH, file.cropIsRawSpace, file.scaleMode.c_str());
                    const SavedYuv* pic = &st.a;
                    float mix = 0;
                    if (st.blend[k] && st.hasPair) {
                        // The share of b, from where T lies between the two: curPts 1000000,
                        // nextPts 1040000 and T 1010000 give 0.25. The lower bound of 1 avoids a
                        // division by zero for a held last picture, whose mix then clamps to 1 at
                        // any later T.
                        mix = static_cast<float>(std::clamp(
                            static_cast<double>(T - st.curPts)
                                / static_cast<double>(std::max<int64_t>(st.nextPts - st.curPts, 1)),
                            0.0, 1.0));
                        st.blendMin = std::min(st.blendMin, mix);
                        st.blendMax = std::max(st.blendMax, mix);
                        st.blendSum += mix;
                        ++st.blendSamples;
                        // Close to either end one picture is drawn alone, b from 0.98 up and a up
                        // to 0.02, which leaves the shortcuts below open to it.
                        if (mix >= 0.98f)
                            pic = &st.b;
                    }
                    // NV12 interleaves U and V in its second plane, so there is no third plane to
                    // pass.
                    auto vPlane = [](const SavedYuv& p) { return p.nv12 ? nullptr : p.v.data(); };
                    const bool mixing = st.blend[k] && st.hasPair && mix > 0.02f && mix < 0.98f;
                    // The first layer, covering the canvas one to one: no shader needed.
                    const bool wholeCanvas = i == 0 && fullViewport && !mixing && rot == 0
                                             && rr.x == 0 && rr.y == 0 && rr.w == W && rr.h == H
                                             && st.picW == W && st.picH == H
                                             && !(file.cropW > 0 && file.cropH > 0);
                    // Going under bypasses the shader, so blending, rotation, crop, full range and
                    // BT.2020 rule it out. rr must equal box because putVideoUnder scales to the
                    // input's own box and knows nothing of a fitted rectangle.
                    const bool plain = placeVideoUnder && fullViewport && !mixing && rot == 0
                                       && !(file.cropW > 0 && file.cropH > 0) && !pic->color.fullRange
                                       && pic->color.matrix != YuvMatrix::Bt2020 && rr.x == box.x
                                       && rr.y == box.y && rr.w == box.w && rr.h == box.h;
                    const bool under = plain && putVideoUnder(i, st, *pic);
                    // Runs the conversion only when the clip did not go under, since either one
                    // alone settles the picture.
                    const bool uploaded = !under && wholeCanvas && uploadWholeCanvas(*pic, st.picW, st.picH);
                    if (under || uploaded)
                        clearPending = false; // every pixel was written, or goes under
                    else
                        flushClear();
                    if (under || uploaded) {
                        // in the canvas already, or laid under it by the encoder
                    } else if (cpuCanvas) {
                        cpuCanvasMissed = true; // the run starts again on GL
                    } else if (mixing)
                        renderer->drawYuvBlend(st.a.y.data(), st.a.u.data(), vPlane(st.a),
                                               st.b.y.data(), st.b.u.data(), vPlane(st.b),
                                               st.a.yStride, st.a.uvStride, st.picW, st.picH, rr.x,
                                               rr.y, rr.w, rr.h, st.a.nv12, rot, file.cropX,
                                               file.cropY, file.cropW, file.cropH,
                                               file.cropIsRawSpace, mix, st.a.color);
                    else
                        renderer->drawYuv(pic->y.data(), pic->u.data(), vPlane(*pic), pic->yStride,
                                          pic->uvStride, st.picW, st.picH, rr.x, rr.y, rr.w, rr.h,
                                          pic->nv12, rot, file.cropX, file.cropY, file.cropW,
                                          file.cropH, file.cropIsRawSpace, pic->color);
                } else if (!st.hasSaved) {
                    // RGBA-only decoders.
                    const int32_t w = dec->width(), h = dec->height();
                    if (needNew && w > 0 && h > 0) {
                        // The cast comes first so that the product is computed in size_t and not
                        // in 32 bits.
                        st.rgba.resize(static_cast<size_t>(w) * h * 4);
                        if (dec->decodeFrameRgba(st.rgba.data())) {
                            st.texture = uploadPicture(st.texture, st.rgba.data(), w, h);
                            st.texW = w;
                            st.texH = h;
                            // Without timestamps lastPts stays at -1 and the stepping goes on
                            // counting pictures.
                            if (dec->lastFramePts() >= 0)
                                st.lastPts = dec->lastFramePts();
                        }
                    }
                    if (st.texture && st.texW > 0 && st.texH > 0) {
                        flushClear();
                        LayerRect rr = box;
                        if (file.scaleMode == "fit") {
                            float a = seenAspect(st.texW, st.texH, dec->sampleAspect());
                            if (quarterTurn(rot))
                                a = 1.0f / a;
                            rr = fitRect(box, a);
                        }
                        // The CPU canvas draws inside its own condition further down this chain: a
                        // refusal sets cpuCanvasMissed, and a success matches no later branch.
                        if (rot != 0)
                            renderer->drawTextureQuarterTurn(st.texture, rr.x, rr.y, rr.w, rr.h, rot, 1.0f);
                        else if (file.cropW >= 1 && file.cropH >= 1)
                            renderer->drawTextureCropped(st.texture, rr.x, rr.y, rr.w, rr.h, file.cropX,
                                                         file.cropY, file.cropW, file.cropH, st.texW,
                                                         st.texH, 1.0f);
                        else if (cpuCanvas && !cpuCanvas->draw(st.texture, rr.x, rr.y, rr.w, rr.h, 1.0f))
                            cpuCanvasMissed = true;
                        else if (!cpuCanvas)
                            drawPicture(st.texture, rr.x, rr.y, rr.w, rr.h, 1.0f);
                    }
                }
            }
        }
    }

    // 8. Watermark.
    flushClear();
    const TexRef& wm = st.watermarks[k];
    if (f < 3)
        std::fprintf(stderr,
                     "[RenderEngine] WM_DEBUG [engine_draw] frame=%d vi=%zu fileIdx=%d texId=%u imgW=%d imgH=%d\n",
                     f, i, k, wm.tex, wm.w, wm.h);
    // Placed in the input's whole box, not in the fitted rectangle of the picture.
    if (wm.tex && wm.w > 0 && wm.h > 0)
        drawWatermark(file.watermark, wm, box, t);

    // 9. Tracking.
    const TrackingSpec& tr = file.tracking;
    if (f < 3)
        std::fprintf(stderr,
                     "[RenderEngine] TRACK_DEBUG [engine] vi=%zu fileIdx=%d enabled=%d keyframes=%zu type=%s start=%.2f end=%.2f\n",
                     i, k, tr.enabled, tr.keyframes.size(), tr.type.c_str(), tr.startSec, tr.endSec);
    if (tr.enabled && !tr.keyframes.empty()) {
        // Sampling needs source seconds, so t goes through the same mapping as s: total 12, t =
        // 17, start 4 and splitStartSec 2 give 3.
        const double srcT = (st.total > 0 ? std::fmod(t, st.total) : t) - st.starts[k] + file.splitStartSec;
        TrackingSample smp = trackingSampleAt(tr, srcT);
        if (f < 3)
            std::fprintf(stderr,
                         "[RenderEngine] TRACK_DEBUG [engine] frame=%d t=%.2f srcT=%.2f got=%d pos=(%.3f,%.3f,%.3f,%.3f)\n",
                         f, t, srcT, smp.found, smp.x, smp.y, smp.w, smp.h);
        if (smp.found)
            drawTracking(tr, smp, box);
    }
}

// Converts the planes to RGBA on the CPU and writes them over the whole canvas. The caller must
// have checked that w and h equal the canvas size. On false nothing was written, and the caller
// takes its next way of drawing.
bool RenderRun::uploadWholeCanvas(const SavedYuv& pic, int32_t w, int32_t h)
{
    if (!canvasConverter.convert(pic.y.data(), pic.u.data(), pic.nv12 ? nullptr : pic.v.data(),
                                 pic.yStride, pic.uvStride, pic.nv12, w, h, pic.color, !cpuCanvas,
                                 canvasRgba))
        return false;
    if (cpuCanvas) {
        cpuCanvas->drawWholeCanvas(canvasRgba.data());
        return true;
    }
    glBindTexture(GL_TEXTURE_2D, renderer->canvasTexture());
    // Unpack settings are GL state that an earlier upload may have changed; a leftover row length
    // would skew the rows of this tightly packed buffer.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, canvasRgba.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    // The texture was written past the renderer's own draw calls, so it has to be told that the
    // canvas now holds a picture.
    renderer->markWholeCanvasDrawn();
    return true;
}

// Offers a clip as planes that the encoder lays under the canvas, and sets videoUnder to them.
// False means the clip has to be drawn into the canvas instead. The first clip fills the
// canvas-sized planes; later ones are scaled into their boxes on top of it.
bool RenderRun::putVideoUnder(size_t i, VideoInputState& st, const SavedYuv& pic)
{
    const VideoInputSpec& in = job.videoInputs[i];
    if (i == 0 && job.videoInputs.size() == 1 && st.picW == W && st.picH == H) {
        // This points into the input's own saved picture, so that picture must stay unchanged
        // until videoUnder has been read.
        videoUnder = &pic; // as it is: no copy
    } else {
        if (i == 0) {
            // swscale's vector readers may load past a plane's last row: room is kept
            // allocated after each plane so the reads stay inside the allocation.
            constexpr size_t kReadSlack = 256;
            stackedUnder.y.reserve(static_cast<size_t>(W) * H + kReadSlack);
            stackedUnder.u.reserve(static_cast<size_t>(W) * H / 4 + kReadSlack);
            stackedUnder.v.reserve(static_cast<size_t>(W) * H / 4 + kReadSlack);
            stackedUnder.y.resize(static_cast<size_t>(W) * H);
            stackedUnder.u.resize(static_cast<size_t>(W) * H / 4);
            stackedUnder.v.resize(static_cast<size_t>(W) * H / 4);
            stackedUnder.yStride = W;
            stackedUnder.uvStride = W / 2;
            stackedUnder.nv12 = false;
            // The first clip sets the colour description for the shared planes; later clips are
            // compared with it because one frame can carry just one matrix.
            stackedUnder.color = pic.color;
        } else {
            // A box goes under only over the first clip's planes, in their matrix, on even
            // bounds inside the canvas, and before anything is drawn that must stay above it.
            const bool even = ((in.posX | in.posY | in.width | in.height) & 1) == 0;
            // Chroma planes have half the width and height, so an odd edge would fall inside a
            // chroma sample. The bounds are checked before the offsets below are formed, which
            // would otherwise point outside the planes.
            if (videoUnder != &stackedUnder || pic.color.matrix != stackedUnder.color.matrix || !even || in.posX < 0
                || in.posY < 0 || in.posX + in.width > W || in.posY + in.height > H || !drawnRects().empty())
                return false;
        }
        const PlaneScaler::Source from{pic.y.data(), pic.u.data(), pic.nv12 ? nullptr : pic.v.data(), pic.yStride,
                                       pic.uvStride, pic.nv12, st.picW, st.picH};
        // With W = 1920, posX 100 and posY 200 the chroma offset is 960 * 100 + 50 = 96050, and
        // the luma offset is 1920 * 200 + 100 = 384100.
        const size_t chroma = static_cast<size_t>(W / 2) * (in.posY / 2) + in.posX / 2;
        const PlaneScaler::Target into{stackedUnder.y.data() + static_cast<size_t>(W) * in.posY + in.posX,
                                       stackedUnder.u.data() + chroma, stackedUnder.v.data() + chroma, W, W / 2,
                                       in.width, in.height};
        if (!st.underScaler.scale(from, into))
            return false;
        videoUnder = &stackedUnder;
    }
    // The first clip makes the canvas transparent so the planes show through. Later clips need no
    // clear, as they are refused once anything has been drawn.
    if (i == 0) {
        if (cpuCanvas)
            cpuCanvas->clear();
        else
            renderer->clearDrawnToTransparent();
    }
    return true;
}

// Decides from the job alone, before any picture is decoded, whether the clips may go under the
// layers. drawPlaylist and putVideoUnder still test each picture.
bool RenderRun::layersCanGoOverVideo() const
{
    if (preview || job.videoInputs.empty() || !job.lbandImagePaths.empty() || job.logoStudio.enabled)
        return false;
    // The first clip is the base for the others, so it has to cover the canvas exactly. (W | H) &
    // 1 is set when either side is odd, which half-size chroma planes cannot match.
    const VideoInputSpec& first = job.videoInputs[0];
    if (first.posX != 0 || first.posY != 0 || first.width != W || first.height != H || (W | H) & 1)
        return false;
    // Stills are drawn into the canvas and crops go through the shader: such a first clip
    // stays in the canvas. Tracking blurs what lies under it and a studio composite draws
    // through its own passes: with either, every clip stays in the canvas.
    const bool firstPlain = !first.files.empty() && std::none_of(first.files.begin(), first.files.end(), [](const VideoFileSpec& f) {
        return f.isImage || (f.cropW > 0 && f.cropH > 0);
    });
    return firstPlain && std::none_of(job.videoInputs.begin(), job.videoInputs.end(), [](const VideoInputSpec& in) {
        return in.studio.enabled || in.files.empty()
               || std::any_of(in.files.begin(), in.files.end(), [](const VideoFileSpec& f) { return f.tracking.enabled; });
    });
}

// Narrows layersCanGoOverVideo to jobs whose remaining layers the CPU canvas can draw. It looks at
// the job's settings; cpuCanvasFits checks the opened decoders and loaded pictures.
bool RenderRun::layersCanSkipGl() const
{
    // A live studio job may move and scale its layers while it runs: those need GL.
    if (!layersCanGoOverVideo() || job.studioLive)
        return false;
    // Every clip goes under the layers as planes: one plain file each, nothing drawn on it.
    const bool clipsGoUnder = std::all_of(job.videoInputs.begin(), job.videoInputs.end(), [](const VideoInputSpec& in) {
        if (in.files.size() != 1)
            return false;
        const VideoFileSpec& clip = in.files[0];
        // A clip's watermark is refused because drawWatermark goes straight to the GL renderer.
        return !clip.isImage && !clip.watermark.enabled && !(clip.cropW > 0 && clip.cropH > 0);
    });
    if (!clipsGoUnder)
        return false;
    // A picture folder counts only with at least one frame; a folder path with a total of 0 does
    // not force GL.
    const bool gfx = !job.gfxClipPath.empty() || (!job.gfxPngDir.empty() && job.gfxTotalFrames > 0);
    const bool animatedLogo = !job.logoClipPath.empty() || (!job.logoPngDir.empty() && job.logoTotalFrames > 0);
    if (gfx || animatedLogo || job.logoChromaEnabled || !job.textInputs.empty() || !job.templateStickerInputs.empty()
        || !job.timestampSegments.empty() || !job.exclusivePngPath.empty())
        return false;
    // Cropped or zooming stickers are scaled by the shader.
    return std::none_of(job.stickerInputs.begin(), job.stickerInputs.end(), [](const StickerInputSpec& s) {
        return (s.cropW >= 1 && s.cropH >= 1) || s.inAnimation == "zoomin";
    });
}

// Checks what is known once the decoder is open: its size, rotation, kind of output and blending.
// These match the conditions in drawPlaylist and putVideoUnder, so a change there belongs here
// too; otherwise the run starts on the CPU canvas and has to start again on GL.
bool RenderRun::clipFitsCpuCanvas(size_t i) const
{
    const VideoInputState& st = inputs[i];
    const VideoInputSpec& in = job.videoInputs[i];
    if (st.decoders.size() != 1 || in.files.size() != 1)
        return false;
    const IVideoDecoder* dec = st.decoders[0].get();
    if (!dec || !dec->isOpen() || dec->supportsOES() || dec->width() < 1 || dec->height() < 1 || st.rotations[0] != 0
        || st.blend[0])
        return false;
    // Scaled into its box as it stands: a fitted clip must fill the box exactly.
    const LayerRect box{in.posX, in.posY, in.width, in.height};
    // A clip of 1280x720 fills a 640x360 box and passes, given square pixels; one of 640x480 would
    // leave bars and does not.
    if (in.files[0].scaleMode == "fit") {
        const LayerRect fitted = fitRect(box, seenAspect(dec->width(), dec->height(), dec->sampleAspect()));
        if (fitted.x != box.x || fitted.y != box.y || fitted.w != box.w || fitted.h != box.h)
            return false;
    }
    // The first clip's box is not tested here, since layersCanGoOverVideo requires it to be the
    // whole canvas.
    if (i == 0)
        return true;
    // A box goes over the first clip's planes on even bounds inside the canvas.
    return ((in.posX | in.posY | in.width | in.height) & 1) == 0 && in.posX >= 0 && in.posY >= 0 && in.width > 0
           && in.height > 0 && in.posX + in.width <= W && in.posY + in.height <= H;
}

// Tells whether the run can stay on the CPU canvas: each clip must fit, and so must the logo, the
// ticker and the stickers at their drawn size. The list sizes are compared first because
// clipFitsCpuCanvas indexes both with the same i.
bool RenderRun::cpuCanvasFits() const
{
    if (!cpuCanvas || inputs.empty() || inputs.size() != job.videoInputs.size())
        return false;
    for (size_t i = 0; i < inputs.size(); ++i)
        if (!clipFitsCpuCanvas(i))
            return false;
    // A picture without a texture passes, as there is nothing to draw.
    auto fits = [&](const TexRef& t, int32_t w, int32_t h) { return !t.tex || cpuCanvas->canDraw(t.tex, w, h); };
    return fits(logoStill, logoRect.w, logoRect.h) && fits(ticker, ticker.w, ticker.h)
           && std::all_of(stickers.begin(), stickers.end(),
                          [&](const PlacedPicture& p) { return fits(p.pic, p.rect.w, p.rect.h); });
}

// Sends a picture to whichever canvas the run uses. The CPU canvas's result is not handed back, so
// code that must notice a refusal calls cpuCanvas->draw itself, as drawPlaylist does.
void RenderRun::drawPicture(uint32_t name, int32_t x, int32_t y, int32_t w, int32_t h, float alpha)
{
    if (cpuCanvas)
        cpuCanvas->draw(name, x, y, w, h, alpha);
    else
        renderer->drawTexture(name, x, y, w, h, alpha);
}

// Returns the list of the active canvas by reference, without a copy. putVideoUnder takes an empty
// list to mean that nothing lies above the video yet.
const std::vector<CanvasRect>& RenderRun::drawnRects() const
{
    return cpuCanvas ? cpuCanvas->drawnRects() : renderer->drawnRects();
}

// Reads from the same canvas that drawPicture writes to. The caller provides the buffer and must
// size it for rect.
void RenderRun::readDrawn(uint8_t* into, const CanvasRect& rect)
{
    if (cpuCanvas)
        cpuCanvas->readRect(into, rect);
    else
        renderer->readRect(into, rect);
}

// Turns a sample, given in fractions of the box, into canvas pixels and draws the effect there. It
// uses the GL renderer directly, which is why layersCanGoOverVideo refuses files with tracking.
void RenderRun::drawTracking(const TrackingSpec& spec, const TrackingSample& s, LayerRect box)
{
    // A box 640 wide at x = 100 with s.x = 0.25 and s.w = 0.1 gives tx = 260 and tw = 64. The
    // casts cut off fractions, so a very small sample can reach 0 and is then not drawn.
    const int32_t tw = static_cast<int32_t>(s.w * box.w);
    const int32_t th = static_cast<int32_t>(s.h * box.h);
    if (tw <= 0 || th <= 0)
        return;
    const int32_t tx = box.x + static_cast<int32_t>(s.x * box.w);
    const int32_t ty = box.y + static_cast<int32_t>(s.y * box.h);
    const bool round = spec.shape == "round";
    if (frameNumber < 3)
        std::fprintf(stderr, "[RenderEngine] TRACK_DEBUG [engine] draw type=%s tx=%d ty=%d tw=%d th=%d blur=%.1f\n",
                     spec.type.c_str(), tx, ty, tw, th, spec.blurStrength);
    // Any type other than blur and pixelate becomes a border, the one effect that is given the
    // sample's rotation.
    if (spec.type == "blur" || spec.type == "pixelate")
        renderer->blurRegion(tx, ty, tw, th, static_cast<float>(spec.blurStrength), round, spec.type);
    else
        renderer->drawBorder(tx, ty, tw, th, spec.borderColor, static_cast<float>(spec.borderWidth),
                             round, static_cast<float>(s.rotation));
}

// Works out the rectangle anew on each call because it depends on t as well as on the box and
// picture size. Callers test the size for zero beforehand, as it is passed on unchecked.
void RenderRun::drawWatermark(const WatermarkSpec& wm, const TexRef& tex, LayerRect box, double t)
{
    const LayerRect r = watermarkRect(wm, box, tex.w, tex.h, t);
    if (frameNumber < 3)
        std::fprintf(stderr, "[RenderEngine] WM_DEBUG [engine_draw] wmW=%d wmH=%d boxW=%d boxH=%d scale=%.3f behavior=%d\n",
                     r.w, r.h, box.w, box.h, wm.scale, wm.behavior);
    renderer->drawTexture(tex.tex, r.x, r.y, r.w, r.h, static_cast<float>(wm.opacity));
}

} // namespace tarnwick
