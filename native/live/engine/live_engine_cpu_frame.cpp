// The program picture composed on the CPU where the renderer is a software one: what it
// can draw exactly (the background colour and picture, clip and picture windows scaled,
// turned, pinned, keyed, with a blurred fill or a sharp reflection, the frame picture)
// skips the rasteriser, and the GPU path draws only the text items and graphics over it.
// Any other frame is drawn by the GPU path whole, which first gets the window pictures
// kept on the CPU.
#include "live/engine/live_engine_win.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "core/gl/gl_functions.h"
#include "core/gl/gl_renderer.h"
#include "live/engine/layer_timelines.h"
#include "live/engine/live_cpu_compositor.h"
#include "live/engine/window_layout.h"
#include "live/sources/live_clip_frame.h"
#include "live/sources/live_yuv_to_rgba.h"
#include "live/studio3d/studio_cpu_finish.h"

namespace tarnwicklive {

namespace {

float cpuWindowAlpha(double a)
{
    return std::isnan(a) ? 1.0f : static_cast<float>(std::clamp(a, 0.0, 1.0));
}

std::vector<LiveCpuRect> cpuFillBands(const LiveBox& box, const LiveQuadDraw* covered)
{
    std::vector<LiveCpuRect> bands;
    for (const std::array<int32_t, 4>& r : liveFillBands(box, covered))
        bands.push_back({r[0], r[1], r[2], r[3]});
    return bands;
}

LiveCpuKey cpuKey(const LiveChromaKey& k)
{
    return {k.red, k.green, k.blue, k.threshold, k.softness, k.spill, k.clipBlack, k.clipWhite};
}

bool cpuPictureCurrent(const LiveWindowPicture& pic)
{
    return pic.cpu && pic.texture && pic.width > 0 && pic.height > 0 &&
           (pic.cpuShown || (pic.cpu->width == pic.width && pic.cpu->height == pic.height));
}

} // namespace

void LiveEngineWin::ChooseCompositor()
{
    const char* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const std::string renderer = name ? name : "";
    const bool software = renderer.find("llvmpipe") != std::string::npos ||
                          renderer.find("softpipe") != std::string::npos ||
                          renderer.find("Software") != std::string::npos;
    const int32_t choice = compositor.load();
    cpuCompose_ = choice == kCompositorCpu || (choice == kCompositorAuto && software);
    if (cpuCompose_ && !cpu_)
        cpu_ = std::make_unique<LiveCpuCompositor>();
    if (cpuBlack_.width == 0) {
        static const uint8_t black[4] = {0, 0, 0, 255};
        cpuBlack_.assign(black, 1, 1);
    }
    std::fprintf(stderr, "[LiveGL] %s engine composes on the %s (renderer %s)\n", preview ? "preview" : "program",
                 cpuCompose_ ? "CPU where it can" : "GPU", renderer.c_str());
}

void LiveEngineWin::UploadWindowPixels(LiveComposedWindow& window, const uint8_t* rgba, int32_t width, int32_t height,
                                       std::shared_ptr<const void> keep, bool knownOpaque)
{
    LiveWindowPicture& pic = window.picture;
    if (!rgba || width <= 0 || height <= 0)
        return;
    pic.cpuShown = false;
    window.run.shownSource = LiveSourcePicture{};
    if (!cpuCompose_) {
        pic.texture = UploadPixels(pic.texture, rgba, width, height);
        pic.cpu.reset();
    } else {
        // A copy the outgoing scene still draws is left to it.
        if (!pic.cpu || window.run.pictureShared)
            pic.cpu = std::make_shared<LiveCpuPicture>();
        pic.cpu->lend(rgba, width, height, std::move(keep), knownOpaque);
        // The texture gets the picture when a frame drawn by the GPU needs it; a picture
        // with transparent pixels goes at once (the copy is premultiplied).
        if (!pic.cpu->opaque || !pic.texture) {
            pic.texture = UploadPixels(pic.texture, rgba, width, height);
            pic.cpu->textureStale = false;
        } else {
            pic.cpu->textureStale = true;
        }
    }
    pic.width = width;
    pic.height = height;
}

void LiveEngineWin::TakeClipPicture(LiveComposedWindow& window, const LiveSourcePicture& picture)
{
    if (!picture.yuv) {
        UploadWindowPixels(window, picture.rgbaData(), picture.width, picture.height, picture.keep);
    } else if (!ConvertPlanesOnCpu(window, picture)) {
        UploadPicture(&window.picture.texture, picture);
        window.picture.cpu.reset();
        window.picture.cpuShown = false;
        window.run.shownSource = LiveSourcePicture{};
    }
    window.picture.width = picture.width;
    window.picture.height = picture.height;
    window.picture.storedRotation = picture.rotation;
    window.picture.sampleAspect = picture.sampleAspect;
    NoteWindowOpacity(window, picture.yuv ? nullptr : picture.rgbaData());
}

bool LiveEngineWin::ConvertPlanesOnCpu(LiveComposedWindow& window, const LiveSourcePicture& picture)
{
    // A turned picture is drawn by the GPU path, which turns it as it converts.
    if (!cpuCompose_ || picture.rotation != 0)
        return false;
    // Planes that stay alive are converted at the size the window shows them, and again
    // from the same planes when the box changes.
    if (picture.keep) {
        window.run.shownSource = picture;
        window.run.shownSource.rgba.clear();
        if (ConvertShownPart(window))
            return true;
        window.run.shownSource = LiveSourcePicture{};
    }
    LiveWindowRuntime& run = window.run;
    // The pixels of the last picture are written again unless the outgoing scene of a live
    // fade may still draw them.
    if (!run.cpuRgba || run.pictureShared || run.cpuRgba.use_count() > 2)
        run.cpuRgba = std::make_shared<std::vector<uint8_t>>();
    const LiveYuvPlanes planes = picture.planes();
    run.cpuRgba->resize(size_t(std::max(planes.width, 0)) * size_t(std::max(planes.height, 0)) * 4);
    if (!liveYuvToRgba(planes, run.cpuRgba->data()))
        return false;
    UploadWindowPixels(window, run.cpuRgba->data(), planes.width, planes.height, run.cpuRgba, true);
    return true;
}

LiveShownPart LiveEngineWin::ShownPartOf(const LiveComposedWindow& window, int32_t width, int32_t height) const
{
    return ShownPartOn(window, width, height, canvas.width, canvas.height);
}

LiveShownPart LiveEngineWin::NextOutputPartOf(const LiveComposedWindow& window, int32_t width, int32_t height) const
{
    if (!preview || canvas.designWidth <= 0 || canvas.designHeight <= 0 ||
        (canvas.designWidth == canvas.width && canvas.designHeight == canvas.height))
        return {};
    return ShownPartOn(window, width, height, canvas.designWidth, canvas.designHeight);
}

LiveShownPart LiveEngineWin::ShownPartOn(const LiveComposedWindow& window, int32_t width, int32_t height,
                                         int32_t canvasWidth, int32_t canvasHeight) const
{
    const LiveWindowSpec& w = window.spec;
    const LiveBox box = layoutWindowBox(w.x, w.y, w.w, w.h, sceneMargins, canvasWidth, canvasHeight);
    // Placed as the picture is seen, its part taken in stored pixels.
    const int32_t seenWidth = liveSeenWidth(width, window.run.shownSource.sampleAspect);
    const LiveQuadDraw q = placeWindowPicture(w, seenWidth, height, box, w.camFlipV, w.camFlipH);
    // A blurred fill is made of the whole picture; a hidden picture keeps the box's size.
    if (!q.visible)
        return liveShownPart(width, height, 0.0, 0.0, 1.0, 1.0, box.width, box.height);
    if (w.fitBlur && w.srcFit == 1 && !w.chroma.enabled) {
        const double wholeW = std::abs(double(q.w)) / std::max(std::abs(double(q.du)), 1e-6);
        const double wholeH = std::abs(double(q.h)) / std::max(std::abs(double(q.dv)), 1e-6);
        return liveShownPart(width, height, 0.0, 0.0, 1.0, 1.0, wholeW, wholeH);
    }
    return liveShownPart(width, height, q.u, q.v, q.du, q.dv, q.w, q.h);
}

bool LiveEngineWin::ConvertShownPart(LiveComposedWindow& window)
{
    LiveWindowRuntime& run = window.run;
    LiveWindowPicture& pic = window.picture;
    const LiveSourcePicture& picture = run.shownSource;
    if (!picture.present() || !picture.yuv)
        return false;
    const LiveShownPart part = ShownPartOf(window, picture.width, picture.height);
    // The clip's decoder converts the next pictures at this size, off the compose thread.
    if (run.clip) {
        run.clip->askShownPart(part);
        run.clip->askNextOutputPart(NextOutputPartOf(window, picture.width, picture.height));
    }
    const LiveShownRgba* ready = nullptr;
    if (picture.shown)
        for (const LiveShownRgba& s : *picture.shown)
            ready = s.part == part ? &s : ready;
    if (!ready && picture.shown && !picture.shown->empty())
        shownPartsMissed.fetch_add(1);
    if (!ready && !ConvertShownPixels(window, part))
        return false;
    if (!pic.cpu || run.pictureShared)
        pic.cpu = std::make_shared<LiveCpuPicture>();
    if (ready)
        pic.cpu->lend(ready->rgba.data(), part.outWidth, part.outHeight, picture.keep, true);
    else
        pic.cpu->lend(run.cpuRgba->data(), part.outWidth, part.outHeight, run.cpuRgba, true);
    // The texture is given the full picture only when a GPU frame needs it.
    StandInTexture(pic);
    pic.cpuShown = true;
    pic.shownPart = part;
    pic.width = picture.width;
    pic.height = picture.height;
    return true;
}

void LiveEngineWin::StandInTexture(LiveWindowPicture& pic)
{
    pic.cpu->textureStale = true;
    if (pic.texture)
        return;
    static const uint8_t black[4] = {0, 0, 0, 255};
    pic.texture = UploadPixels(0, black, 1, 1);
}

bool LiveEngineWin::ConvertShownPixels(LiveComposedWindow& window, const LiveShownPart& part)
{
    LiveWindowRuntime& run = window.run;
    if (!planeScaler_)
        planeScaler_ = std::make_unique<LivePlaneScaler>();
    // A copy the outgoing scene still draws is left to it.
    if (!run.cpuRgba || run.pictureShared || run.cpuRgba.use_count() > 2)
        run.cpuRgba = std::make_shared<std::vector<uint8_t>>();
    run.cpuRgba->resize(size_t(part.outWidth) * size_t(part.outHeight) * 4);
    return planeScaler_->convert(run.shownSource.planes(), part, run.cpuRgba->data());
}

void LiveEngineWin::RefreshShownPictures()
{
    for (LiveComposedWindow& w : sceneWindows)
        if (w.picture.cpuShown && w.run.shownSource.present() &&
            !(ShownPartOf(w, w.run.shownSource.width, w.run.shownSource.height) == w.picture.shownPart))
            ConvertShownPart(w);
}

void LiveEngineWin::SyncCpuPictureToGl(LiveComposedWindow& w)
{
    LiveWindowPicture& pic = w.picture;
    if (w.spec.kind == kLiveSourceStudio) {
        // A studio picture finished on the CPU reaches a texture only for a GPU frame.
        if (pic.studioOnCpu && pic.studioTextureStale && pic.studioCpu && pic.studioCpu->width > 0) {
            pic.studioTextureStale = false;
            pic.studioCpu->straightInto(cpuUpload_);
            pic.texture = UploadPixels(pic.texture, cpuUpload_.data(), pic.studioCpu->width, pic.studioCpu->height);
        }
        return;
    }
    if (!cpuCompose_ || !pic.cpu || !pic.cpu->textureStale || !pic.texture)
        return;
    pic.cpu->textureStale = false;
    // A picture kept at its shown size goes to the texture whole, from its planes.
    if (pic.cpuShown) {
        if (w.run.shownSource.present())
            UploadPicture(&pic.texture, w.run.shownSource);
        return;
    }
    pic.cpu->straightInto(cpuUpload_);
    pic.texture = UploadPixels(pic.texture, cpuUpload_.data(), pic.cpu->width, pic.cpu->height);
}

void LiveEngineWin::SyncCpuPicturesToGl()
{
    if (!cpuCompose_)
        return;
    for (LiveComposedWindow& w : sceneWindows)
        SyncCpuPictureToGl(w);
    for (LiveComposedWindow& w : outgoing.windows)
        SyncCpuPictureToGl(w);
}

void LiveEngineWin::KeepStudioPictureOnCpu(LiveWindowPicture& pic, const LiveStudioSource::RawPicture& raw)
{
    const int32_t w = pic.studioWidth, h = pic.studioHeight;
    pic.studioOnCpu = cpuCompose_ && raw.raw;
    if (!cpuCompose_ || !pic.studioTexture || w <= 0 || h <= 0) {
        pic.studioCpu.reset();
        return;
    }
    // A picture the outgoing scene or the preview engine still draws is left to them; one
    // they let go is written again.
    if (!pic.studioCpu || pic.studioCpu.use_count() > 1) {
        std::shared_ptr<LiveCpuPicture> next;
        for (auto it = pic.studioSpares.begin(); it != pic.studioSpares.end() && !next; ++it)
            if (it->use_count() == 1) {
                next = std::move(*it);
                pic.studioSpares.erase(it);
                break;
            }
        if (pic.studioCpu)
            pic.studioSpares.push_back(std::move(pic.studioCpu));
        if (pic.studioSpares.size() > 3)
            pic.studioSpares.erase(pic.studioSpares.begin());
        pic.studioCpu = next ? std::move(next) : std::make_shared<LiveCpuPicture>();
    }
    uint8_t* rows = pic.studioCpu->writeInPlace(w, h);
    glBindTexture(GL_TEXTURE_2D, pic.studioTexture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (pic.studioOnCpu) {
        // The main pass as it lies (rows bottom first), finished on the way in.
        cpuUpload_.resize(size_t(w) * size_t(h) * 4);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, cpuUpload_.data());
        studioFinishOnCpu(cpuUpload_.data(), w, h, raw.exposure, raw.vignette, rows);
        pic.studioTextureStale = true;
    } else {
        // The finished picture holds its rows top-down: read as they lie, straight into
        // the picture the CPU composer draws.
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rows);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    pic.studioCpu->writtenInPlace(pic.studioOnCpu);
}

const char* LiveEngineWin::CpuMissesWindow(const LiveComposedWindow& window) const
{
    const LiveWindowSpec& w = window.spec;
    const LiveWindowPicture& pic = window.picture;
    // Clips, pictures, guests and pages have their pictures in memory; the preview draws a
    // page it shares with the program from the program's texture.
    const bool inMemory = w.kind == kLiveSourceClips || w.kind == kLiveSourcePicture ||
                          w.kind == kLiveSourceGuest ||
                          (w.kind == kLiveSourcePage && !(preview && sharesGpu_ && !pic.ownsPage));
    // A window a studio's screen shows is not drawn on the canvas: nothing for the CPU to miss.
    if (w.studioSlot)
        return nullptr;
    if (w.kind == kLiveSourceStudio) {
        // Read back as it was rendered; without a picture the GPU path draws the box.
        const bool kept = pic.studioCpu && pic.studioCpu->width == pic.studioWidth &&
                          pic.studioCpu->height == pic.studioHeight && (pic.studioTexture || pic.studioOnCpu);
        if (!kept)
            return "a 3D studio window without its picture on the CPU";
        if (pic.bgTexture)
            return "a window background picture";
        if (w.reflGiven && !w.reflHidden && !CpuDrawsReflection(window))
            return "a reflection the CPU does not draw";
        if (w.fitBlur && w.srcFit == 1 && !w.chroma.enabled && !pic.studioCpu->opaque)
            return "the blurred fill of a transparent picture";
        return nullptr;
    }
    if (!inMemory)
        return "a window whose source is on the GPU (camera, screen, network, capture card)";
    if (pic.bgTexture)
        return "a window background picture";
    if (pic.ownsClip && pic.storedRotation != 0)
        return "a clip recorded turned";
    if (w.reflGiven && !w.reflHidden && !CpuDrawsReflection(window))
        return "a reflection the CPU does not draw";
    if (!pic.texture || pic.width <= 0)
        return nullptr; // the empty box
    if (!cpuPictureCurrent(pic))
        return "a window picture not kept on the CPU";
    // The blurred fill of a picture with transparent pixels keeps the GPU's alpha rules.
    if (w.fitBlur && w.srcFit == 1 && !w.chroma.enabled && !pic.cpu->opaque)
        return "the blurred fill of a transparent picture";
    return nullptr;
}

const LiveComposedWindow* LiveEngineWin::ReflectionTarget(const LiveComposedWindow& window) const
{
    for (const LiveComposedWindow& other : sceneWindows)
        if (other.spec.id == window.spec.reflTarget)
            return &other == &window ? nullptr : &other;
    return nullptr;
}

bool LiveEngineWin::CpuDrawsReflection(const LiveComposedWindow& window) const
{
    const LiveWindowSpec& r = window.spec;
    // Sharp reflections onto a window that covers its box (its box is the mask); none
    // onto the frame layer.
    if (r.reflTarget < 0 || r.reflBlur > 0.001)
        return false;
    const LiveComposedWindow* target = ReflectionTarget(window);
    if (!target)
        return true; // nothing is drawn
    const LiveWindowSpec& t = target->spec;
    const LiveWindowPicture& pic = target->picture;
    return cpuPictureCurrent(pic) && pic.cpu->opaque && !pic.bgTexture && t.fitBlur && t.srcFit == 1 &&
           !t.chroma.enabled && !t.studioSlot && !liveWindowTurned(t) && (std::isnan(t.alpha) || t.alpha >= 1.0);
}

bool LiveEngineWin::CpuBackgroundCurrent() const
{
    return backgroundCpu_ && backgroundCpuTexture_ == backgroundTexture;
}

bool LiveEngineWin::CpuFrameLayerCurrent() const
{
    // A frame clip's pictures, and a keyed frame, stay on the GPU path.
    return frameCpu_ && frameCpuTexture_ == frameTexture && frameAlphaTexture_ == frameTexture &&
           !frameChroma_.enabled && frameCpu_->width == frameWidth && frameCpu_->height == frameHeight;
}

LiveEngineWin::CpuFramePlan LiveEngineWin::PlanCpuFrame(int32_t W)
{
    const CpuFramePlan plan = PlanCpuFrameFor(W, gpuFrameReason_);
    NoteFramePlan(plan);
    return plan;
}

void LiveEngineWin::NoteFramePlan(CpuFramePlan plan)
{
    if (!cpuCompose_)
        return;
    if (plan == CpuFramePlan::Gpu)
        gpuFramesComposed.fetch_add(1);
    // Said once each time the reason changes: a frame that leaves the CPU path costs a
    // software renderer most of a core, and the log is where that shows.
    const char* reason = plan == CpuFramePlan::Gpu ? gpuFrameReason_ : nullptr;
    if (reason != loggedGpuReason_) {
        if (reason)
            std::fprintf(stderr, "[LiveGL] %s frames drawn by the GPU path: %s\n", preview ? "preview" : "program",
                         reason);
        else if (loggedGpuReason_)
            std::fprintf(stderr, "[LiveGL] %s frames back on the CPU\n", preview ? "preview" : "program");
        loggedGpuReason_ = reason;
    }
}

LiveEngineWin::CpuFramePlan LiveEngineWin::PlanCpuFrameFor(int32_t W, const char*& reason)
{
    // What lies under the text items and graphics: the background, the windows with their
    // reflections and the frame layer, over the background colour. A colour that is not
    // opaque (the desk sends 0 for a scene without one) comes out in the same colours as
    // the GPU path's blend makes (each draw leaves c·a + under·(1 − a) either way); only
    // the alpha where something translucent lies over the bare colour differs, which the
    // encoder does not read.
    reason = nullptr;
    auto gpu = [&reason](const char* why) {
        reason = why;
        return CpuFramePlan::Gpu;
    };
    if (!cpuCompose_ || !cpu_)
        return gpu("the CPU does not compose");
    if (!sceneApplied)
        return gpu("no scene yet");
    if (layoutOnly.load())
        return gpu("layout boxes shown");
    if (holdOn && !outgoing.active)
        return holdCpu_ ? CpuFramePlan::Held : gpu("a scene switch is held");
    if (outgoing.active && !CpuDrawsOutgoing())
        return gpu("an outgoing scene fades");
    if (frameSlotRequest.load() != 0)
        return gpu("frame slots asked");
    if (PickAdBand(W).shows)
        return gpu("an advertisement band");
    RefreshShownPictures();
    if (backgroundTexture && !CpuBackgroundCurrent())
        return gpu("a background picture not kept on the CPU");
    if (frameTexture && frameWidth > 0 && frameVisible() && !CpuFrameLayerCurrent())
        return gpu("a frame layer not kept on the CPU");
    for (const LiveComposedWindow& window : sceneWindows)
        if (const char* why = CpuMissesWindow(window))
            return gpu(why);
    // The layers over them too, when each has its picture on the CPU; else the GPU path
    // draws them over the CPU's picture. An outgoing scene lies between the texts and the
    // layers above them: the CPU draws all of it or none.
    if (CpuDrawsLayers())
        return CpuFramePlan::Whole;
    return outgoing.active ? gpu("an outgoing scene fades") : CpuFramePlan::UnderLayers;
}

bool LiveEngineWin::CpuDrawsLayers() const
{
    // A cover is drawn by the GPU path, but for a live fade's: the outgoing scene itself.
    if (fadeCoverRunning && !(activeCoverType == 4 && outgoing.active))
        return false;
    auto kept = [](const std::shared_ptr<LiveCpuPicture>& p, int32_t w, int32_t h) {
        return p && p->width == w && p->height == h;
    };
    if (!TextItemsKeptOnCpu())
        return false;
    if (overlayShown.load() && overlayTexture && overlayWidth > 0 && !kept(overlayCpu_, overlayWidth, overlayHeight))
        return false;
    if (logoShown.load() && logoActive.load() && logoTexture && logoWidth > 0 &&
        !kept(logoCpu_, logoWidth, logoHeight))
        return false;
    // A stamp not rendered yet gets its copy where it is rendered, before it is drawn.
    if (stampShown.load() && stampTexture && !kept(stampCpu_, stampWidth, stampHeight))
        return false;
    for (const ScrollBar& bar : scrolls_)
        if (bar.shown.load() && bar.textTexture && bar.textWidth > 0 &&
            (!kept(bar.textCpu, bar.textWidth, bar.textHeight) || (bar.bandTexture && !kept(bar.bandCpu, 1, 1))))
            return false;
    for (const LiveStickerSpec& s : stickers) {
        const auto it = stickerPictures.find(s.path);
        if (it != stickerPictures.end() && it->second.texture &&
            !kept(it->second.cpu, it->second.width, it->second.height))
            return false;
    }
    return true;
}

void LiveEngineWin::KeepCpuCopy(std::shared_ptr<LiveCpuPicture>& kept, const uint8_t* rgba, int32_t width,
                                int32_t height)
{
    if (!cpuCompose_ || !rgba || width <= 0 || height <= 0) {
        kept.reset();
        return;
    }
    if (!kept || kept.use_count() > 1)
        kept = std::make_shared<LiveCpuPicture>();
    kept->assign(rgba, width, height);
}

void LiveEngineWin::DrawLayerPicture(uint32_t texture, const LiveCpuPicture* picture, int32_t x, int32_t y, int32_t w,
                                     int32_t h, float alpha, const LiveBox* clip)
{
    if (!cpuLayers_) {
        if (clip)
            ClipToBox(clip->x, clip->y, clip->width, clip->height);
        renderer_->drawTexture(texture, x, y, w, h, alpha);
        if (clip)
            renderer_->disableScissor();
        return;
    }
    if (!picture)
        return;
    const LiveCpuRect box = clip ? LiveCpuRect{clip->x, clip->y, clip->width, clip->height} : LiveCpuRect{};
    cpu_->drawPicture(*picture, {double(x), double(y), double(w), double(h)}, alpha, clip ? &box : nullptr);
}

void LiveEngineWin::KeepLayerPictureOnCpu(std::shared_ptr<LiveCpuPicture>& kept, uint32_t& keptTexture,
                                         uint32_t texture, const uint8_t* rgba, int32_t width, int32_t height)
{
    if (!cpuCompose_ || !rgba || width <= 0 || height <= 0) {
        kept.reset();
        keptTexture = 0;
        return;
    }
    kept = std::make_shared<LiveCpuPicture>();
    kept->assign(rgba, width, height);
    keptTexture = texture;
}

void LiveEngineWin::LayGpuLayersOverCpu(int32_t W, int32_t H)
{
    // The GPU path drew its layers premultiplied on a transparent canvas: only what it drew
    // is read and laid over the CPU's picture.
    for (const tarnwick::CanvasRect& drawn : renderer_->drawnRects()) {
        const int32_t x0 = std::clamp(drawn.x, 0, W), y0 = std::clamp(drawn.y, 0, H);
        const int32_t x1 = std::clamp(drawn.x + drawn.w, 0, W), y1 = std::clamp(drawn.y + drawn.h, 0, H);
        if (x1 <= x0 || y1 <= y0)
            continue;
        const tarnwick::CanvasRect r{x0, y0, x1 - x0, y1 - y0};
        cpuUpload_.resize(size_t(r.w) * size_t(r.h) * 4);
        renderer_->readRect(cpuUpload_.data(), r);
        cpu_->layPatch(cpuUpload_.data(), {r.x, r.y, r.w, r.h});
    }
    renderer_->setPremultipliedCanvas(false);
}

bool LiveEngineWin::TextItemsKeptOnCpu() const
{
    auto kept = [](const std::shared_ptr<LiveCpuPicture>& p, int32_t w, int32_t h) {
        return p && p->width == w && p->height == h;
    };
    for (const LiveTextItem& item : textItems) {
        if (item.stripTexture && !kept(item.stripCpu, item.stripWidth, item.stripHeight))
            return false;
        for (const LiveTextPicture& picture : item.pictures)
            if (picture.texture && !kept(picture.cpu, picture.width, picture.height))
                return false;
    }
    return true;
}

bool LiveEngineWin::CpuDrawsOutgoing()
{
    // A frame layer the old scene kept for the fade lives on the GPU only; a background it
    // kept has its CPU copy when the new scene's replaced it (the desk sends each scene's
    // own background at a TAKE).
    const bool ownBackground = outgoing.backgroundTexture != 0;
    if (ownBackground && !(outgoingBackgroundCpu_ && outgoingBackgroundCpuTexture_ == outgoing.backgroundTexture))
        return false;
    if (outgoing.frameTexture || (!ownBackground && backgroundTexture && !CpuBackgroundCurrent()))
        return false;
    SwapOutgoingScene();
    const bool windows = std::none_of(sceneWindows.begin(), sceneWindows.end(),
                                      [this](const LiveComposedWindow& w) { return CpuMissesWindow(w) != nullptr; });
    const bool texts = TextItemsKeptOnCpu();
    SwapOutgoingScene();
    return windows && texts;
}

void LiveEngineWin::DrawCpuOutgoing(int32_t W, int32_t H, float level)
{
    if (!cpuOutgoing_)
        cpuOutgoing_ = std::make_unique<LiveCpuCompositor>();
    // Made opaque as the GPU path copies it: the ground's colour shows whatever its alpha
    // (a scene without a colour of its own sends one with none, and its colour is seen).
    // Its own background when the new scene's replaced it, else the one both still share.
    const bool ownBackground = outgoing.backgroundTexture != 0;
    std::swap(cpu_, cpuOutgoing_);
    SwapOutgoingScene();
    if (ownBackground)
        SwapOutgoingBackground();
    DrawCpuScene(W, H, outgoing.backgroundColor | 0xFF000000u);
    if (ownBackground)
        SwapOutgoingBackground();
    if (!textItems.empty())
        DrawTextItems(W, H, nowNs() / 1000000);
    SwapOutgoingScene();
    std::swap(cpu_, cpuOutgoing_);
    if (!cpuOutgoing_->pixels())
        return;
    LiveCpuPicture old;
    old.lend(cpuOutgoing_->pixels(), W, H, cpuOutgoing_->keepPixels(), true);
    cpu_->drawPicture(old, {0.0, 0.0, double(W), double(H)}, level);
}

void LiveEngineWin::DrawCpuFrame(int32_t W, int32_t H)
{
    DrawCpuScene(W, H, backgroundColor.load());
    cpuFramesComposed.fetch_add(1);
}

void LiveEngineWin::DrawCpuScene(int32_t W, int32_t H, uint32_t colour)
{
    // An opaque background picture covers the colour.
    const bool background = backgroundTexture && CpuBackgroundCurrent();
    if (!cpu_->begin(W, H, colour, !(background && backgroundCpu_->opaque)))
        return;
    if (background)
        cpu_->drawPicture(*backgroundCpu_, {0.0, 0.0, double(W), double(H)}, 1.0f);
    // Each window with the reflections landing on it; the frame layer between the windows
    // below and above it (no reflection lands on it here).
    auto drawOne = [&](const LiveComposedWindow& w) {
        DrawCpuWindow(w, W, H);
        for (const LiveComposedWindow& r : sceneWindows)
            if (r.spec.reflGiven && !r.spec.reflHidden && !r.spec.studioSlot && r.spec.reflTarget == w.spec.id)
                DrawCpuReflection(r, W, H);
    };
    for (const LiveComposedWindow& w : sceneWindows)
        if (!w.spec.aboveFrame)
            drawOne(w);
    // Checked again: the frame's visibility may have changed since the plan.
    if (frameTexture && frameWidth > 0 && frameVisible() && CpuFrameLayerCurrent()) {
        const LiveBox b = frameRectPixels(
            W, H, {frameRectX.load(), frameRectY.load(), frameRectW.load(), frameRectH.load()});
        cpu_->drawPicture(*frameCpu_, {double(b.x), double(b.y), double(b.width), double(b.height)}, 1.0f);
    }
    for (const LiveComposedWindow& w : sceneWindows)
        if (w.spec.aboveFrame)
            drawOne(w);
}

void LiveEngineWin::DrawCpuReflection(const LiveComposedWindow& window, int32_t W, int32_t H)
{
    const LiveWindowSpec& r = window.spec;
    const LiveComposedWindow* target = ReflectionTarget(window);
    const LiveBox b = layoutWindowBox(r.x, r.y, r.w, r.h, sceneMargins, W, H);
    if (!target || !cpu_->beginLayer({b.x, b.y, b.width, b.height}))
        return;
    DrawCpuWindowPicture(window, W, H);
    // Mirrored under the window's lowest corner, moved and pinned by the reflection's own
    // offsets; the window's picture part by zoom and pan.
    const std::array<LivePinPoint, 4> quad = liveReflectionQuad(r, b, W, H);
    const double z = std::isnan(r.reflZoom) ? 1.0 : std::max(r.reflZoom, 0.05);
    const double xa = b.x + (0.5 - r.reflPanX - 0.5 / z) * b.width, xb = b.x + (0.5 - r.reflPanX + 0.5 / z) * b.width;
    const double ya = b.y + (0.5 - r.reflPanY - 0.5 / z) * b.height, yb = b.y + (0.5 - r.reflPanY + 0.5 / z) * b.height;
    auto level = [](double v, double lo, double hi) { return float(std::isnan(v) ? lo : std::clamp(v, lo, hi)); };
    const LiveBox tb = layoutWindowBox(target->spec.x, target->spec.y, target->spec.w, target->spec.h, sceneMargins,
                                       W, H);
    cpu_->endReflection(quad, {{{xa, ya}, {xb, ya}, {xb, yb}, {xa, yb}}}, level(r.reflStrength, 0.0, 1.0),
                        level(r.reflFade, 0.02, 1.0), {tb.x, tb.y, tb.width, tb.height});
}

void LiveEngineWin::DrawCpuWindow(const LiveComposedWindow& window, int32_t W, int32_t H)
{
    const LiveWindowSpec& w = window.spec;
    if (w.studioSlot)
        return; // on its studio's screen only, as the GPU path draws it
    if (!liveWindowTurned(w)) {
        DrawCpuWindowPicture(window, W, H);
        return;
    }
    const LiveBox b = layoutWindowBox(w.x, w.y, w.w, w.h, sceneMargins, W, H);
    if (!cpu_->beginLayer({b.x, b.y, b.width, b.height}))
        return;
    DrawCpuWindowPicture(window, W, H);
    cpu_->endLayer(liveWindowCorners(w, b));
}

const uint8_t* LiveEngineWin::cpuPicture() const
{
    return cpu_ ? cpu_->pixels() : nullptr;
}

std::shared_ptr<const void> LiveEngineWin::cpuPictureKeep() const
{
    return cpu_ ? cpu_->keepPixels() : nullptr;
}

void LiveEngineWin::noteCpuAspect(int32_t id, double aspect)
{
    // As the GPU path notes it: the status reads it on another thread.
    if (id >= 0 && id < 32)
        std::atomic_ref<double>(srcAR[static_cast<size_t>(id)]).store(aspect, std::memory_order_relaxed);
}

void LiveEngineWin::DrawCpuWindowPicture(const LiveComposedWindow& window, int32_t W, int32_t H)
{
    const LiveWindowSpec& w = window.spec;
    const LiveWindowPicture& pic = window.picture;
    const LiveBox box = layoutWindowBox(w.x, w.y, w.w, w.h, sceneMargins, W, H);
    const bool studio = w.kind == kLiveSourceStudio;
    const int32_t pw = studio ? pic.studioWidth : liveSeenWidth(pic.width, pic.sampleAspect);
    const int32_t ph = studio ? pic.studioHeight : pic.height;
    const bool hasPicture = studio ? pic.studioCpu && pw > 0 : pic.texture && pic.width > 0;
    if (!hasPicture) {
        static const uint8_t white[4] = {255, 255, 255, 255};
        if (cpuWhite_.width == 0)
            cpuWhite_.assign(white, 1, 1);
        cpu_->drawPicture(cpuWhite_, {double(box.x), double(box.y), double(box.width), double(box.height)}, 0.1f);
        noteCpuAspect(w.id, 0.0);
        return;
    }
    const LiveCpuPicture& picture = studio ? *pic.studioCpu : *pic.cpu;
    const float a = cpuWindowAlpha(w.alpha);
    const bool opaque = picture.opaque && a >= 1.0f;
    const LiveQuadDraw q = placeWindowPicture(w, pw, ph, box, w.camFlipV, w.camFlipH);
    if (w.fitBlur && w.srcFit == 1 && !w.chroma.enabled) {
        const LiveQuadDraw* covered = opaque && w.rotationDeg == 0.0 && q.visible ? &q : nullptr;
        cpu_->drawBlurFill(picture, {box.x, box.y, box.width, box.height}, W, H, cpuFillBands(box, covered), a,
                           picture.opaque);
    }
    noteCpuAspect(w.id, static_cast<double>(pw) / std::max(ph, 1));
    if (!q.visible)
        return;
    LiveCpuPlacement place{double(q.x), double(q.y), double(q.w), double(q.h), q.u, q.v, q.du, q.dv,
                           w.rotationDeg};
    if (pic.cpuShown && !studio) {
        // The placement's texture units of the whole picture, in units of the part held.
        const LiveShownPart& part = pic.shownPart;
        const double pu = double(part.x) / pic.width, pdu = double(part.width) / pic.width;
        const double pv = double(part.y) / pic.height, pdv = double(part.height) / pic.height;
        place.u = (q.u - pu) / pdu;
        place.du = q.du / pdu;
        place.v = (q.v - pv) / pdv;
        place.dv = q.dv / pdv;
    }
    const LiveCpuRect clip{box.x, box.y, box.width, box.height};
    const LiveCpuRect* boxClip = w.rotationDeg != 0.0 ? &clip : nullptr;
    if (w.chroma.enabled)
        cpu_->drawKeyed(picture, place, a, cpuKey(w.chroma), boxClip);
    else
        cpu_->drawPicture(picture, place, a, boxClip);
}

} // namespace tarnwicklive
