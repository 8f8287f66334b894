// One program picture, drawn back to front into the canvas: what lies under, between and
// over the windows, and where an advertisement band squeezes the program.
#include "live/engine/live_engine_win.h"

#include <algorithm>
#include <cmath>

#include "core/gl/gl_functions.h"
#include "core/gl/gl_renderer.h"

namespace tarnwicklive {

void LiveEngineWin::StartGpuCanvas(int32_t W, int32_t H)
{
    renderer_->bindFramebuffer();
    renderer_->setViewport(0, 0, W, H);
    if (cpuUnderLayers_) {
        // Only the layers over the CPU's picture are drawn, on a transparent canvas.
        renderer_->clearDrawnToTransparent();
        renderer_->setPremultipliedCanvas(true);
    } else {
        renderer_->clear(backgroundColor.load());
    }
}

void LiveEngineWin::DrawProgramFrame(int32_t W, int32_t H, double dt)
{
    if (!renderer_)
        return;
    const int64_t nowMs = nowNs() / 1000000;
    // The CPU drawing the layers too leaves the rasteriser idle: no band squeezes such a
    // frame, and no cover or advertisement shows in it (a live fade's outgoing scene the
    // CPU draws itself).
    const bool gpuDraws = !cpuLayers_;
    if (gpuDraws)
        StartGpuCanvas(W, H);

    // The advertisement band squeezes the program into the rest of the canvas, unless a
    // plain band lies over the full picture.
    // A band that starts after the CPU's plan was made shows from the next frame.
    const LiveAdBandPick ad = cpuLayers_ ? LiveAdBandPick{} : PickAdBand(W);
    const bool bandOnTop = adSettings.bannerTop && ad.leftW == 0;
    const bool overlayBand = ad.shows && ad.index >= 0 && size_t(ad.index) < adSettings.items.size() &&
                             adSettings.items[size_t(ad.index)].overlay && ad.leftW == 0;
    int32_t squeeze[4] = {0, 0, W, H};
    const bool squeezed = ad.shows && !overlayBand;
    if (squeezed) {
        const int32_t x = static_cast<int32_t>(std::llround(ad.leftW * ad.opacity));
        const int32_t b = static_cast<int32_t>(std::llround(ad.bandH * ad.opacity));
        squeeze[0] = x;
        squeeze[1] = bandOnTop ? 0 : b;
        squeeze[2] = std::max(1, W - x);
        squeeze[3] = std::max(1, H - b);
    }
    auto squeezeOn = [&] { renderer_->setViewport(squeeze[0], squeeze[1], squeeze[2], squeeze[3]); };
    auto wholeCanvas = [&] { renderer_->setViewport(0, 0, W, H); };
    if (squeezed)
        squeezeOn();

    if (!cpuUnderLayers_ && gpuDraws) { // else the CPU drew the background, the windows and the frame
        if (outgoing.active && !holdOn && !fadeCoverRunning)
            ReleaseOutgoingScene();
        if (outgoing.active)
            RenderOutgoingScene(W, H);
        if (backgroundTexture) {
            renderer_->setOpaqueSource(backgroundOpaque_);
            renderer_->drawTexture(backgroundTexture, 0, 0, W, H, 1.0f);
            renderer_->setOpaqueSource(false);
        }
        MeasureFrameSlots(W, H);
        DrawSceneWindows(W, H);
        if (!sceneApplied) // the frame layer shows before any scene too
            DrawFrameLayer(W, H);
    }
    if (!textItems.empty())
        DrawTextItems(W, H, nowMs);
    if (outgoing.active && cpuLayers_) {
        const float level = OutgoingSceneLevel();
        if (level > 0.0f)
            DrawCpuOutgoing(W, H, level);
    } else if (outgoing.active && liveFadeTexture) {
        const float level = OutgoingSceneLevel();
        if (level > 0.0f) {
            if (squeezed)
                wholeCanvas();
            renderer_->drawTextureFlipped(liveFadeTexture, 0, 0, W, H, level);
            if (squeezed)
                squeezeOn();
        }
    }
    DrawOverlay(W, H);
    DrawScrollBars(W, H, dt);

    if (gpuDraws)
        wholeCanvas();
    if (ad.shows && ad.texture) {
        const float a = static_cast<float>(ad.opacity);
        if (ad.leftW > 0) {
            renderer_->drawTexture(ad.texture, 0, 0, W, H, a);
        } else {
            const int32_t y = bandOnTop ? 0 : H - ad.bandH;
            int32_t width = W;
            if (!ad.stretch && ad.index >= 0 && size_t(ad.index) < adSettings.items.size()) {
                int32_t pw = 0, ph = 0;
                {
                    std::lock_guard lock(adPictureLock);
                    auto it = adPictures_.find(adSettings.items[size_t(ad.index)].path);
                    if (it != adPictures_.end())
                        pw = it->second.width, ph = it->second.height;
                }
                if (pw > 0 && ph > 0)
                    width = static_cast<int32_t>(std::min<long long>(W, std::llround(double(pw) * ad.bandH / ph)));
            }
            renderer_->drawTexture(ad.texture, (W - width) / 2, y, width, ad.bandH, a);
        }
    }
    if (stampShown.load()) {
        const bool shrink = squeezed && adSettings.shrinkStamp;
        if (shrink)
            squeezeOn();
        DrawStamp(W, H, wallNowMs());
        if (shrink)
            wholeCanvas();
    }
    if (!stickers.empty())
        DrawStickers(W, H, nowMs);
    DrawCover(W, H);
    {
        const bool shrink = squeezed && adSettings.shrinkLogo;
        if (shrink)
            squeezeOn();
        DrawLogo(W, H);
        if (shrink)
            wholeCanvas();
    }
    DrawFadeToBlack(W, H, dt);
}

} // namespace tarnwicklive
