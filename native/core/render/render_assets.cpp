// Asset loading of a render run: everything the job names is prepared before frame 0.
#include <GL/gl.h>

#include <cstdio>
#include <filesystem>

#include "core/image/image_loader.h"
#include "core/render/render_run.h"
#include "core/video/studio_auto_decoder.h"
#include "core/video/video_auto_decoder.h"

namespace tarnwick {

namespace {

// Zeroes the name after deleting it, so a second call on the same variable does nothing.
void deleteTex(uint32_t& tex)
{
    if (tex) {
        glDeleteTextures(1, &tex);
        tex = 0;
    }
}

void deleteTex(TexRef& t)
{
    deleteTex(t.tex);
    t.w = t.h = 0;
}

// Loads the pictures "<prefix>_%04d.<ext>" 1..count of a folder into memory.
std::vector<LoadedImage> loadSequence(const std::string& dir, const std::string& prefix,
                                      int32_t count)
{
    // The extension is probed once, on picture 0001, and used for the whole sequence; picture 7 of
    // prefix "gfx" is then looked up as gfx_0007 with that extension.
    const std::string ext = ImageLoader::probeSequenceExtension(dir, prefix + "_0001");
    std::vector<LoadedImage> out;
    out.reserve(static_cast<size_t>(count));
    int32_t failed = 0;
    for (int32_t i = 1; i <= count; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "%s_%04d.%s", prefix.c_str(), i, ext.c_str());
        LoadedImage img = ImageLoader::loadImage(dir + "/" + name);
        if (!img.pixels)
            ++failed;
        // A picture that failed is stored too, with null pixels, so entry i - 1 is still picture i
        // and the list has exactly count entries. Code reading the list has to check the pixels
        // first.
        out.push_back(img);
    }
    if (failed)
        std::fprintf(stderr, "[RenderEngine] %d of %d %s pictures could not be loaded from %s\n",
                     failed, count, prefix.c_str(), dir.c_str());
    return out;
}

} // namespace

// Leaves the output untouched when the picture can't be decoded or has an empty size. The decoded
// pixels are freed right after the upload, so the receiver of the upload must not hold on to the
// pointer.
bool RenderRun::loadTexture(const std::string& path, TexRef& out)
{
    LoadedImage img = ImageLoader::loadImage(path);
    if (!img.pixels || img.width < 1 || img.height < 1) {
        releaseLoadedImage(img);
        return false;
    }
    out.tex = uploadPicture(0, img.pixels, img.width, img.height);
    out.w = img.width;
    out.h = img.height;
    releaseLoadedImage(img);
    return out.tex != 0;
}

// Reorders a packed ARGB value into the RGBA bytes an upload takes: 0x80FF2010 becomes 255, 32,
// 16, 128. One pixel is enough for a plain colour, as it can be stretched over any area.
uint32_t RenderRun::solidTexture(uint32_t argb)
{
    const uint8_t px[4] = {static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8),
                           static_cast<uint8_t>(argb), static_cast<uint8_t>(argb >> 24)};
    return uploadPicture(0, px, 1, 1);
}

// The CPU canvas takes precedence when there is one. The name returned then belongs to that canvas
// and not to GL, which is why releaseAssets must not pass it to glDeleteTextures.
uint32_t RenderRun::uploadPicture(uint32_t name, const uint8_t* rgba, int32_t w, int32_t h)
{
    return cpuCanvas ? cpuCanvas->setPicture(name, rgba, w, h) : renderer->uploadTexture(name, rgba, w, h);
}

// Works through the job section by section. A missing or unreadable asset is logged and left out
// rather than ending the run, so the drawing code has to cope with absent pictures. The canvas
// size W and H must be set beforehand, since logo, stickers and time stamps are placed here. Most
// lists are appended to, so a second call on the same object would double their entries.
void RenderRun::loadAssets()
{
    const ExportStepParams& j = job;
    const bool hwOff = j.hwAccel == 2;

    // 1. Video inputs.
    inputs.resize(j.videoInputs.size());
    // The vectors of an input run in parallel: entry k of starts, rates, fractional, emptyDecodes,
    // blend, rotations, watermarks and decoders all describe file k. Each pass of the inner loop
    // must therefore push exactly one value to each, whatever fails on the way.
    for (size_t i = 0; i < j.videoInputs.size(); ++i) {
        const VideoInputSpec& in = j.videoInputs[i];
        VideoInputState& st = inputs[i];
        double start = 0;
        for (size_t k = 0; k < in.files.size(); ++k) {
            const VideoFileSpec& file = in.files[k];
            // Exports decode clips ahead on a worker of their own so decoding overlaps
            // drawing; previews seek often and decode on demand.
            std::unique_ptr<IVideoDecoder> dec;
            // Both branches set the decoder's options before the open further down.
            if (preview) {
                auto d = std::make_unique<VideoAutoDecoder>();
                d->setAllowZeroCopy(j.studioZeroCopy);
                d->setHwAccelOff(hwOff);
                dec = std::move(d);
            } else {
                auto d = std::make_unique<StudioAutoDecoder>();
                d->setAllowZeroCopy(j.studioZeroCopy);
                d->setHwAccelOff(hwOff);
                dec = std::move(d);
            }
            // Only the first file is opened here; later ones get a closed decoder, which keeps a
            // job of many clips from holding them all open at the start. Pictures get a decoder as
            // well, never opened here, to keep the indices aligned.
            if (k == 0 && !file.isImage) {
                const bool ok = dec->open(file.path);
                std::fprintf(stderr, "[RenderEngine] Video decoder open: %s → %s (%dx%d)\n",
                             file.path.c_str(), ok ? "OK" : "FAIL", dec->width(), dec->height());
                if (ok && file.splitStartSec > 0)
                    dec->seek(file.splitStartSec);
            } else if (!file.isImage) {
                std::fprintf(stderr, "[RenderEngine] Video decoder deferred (lazy): %s\n",
                             file.path.c_str());
            }
            // Files follow one another on the input's timeline: durations of 4 and 6 seconds give
            // starts 0 and 4 and a total of 10.
            st.starts.push_back(start);
            start += file.durationSec;
            // The job's rate wins, then that of an open decoder, then 30. A deferred file has no
            // open decoder, so without a rate in the job it counts as 30.
            double rate = file.sourceFps > 0 ? file.sourceFps : (dec->isOpen() ? dec->fps() : 30.0);
            // Written as a negation so that NaN from a decoder is caught along with zero and
            // negative rates.
            if (!(rate > 0))
                rate = 30.0;
            st.rates.push_back(rate);
            const bool standard = isStandardRate(rate);
            // By the tolerance of 0.05, 29.97 counts as standard and 15 as fractional.
            st.fractional.push_back(!standard);
            st.emptyDecodes.push_back(0);
            std::fprintf(stderr, "[RenderEngine] TWK-FPS fileIdx=%zu path=PTS fallback=%s fps=%.3f file=%s\n",
                         k, standard ? "STANDARD(floor)" : "FRACTIONAL(round)", rate,
                         file.path.c_str());
            const bool blend = !file.isImage && needsBlend(rate, j.fps);
            st.blend.push_back(blend);
            std::fprintf(stderr,
                         "[RenderEngine] TWK-BLEND fileIdx=%zu enabled=%d srcFps=%.3f outFps=%d ratio=%.3f\n",
                         k, blend, rate, j.fps, j.fps >= 1 ? rate / j.fps : 0.0);
            // A non-zero rotation read from the open decoder overrides the job's: job 0 and
            // decoder 90 give 90, job 90 and decoder 0 stay at 90. Deferred files can only use the
            // job's value at this point.
            int32_t rot = file.rotation;
            if (dec->isOpen() && dec->rotationDeg() != 0)
                rot = dec->rotationDeg();
            if (rot != 0)
                std::fprintf(stderr, "[RenderEngine] fileIdx=%zu rotation decoder=%d job=%d used=%d\n",
                             k, dec->isOpen() ? dec->rotationDeg() : 0, file.rotation, rot);
            st.rotations.push_back(rot);
            std::fprintf(stderr, "[RenderEngine] WM_DEBUG [engine_load] file[%zu]: hasWatermark=%d, path='%s'\n",
                         k, file.watermark.enabled, file.watermark.pngPath.c_str());
            TexRef wm;
            if (file.watermark.enabled && !file.watermark.pngPath.empty()) {
                if (loadTexture(file.watermark.pngPath, wm))
                    std::fprintf(stderr,
                                 "[RenderEngine] WM_DEBUG [engine_load] OK: %s (%dx%d) texId=%u, "
                                 "scale=%.2f, pos=(%.2f,%.2f), opacity=%.2f\n",
                                 file.watermark.pngPath.c_str(), wm.w, wm.h, wm.tex,
                                 file.watermark.scale, file.watermark.posX, file.watermark.posY,
                                 file.watermark.opacity);
                else
                    std::fprintf(stderr, "[RenderEngine] WM_DEBUG [engine_load] FAILED: %s\n",
                                 file.watermark.pngPath.c_str());
            }
            // Pushed even when there is no watermark or it failed to load; a texture name of 0
            // then marks the file as having none.
            st.watermarks.push_back(wm);
            st.decoders.push_back(std::move(dec));
        }
        st.total = start;
        if (in.studio.enabled && in.studio.watermark.enabled && !in.studio.watermark.pngPath.empty()) {
            if (loadTexture(in.studio.watermark.pngPath, st.studioWatermark))
                std::fprintf(stderr, "[RenderEngine] WM_DEBUG [studio_load] OK: %s (%dx%d)\n",
                             in.studio.watermark.pngPath.c_str(), st.studioWatermark.w,
                             st.studioWatermark.h);
            else
                std::fprintf(stderr, "[RenderEngine] WM_DEBUG [studio_load] FAILED: %s\n",
                             in.studio.watermark.pngPath.c_str());
        }
    }

    // 2. Studio compositors.
    const bool zeroCopy = j.studioZeroCopy;
    // Captures its two flags by value, so the factory doesn't depend on this function's locals if
    // it is kept and called later.
    StudioComp::DecoderFactory factory = [zeroCopy, hwOff]() -> std::unique_ptr<IVideoDecoder> {
        auto d = std::make_unique<StudioAutoDecoder>();
        d->setAllowZeroCopy(zeroCopy);
        d->setHwAccelOff(hwOff);
        return d;
    };
    // Captures this, so the loader must not be called after the run object is gone. On failure the
    // caller's three outputs keep their values.
    StudioComp::TextureLoader loader = [this](const std::string& path, uint32_t& tex, int32_t& w,
                                              int32_t& h) {
        TexRef t;
        if (!loadTexture(path, t))
            return false;
        tex = t.tex;
        w = t.w;
        h = t.h;
        return true;
    };
    // An enabled studio that names no background, foreground or overlay has nothing to show and
    // gets no compositor.
    auto names = [](const StudioSpec& s) {
        return s.enabled && (!s.bgPath.empty() || !s.fgPath.empty() || !s.overlayPath.empty());
    };
    // One slot per video input, left null where the input has no studio, so studios and inputs
    // share their index.
    studios.resize(j.videoInputs.size());
    bool anyStudio = false;
    for (size_t i = 0; i < j.videoInputs.size(); ++i)
        if (names(j.videoInputs[i].studio)) {
            studios[i] = std::make_unique<StudioCompState>();
            StudioComp::open(*studios[i], j.videoInputs[i].studio, factory, loader);
            anyStudio = true;
        }
    if (names(j.logoStudio)) {
        logoStudio = std::make_unique<StudioCompState>();
        StudioComp::open(*logoStudio, j.logoStudio, factory, loader);
    }
    // Only the studios of video inputs ask for the backdrop; the logo's studio doesn't set the
    // flag. The picture is 4 x 4 opaque dark grey, 16 pixels of 4 bytes.
    if (anyStudio && !j.studioNoBackdrop) {
        std::vector<uint8_t> px(4 * 4 * 4);
        for (size_t p = 0; p < 16; ++p) {
            px[p * 4] = px[p * 4 + 1] = px[p * 4 + 2] = 31;
            px[p * 4 + 3] = 255;
        }
        backdrop = renderer->uploadTexture(0, px.data(), 4, 4);
    }

    // 3. Texts.
    texts.resize(j.textInputs.size());
    for (size_t i = 0; i < j.textInputs.size(); ++i)
        for (const std::string& path : j.textInputs[i].pngPaths) {
            TexRef t;
            // Failed pages are dropped and the rest close up: of three paths with the second
            // unreadable, the third becomes page index 1. Page counts must come from this list and
            // not from the job.
            if (loadTexture(path, t))
                texts[i].pages.push_back(t);
            else
                std::fprintf(stderr, "[RenderEngine] Text page could not be loaded: %s\n", path.c_str());
        }

    // 4. Graphics source.
    if (!j.gfxClipPath.empty()) {
        std::fprintf(stderr, "[RenderEngine] GFX lazy open: %s (previewOnly=%d)\n",
                     j.gfxClipPath.c_str(), preview);
        auto clip = std::make_unique<OverlayDecoder>();
        if (clip->open(j.gfxClipPath, 15)) {
            gfx.frames = clip->outputFrameCount;
            gfx.loopSec = clip->durationSec;
            // One fully transparent pixel gives the texture a name and shows nothing until a real
            // frame is uploaded.
            const uint8_t px[4] = {0, 0, 0, 0};
            gfx.texture = renderer->uploadTexture(0, px, 1, 1);
            std::fprintf(stderr, "[RenderEngine] GFX lazy ready: %d frames (%dx%d)\n", gfx.frames,
                         clip->width, clip->height);
            gfx.clip = std::move(clip);
        } else {
            std::fprintf(stderr, "[RenderEngine] GFX clip open failed, trying PNG fallback\n");
        }
    }
    // Reached when the job names no clip or the clip failed to open. The whole sequence is decoded
    // into memory here, so its cost grows with the frame count and picture size.
    if (!gfx.clip && !j.gfxPngDir.empty() && j.gfxTotalFrames > 0) {
        std::fprintf(stderr, "[RenderEngine] Loading %d GFX frames from %s...\n", j.gfxTotalFrames,
                     j.gfxPngDir.c_str());
        gfx.pictures = loadSequence(j.gfxPngDir, "gfx", j.gfxTotalFrames);
        const uint8_t px[4] = {0, 0, 0, 0};
        gfx.texture = renderer->uploadTexture(0, px, 1, 1);
        // The job's count is right even if some pictures failed, because loadSequence keeps a slot
        // for each.
        gfx.frames = j.gfxTotalFrames;
        gfx.loopSec = j.gfxLoopDurationSec;
    }
    // Without a usable loop length the frames are taken to run at 15 per second, so 45 frames loop
    // in 3 seconds. This avoids a loop length of zero when a frame index is worked out.
    if (gfx.loopSec <= 0 && gfx.frames > 0)
        gfx.loopSec = gfx.frames / 15.0;
    if (gfx.clip && !j.gfxZeroCopy)
        std::fprintf(stderr, "[RenderEngine] GFX GPU decode: OFF -> software OverlayDecoder path (fallback)\n");
    if (gfx.clip && j.gfxZeroCopy && gfx.frames > 0)
        std::fprintf(stderr, "[RenderEngine] GFX zero-copy open failed -> CPU GFX path\n");
    std::fprintf(stderr, "[RenderEngine] GFX texcache: OFF (pictures are uploaded when they change)\n");
    // The prefetcher is handed a plain pointer to the clip that gfx owns, so the clip must outlive
    // it; releaseAssets stops it before closing the clip. Previews and perfMode 1 go without it.
    if (!preview && gfx.clip && gfx.frames > 0 && j.perfMode != 1) {
        // Bytes of one RGBA frame: 1920 x 1080 gives 8294400, which the message below reports as
        // about 39 MB. There the value is widened to 64 bits before it is multiplied, so the
        // product can't overflow an int.
        const int32_t size = gfx.clip->width * gfx.clip->height * 4;
        prefetcher = std::make_unique<GfxPrefetcher>();
        const bool ok = prefetcher->start(gfx.clip.get(), gfx.frames, size, 4);
        // An empty pointer is how the rest of the run can tell that there is no prefetching.
        if (!ok)
            prefetcher.reset();
        std::fprintf(stderr, "[RenderEngine] GFX prefetch: %s (frames=%d, ~%dMB ring)\n",
                     ok ? "ON" : "OFF", gfx.frames, static_cast<int>((static_cast<int64_t>(size) * 5) >> 20));
    }

    // 5. Logo.
    auto placeLogo = [&](int32_t pw, int32_t ph) {
        // The scale is a share of the canvas width, the height follows the picture's aspect, and
        // the position names the logo's centre. On a canvas 1920 wide, scale 0.25 and a 400 x 300
        // picture give 480 x 360, and position 0.5 puts the left edge at 960 - 240 = 720. Both
        // sizes are rounded down to even, and the height is worked out from the width already
        // rounded. A picture width of 0 gives height 0 instead of a division by zero.
        logoRect.w = evenDown(static_cast<int32_t>(W * j.logoScale));
        logoRect.h = pw > 0 ? evenDown(static_cast<int32_t>(static_cast<double>(ph) / pw * logoRect.w)) : 0;
        logoRect.x = static_cast<int32_t>(W * j.logoPosX) - logoRect.w / 2;
        logoRect.y = static_cast<int32_t>(H * j.logoPosY) - logoRect.h / 2;
    };
    // The logo's sources are tried in order: clip, picture sequence, still picture. A clip that
    // can't be opened falls through to the next, but once a sequence is named with a positive
    // frame count, the still picture isn't tried, even if pictures of the sequence are unreadable.
    if (!j.logoClipPath.empty()) {
        auto clip = std::make_unique<OverlayDecoder>();
        if (clip->open(j.logoClipPath, 15)) {
            logoAnimated = true;
            placeLogo(clip->width, clip->height);
            const uint8_t px[4] = {0, 0, 0, 0};
            logo.texture = renderer->uploadTexture(0, px, 1, 1);
            logo.frames = clip->outputFrameCount;
            logo.loopSec = clip->durationSec;
            std::fprintf(stderr, "[RenderEngine] Logo lazy ready: %d frames (%dx%d, previewOnly=%d)\n",
                         logo.frames, clip->width, clip->height, preview);
            logo.clip = std::move(clip);
        } else {
            std::fprintf(stderr, "[RenderEngine] Logo clip could not be opened: %s\n", j.logoClipPath.c_str());
        }
    }
    if (!logo.clip && !j.logoPngDir.empty() && j.logoTotalFrames > 0) {
        logoAnimated = true;
        logo.pictures = loadSequence(j.logoPngDir, "logo", j.logoTotalFrames);
        logo.frames = j.logoTotalFrames;
        logo.loopSec = j.logoLoopDurationSec;
        // The first picture stands for the whole sequence when the logo is placed. If it has no
        // pixels, neither the rectangle nor the texture is set here.
        if (!logo.pictures.empty() && logo.pictures[0].pixels) {
            placeLogo(logo.pictures[0].width, logo.pictures[0].height);
            const uint8_t px[4] = {0, 0, 0, 0};
            logo.texture = renderer->uploadTexture(0, px, 1, 1);
        }
    } else if (!logo.clip && !j.logoPath.empty()) {
        if (loadTexture(j.logoPath, logoStill))
            placeLogo(logoStill.w, logoStill.h);
        else
            std::fprintf(stderr, "[RenderEngine] Logo could not be loaded: %s\n", j.logoPath.c_str());
    }
    // Same rule as for the graphics source: 15 frames per second when no loop length is known. A
    // still logo has no frames and is left alone.
    if (logo.loopSec <= 0 && logo.frames > 0)
        logo.loopSec = logo.frames / 15.0;
    if (preview && j.studioZeroCopy && !j.logoClipPath.empty() && logo.frames > 0)
        std::fprintf(stderr, "[RenderEngine] LOGO zero-copy GPU decode not available -> CPU decode path\n");

    // 6. Ticker and exclusive band.
    if (j.scrollHeight > 0 && !j.scrollPngPath.empty()) {
        // The background colour is made only after the strip has loaded, so a failed strip doesn't
        // leave a texture for an empty bar. The exclusive band below follows the same rule.
        if (loadTexture(j.scrollPngPath, ticker))
            tickerBg.tex = solidTexture(j.scrollBgColor);
        else
            std::fprintf(stderr, "[RenderEngine] Ticker picture could not be loaded: %s\n",
                         j.scrollPngPath.c_str());
    }
    if (!j.exclusivePngPath.empty()) {
        if (loadTexture(j.exclusivePngPath, exclusive))
            exclusiveBg.tex = solidTexture(j.exclusiveBgColor);
        else
            std::fprintf(stderr, "[RenderEngine] Exclusive band could not be loaded: %s\n",
                         j.exclusivePngPath.c_str());
    }

    // 7. Stickers.
    for (const StickerInputSpec& s : j.stickerInputs) {
        PlacedPicture p;
        if (!loadTexture(s.path, p.pic)) {
            std::fprintf(stderr, "[RenderEngine] Sticker could not be loaded: %s\n", s.path.c_str());
            continue;
        }
        p.rect = placeSticker(s, p.pic.w, p.pic.h, W, H);
        // Failed stickers are skipped, so positions in this list can differ from those in the job.
        // Each entry carries its own copy of the spec and needs no lookup by index.
        p.spec = s;
        stickers.push_back(std::move(p));
    }

    // 8. Time stamps.
    for (const TimestampSegmentSpec& s : j.timestampSegments) {
        TimestampState ts;
        if (!loadTexture(s.pngPath, ts.pic)) {
            std::fprintf(stderr, "[RenderEngine] Time stamp could not be loaded: %s\n", s.pngPath.c_str());
            continue;
        }
        // Time stamps are drawn at their stored pixel size, centred on the position: on a canvas
        // 1080 high, 0.5 and a picture 50 high give a top edge of 540 - 25 = 515.
        ts.rect = {static_cast<int32_t>(W * s.posX) - ts.pic.w / 2,
                   static_cast<int32_t>(H * s.posY) - ts.pic.h / 2, ts.pic.w, ts.pic.h};
        ts.start = s.startSec;
        ts.end = s.endSec;
        stamps.push_back(ts);
    }

    // 9. Template stickers.
    std::fprintf(stderr, "[RenderEngine] Template stickers to load: %zu\n", j.templateStickerInputs.size());
    for (const StickerInputSpec& s : j.templateStickerInputs) {
        std::fprintf(stderr, "[RenderEngine]   Loading template sticker: %s (mode=%s delay=%.1f stay=%.1f)\n",
                     s.path.c_str(), s.displayMode.c_str(), s.inDelay, s.stayTime);
        PlacedPicture p;
        if (!loadTexture(s.path, p.pic)) {
            std::fprintf(stderr, "[RenderEngine]   FAILED to load: %s\n", s.path.c_str());
            continue;
        }
        std::fprintf(stderr, "[RenderEngine]   OK: %dx%d crop=(%d,%d,%d,%d)\n", p.pic.w, p.pic.h,
                     s.cropX, s.cropY, s.cropW, s.cropH);
        // The pose functions take this rectangle as the resting place, so it is worked out once
        // here and not for each frame.
        p.rect = placeSticker(s, p.pic.w, p.pic.h, W, H);
        p.spec = s;
        templateStickers.push_back(std::move(p));
    }

    // 10. L-band.
    if (!j.lbandImagePaths.empty() && j.lbandW >= 0 && j.lbandH > 0
        && j.lbandRepeatSec + j.lbandStaySec > 0) {
        // A band width of 0 is let through, while the height and the sum of repeat and stay time
        // must be positive.
        for (const std::string& path : j.lbandImagePaths) {
            TexRef t;
            if (loadTexture(path, t))
                lbands.push_back(t);
            else
                std::fprintf(stderr, "[RenderEngine] Band picture could not be loaded: %s\n", path.c_str());
        }
        // Takes the number of pictures that loaded, not the number named, so that cycle i belongs
        // to lbands[i]. The namespace is spelled out because the member of the same name hides the
        // function.
        lbandCycles = tarnwick::lbandCycles(j, static_cast<int32_t>(lbands.size()), &lbandTotal);
    }
}

// Stops the background reader first, then frees decoders, pictures and textures. With a renderer
// in use, its GL context must be current on the calling thread, since texture names are deleted
// here.
void RenderRun::releaseAssets()
{
    // Pictures of the CPU canvas go with it; only GL names are deleted.
    const bool gl = renderer != nullptr;
    // Hides the file's functions of the same name, so every call below goes through the GL check.
    // Without a renderer the name or reference is only reset to zero.
    auto deleteTex = [gl](auto& t) {
        if (gl)
            tarnwick::deleteTex(t);
        else
            t = {};
    };
    // Has to come before the clips are closed below, as the prefetcher was started on the graphics
    // clip itself.
    if (prefetcher) {
        prefetcher->stop();
        prefetcher.reset();
    }
    deleteTex(exclusive);
    deleteTex(exclusiveBg);
    deleteTex(ticker);
    deleteTex(tickerBg);
    for (SequenceSource* s : {&gfx, &logo}) {
        if (s->clip) {
            s->clip->close();
            s->clip.reset();
        }
        // Sequence pictures live in main memory, apart from the one texture, and are freed on
        // their own; entries that failed to load pass through here too.
        for (LoadedImage& img : s->pictures)
            releaseLoadedImage(img);
        s->pictures.clear();
        deleteTex(s->texture);
    }
    deleteTex(logoStill);
    for (VideoInputState& st : inputs) {
        for (auto& d : st.decoders)
            if (d)
                d->close();
        st.decoders.clear();
        deleteTex(st.texture);
        for (TexRef& t : st.watermarks)
            deleteTex(t);
        deleteTex(st.studioWatermark);
    }
    int32_t closed = 0;
    // Inputs without a studio have a null slot. The sum covers the studios of video inputs only;
    // the logo's studio is released below without being counted.
    for (auto& s : studios)
        if (s)
            closed += StudioComp::release(*s);
    if (closed)
        std::fprintf(stderr, "[RenderEngine] Studio cleanup: closed %d decoder(s) + textures\n", closed);
    if (logoStudio)
        StudioComp::release(*logoStudio);
    deleteTex(backdrop);
    for (TextPages& tp : texts)
        for (TexRef& t : tp.pages)
            deleteTex(t);
    for (auto* list : {&stickers, &templateStickers})
        for (PlacedPicture& p : *list)
            deleteTex(p.pic);
    for (TimestampState& s : stamps)
        deleteTex(s.pic);
    for (TexRef& t : lbands)
        deleteTex(t);
    present.release();
}

} // namespace tarnwick
