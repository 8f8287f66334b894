// The 3D studio windows: what each window offers a studio screen, and the studios rendered
// once per frame into their own targets. Compose thread only, except studioOf.
#include "live/engine/live_engine_win.h"

#include <algorithm>

#include "core/gl/gl_functions.h"
#include "core/gl/gl_renderer.h"
#include "live/engine/compose_pacing.h"
#include "live/engine/window_layout.h"

namespace tarnwicklive {

namespace {

LiveStudioScreenPicture studioOffer(uint32_t texture, int32_t width, int32_t height)
{
    LiveStudioScreenPicture p;
    p.texture = texture;
    p.width = width;
    p.height = height;
    return p;
}

} // namespace

bool LiveEngineWin::StudioScreenPicture(const LiveComposedWindow& window, LiveStudioScreenPicture& out) const
{
    const LiveWindowSpec& w = window.spec;
    const LiveWindowPicture& pic = window.picture;
    if (w.kind == kLiveSourceStudio)
        return false;
    LiveStudioScreenPicture got;
    if (w.kind == kLiveSourcePage && preview && sharesGpu_ && !pic.ownsPage) {
        if (const LiveSharedPicture* shared =
                FindSharedPicture("page:" + w.browserUrl + (w.browserRaw ? "#1" : "#0")))
            got = studioOffer(shared->texture, shared->width, shared->height);
    } else if (w.kind == kLiveSourceCamera) {
        if (cameraEnabled.load()) {
            const int32_t own = cameraIndex.load();
            const int32_t camId = w.camId < 0 ? own : w.camId;
            if (preview && sharesGpu_) {
                if (const LiveSharedPicture* shared = FindSharedPicture("cam:" + std::to_string(camId))) {
                    got = studioOffer(shared->texture, shared->width, shared->height);
                    got.flipV = w.camFlipV != shared->bottomUp;
                }
            } else if (auto it = cameraTextures.find(camId);
                       it != cameraTextures.end() && it->second.width > 0 && cameraOpen(camId)) {
                got = studioOffer(it->second.texture, it->second.width, it->second.height);
                got.flipV = w.camFlipV != it->second.bottomUp;
            }
            got.flipH = w.camFlipH;
        }
    } else {
        got = studioOffer(pic.texture, pic.width, pic.height);
    }
    if (!got.texture || got.width <= 0 || got.height <= 0) {
        if (!pic.bgTexture || pic.bgWidth <= 0 || pic.bgHeight <= 0)
            return false;
        // The fallback carries no camera flips.
        got = studioOffer(pic.bgTexture, pic.bgWidth, pic.bgHeight);
    }
    if (w.kind != kLiveSourceCamera) {
        got.flipV = w.camFlipV;
        got.flipH = w.camFlipH;
    }
    got.chroma = w.chroma;
    out = got;
    return true;
}

void LiveEngineWin::RenderStudioWindows(int32_t canvasWidth, int32_t canvasHeight)
{
    std::map<int32_t, std::shared_ptr<LiveStudioSource>> studios;
    bool rendered = false;
    if (sceneApplied && !layoutOnly.load()) {
        const int64_t nowMs = nowNs() / 1000000;
        for (LiveComposedWindow& window : sceneWindows) {
            const LiveWindowSpec& w = window.spec;
            if (w.kind != kLiveSourceStudio || !window.run.studio)
                continue;
            LiveStudioSource& studio = *window.run.studio;
            studios[w.id] = window.run.studio;
            const LiveBox box = layoutWindowBox(w.x, w.y, w.w, w.h, sceneMargins, canvasWidth, canvasHeight);
            const int32_t width = std::clamp(box.width, 16, 3840);
            const int32_t height = std::clamp(box.height, 16, 2160);
            LiveStudioScreenMap screens;
            for (const auto& [name, windowId] : studio.screenWindows()) {
                if (windowId < 0)
                    continue;
                for (LiveComposedWindow& other : sceneWindows) {
                    if (&other == &window || other.spec.id != windowId)
                        continue;
                    // A picture the CPU composer took goes to its texture for the screen.
                    SyncCpuPictureToGl(other);
                    LiveStudioScreenPicture picture;
                    if (StudioScreenPicture(other, picture))
                        screens[name] = picture;
                    break;
                }
            }
            RenderStudioWindow(window, studio, width, height, nowMs, screens);
            rendered = true;
        }
    }
    {
        std::lock_guard lock(studioLock);
        studios_.swap(studios);
    }
    studios.clear();
    if (rendered && renderer_)
        renderer_->bindFramebuffer();
}

void LiveEngineWin::RenderStudioWindow(LiveComposedWindow& window, LiveStudioSource& studio, int32_t width,
                                       int32_t height, int64_t nowMs, const LiveStudioScreenMap& screens)
{
    LiveWindowPicture& pic = window.picture;
    const int64_t periodMs = std::max<int64_t>(composeFramePeriodUs(canvas.fps) / 1000, 1);
    if (pic.studioPending) {
        pic.studioPending = false;
        KeepStudioPictureOnCpu(pic, studio.rawPicture());
        PublishStudioPicture(pic);
    }
    if (TakeProgramStudioPicture(pic, studio, nowMs, periodMs))
        return;
    // On an engine composing on the CPU the studio draws a frame ahead, for the slot it is
    // shown in: the software renderer draws on its threads while this one composes and
    // waits for that slot, and the picture is read back as the slot starts, without
    // waiting for the draw. The first picture, and one of a new size, are read at once.
    const bool ahead = cpuCompose_ && pic.studioCpu;
    studio.allowCpuFinish(cpuCompose_);
    const int64_t drawMs = nowMs + (ahead ? periodMs : 0);
    const uint32_t texture = studio.render(width, height, drawMs, screens);
    const bool sameSize = pic.studioCpu && pic.studioCpu->width == studio.outputWidth() &&
                          pic.studioCpu->height == studio.outputHeight();
    // A picture the studio gave again from its cache is on the CPU already.
    const bool drew = studio.lastRenderDrew() || texture != pic.studioTexture || !sameSize;
    pic.studioTexture = texture;
    pic.studioWidth = studio.outputWidth();
    pic.studioHeight = studio.outputHeight();
    if (!drew)
        return;
    pic.studioKey = !preview && camShare && cpuCompose_ ? studio.restingKey(drawMs) : std::string();
    pic.studioKeyMs = drawMs;
    if (ahead && sameSize && texture) {
        pic.studioPending = true;
        glFlush();
    } else {
        KeepStudioPictureOnCpu(pic, studio.rawPicture());
        PublishStudioPicture(pic);
    }
}

void LiveEngineWin::PublishStudioPicture(const LiveWindowPicture& pic)
{
    if (preview || !camShare || !cpuCompose_ || pic.studioKey.empty() || !pic.studioCpu ||
        !camShare->previewActive.load())
        return;
    camShare->publishStudio(pic.studioKey, pic.studioCpu, pic.studioKeyMs);
}

bool LiveEngineWin::TakeProgramStudioPicture(LiveWindowPicture& pic, const LiveStudioSource& studio, int64_t nowMs,
                                             int64_t periodMs)
{
    if (!preview || !camShareProgram || !cpuCompose_)
        return false;
    // The program's picture of the same studio, drawn for this slot or the last few: what
    // this engine would draw for that time, at the program's size (the CPU draws it
    // smaller), so none is drawn here.
    const std::string key = studio.restingKey(nowMs);
    LiveCamShareWin::StudioPicture got;
    if (key.empty() || !camShareProgram->studioPicture(key, nowMs - 3 * periodMs, got) || got.picture->width <= 0)
        return false;
    if (got.picture != pic.studioCpu) {
        pic.studioCpu = std::move(got.picture);
        pic.studioTextureStale = true;
    }
    pic.studioOnCpu = true;
    pic.studioPending = false;
    pic.studioWidth = pic.studioCpu->width;
    pic.studioHeight = pic.studioCpu->height;
    return true;
}

std::shared_ptr<LiveStudioSource> LiveEngineWin::studioOf(int32_t windowId) const
{
    std::lock_guard lock(studioLock);
    auto it = studios_.find(windowId);
    return it == studios_.end() ? nullptr : it->second;
}

} // namespace tarnwicklive
