// Steps of the compose loop around the windows: the own camera's picture, the frame overlay
// clip's picture, the guests handed to the desk, and the advertisement band that squeezes
// the program area and is drawn over it. Compose thread.
#include "live/engine/live_engine_win.h"

#include <algorithm>
#include <cmath>

#include "core/gl/gl_renderer.h"
#include "live/common/live_numbers.h"
#include "live/engine/live_cam_share_win.h"

namespace tarnwicklive {

void LiveEngineWin::PullOwnCameraPicture()
{
    if (preview || !renderer_)
        return;
    int32_t w = 0, h = 0;
    if (!ownCamera.take(ownCameraPixels_, w, h, nowNs()) || w <= 0 || h <= 0)
        return;
    const int32_t id = cameraIndex.load();
    CameraTexture& cam = cameraTextures[id];
    cam.texture = UploadPixels(cam.texture, ownCameraPixels_.data(), w, h);
    cam.width = w;
    cam.height = h;
    cam.bottomUp = ownCamera.bottomUp.load();
    if (camShare && camShare->previewActive.load())
        ShareCameraPicture(id, ownCameraPixels_, w, h, cam.bottomUp);
}

void LiveEngineWin::DrawOwnCameraAlone(int32_t canvasWidth, int32_t canvasHeight)
{
    if (preview || sceneApplied || !renderer_ || !cameraEnabled.load() || !ownCamera.running.load())
        return;
    auto it = cameraTextures.find(cameraIndex.load());
    if (it == cameraTextures.end() || !it->second.texture || it->second.width <= 0 || it->second.height <= 0)
        return;
    const CameraTexture& cam = it->second;
    const double k = cameraScale.load() * std::max(double(canvasWidth) / cam.width, double(canvasHeight) / cam.height);
    const int32_t w = saturatingInt(cam.width * k);
    const int32_t h = saturatingInt(cam.height * k);
    const int32_t x = saturatingInt(cameraOffsetX.load() * canvasWidth) + (canvasWidth - w) / 2;
    const int32_t y = saturatingInt(cameraOffsetY.load() * canvasHeight) + (canvasHeight - h) / 2;
    if (cam.bottomUp)
        renderer_->drawTextureFlipped(cam.texture, x, y, w, h, 1.0f);
    else
        renderer_->drawTexture(cam.texture, x, y, w, h, 1.0f);
}

void LiveEngineWin::PullFrameClipPicture()
{
    if (!frameClip_)
        return;
    framePicture_.resetLent();
    if (!frameClip_->currentPicture(framePicture_) || !framePicture_.present())
        return;
    UploadPicture(&frameTexture, framePicture_);
    frameWidth = framePicture_.width;
    frameHeight = framePicture_.height;
    frameReady_ = true;
    framePicture_.resetLent();
}

void LiveEngineWin::SyncGuestPeers()
{
    std::vector<std::shared_ptr<LiveGuestSourceWin>> peers = call_.guestShares();
    if (peers == deskPeers_)
        return;
    deskPeers_ = peers;
    std::lock_guard lock(audioDeviceLock);
    if (desk_)
        desk_->setPeers(peers);
}

LiveAdBandPick LiveEngineWin::BeginAdBand(int32_t canvasWidth, int32_t canvasHeight)
{
    adBandSqueezed_ = false;
    LiveAdBandPick band = PickAdBand(canvasWidth);
    if (!band.shows || !renderer_)
        return band;
    const int32_t x = static_cast<int32_t>(std::llround(band.leftW * band.opacity));
    const int32_t b = static_cast<int32_t>(std::llround(band.bandH * band.opacity));
    const bool top = adSettings.bannerTop && band.leftW == 0;
    const bool overlay = band.index >= 0 && size_t(band.index) < adSettings.items.size() &&
                         adSettings.items[size_t(band.index)].overlay;
    if (overlay && band.leftW == 0)
        return band;
    // Every draw maps the whole canvas into the viewport: what follows shrinks into the
    // program area while the band grows and shrinks with its opacity.
    adBandViewport_ = {x, top ? 0 : b, std::max(1, canvasWidth - x), std::max(1, canvasHeight - b)};
    renderer_->setViewport(adBandViewport_[0], adBandViewport_[1], adBandViewport_[2], adBandViewport_[3]);
    adBandSqueezed_ = true;
    return band;
}

void LiveEngineWin::DrawAdPicture(const LiveAdBandPick& band, int32_t canvasWidth, int32_t canvasHeight)
{
    if (!band.shows || !renderer_ || !band.texture)
        return;
    renderer_->setViewport(0, 0, canvasWidth, canvasHeight);
    const float alpha = static_cast<float>(std::clamp(band.opacity, 0.0, 1.0));
    if (band.leftW > 0) {
        renderer_->drawTexture(band.texture, 0, 0, canvasWidth, canvasHeight, alpha);
        return;
    }
    const bool top = adSettings.bannerTop;
    const int32_t y = top ? 0 : canvasHeight - band.bandH;
    if (band.stretch) {
        renderer_->drawTexture(band.texture, 0, y, canvasWidth, band.bandH, alpha);
        return;
    }
    int32_t width = canvasWidth;
    {
        std::lock_guard lock(adPictureLock);
        auto it = adPictures_.find(adSettings.items[size_t(band.index)].path);
        if (it != adPictures_.end() && it->second.width > 0 && it->second.height > 0)
            width = static_cast<int32_t>(std::min<int64_t>(
                canvasWidth, std::llround(double(it->second.width) * band.bandH / it->second.height)));
    }
    renderer_->drawTexture(band.texture, (canvasWidth - width) / 2, y, width, band.bandH, alpha);
}

} // namespace tarnwicklive
