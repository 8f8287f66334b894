// The program engine's own camera: opened and stopped by the device controls and the
// output, its newest picture kept by the capture thread and uploaded by the compose thread
// under the camera's device index (the pool never opens it).
#include "live/engine/live_engine_win.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/gl/gl_renderer.h"
#include "live/common/live_numbers.h"

namespace tarnwicklive {

namespace {

// Driver texts go into one log line.
std::string ownCameraOneLine(std::string text)
{
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
    return text;
}

} // namespace

bool LiveEngineWin::OpenOwnCamera()
{
    if (preview)
        return false;
    std::lock_guard lock(cameraDeviceLock);
    if (ownCameraOpen.load())
        return true;
    if (!ownCamera_ && factory_)
        ownCamera_ = factory_->makeOwnCamera();
    bool opened = false;
    std::string why;
    if (ownCamera_) {
        opened = ownCamera_->start(cameraIndex.load(), std::max(canvas.width, 1), std::max(canvas.height, 1),
                                   std::max(canvas.fps, 1),
                                   [this](const uint8_t* rgba, int w, int h) { OnOwnCameraPicture(rgba, w, h); });
        if (!opened)
            why = ownCamera_->errorText();
    }
    ownCameraOpen.store(opened);
    cameraRunning.store(opened);
    ownCamera.running.store(opened);
    if (opened) {
        ownCameraBottomUp.store(ownCamera_->flipV());
        ownCamera.bottomUp.store(ownCamera_->flipV());
        cameraFlipV.store(ownCamera_->flipV());
        return true;
    }
    why = ownCameraOneLine(why.empty() ? "no camera found" : why);
    {
        std::lock_guard errorLock(outputLock);
        errorText = why;
    }
    std::fprintf(stderr, "[LiveCam] camera did not open: %s\n", why.c_str());
    return false;
}

void LiveEngineWin::StopOwnCamera()
{
    {
        std::lock_guard lock(cameraDeviceLock);
        if (ownCamera_)
            ownCamera_->stop();
        ownCameraOpen.store(false);
        cameraRunning.store(false);
        ownCamera.running.store(false);
    }
    ownCamera.clear();
}

void LiveEngineWin::OnOwnCameraPicture(const uint8_t* rgba, int32_t width, int32_t height)
{
    ownCamera.store(rgba, width, height, nowNs());
}

void LiveEngineWin::DrawOwnCameraAlone(int32_t canvasWidth, int32_t canvasHeight)
{
    if (preview || !renderer_ || !cameraEnabled.load() || !ownCamera.running.load())
        return;
    auto it = cameraTextures.find(cameraIndex.load());
    if (it == cameraTextures.end() || !it->second.texture || it->second.width <= 0 || it->second.height <= 0)
        return;
    const CameraTexture& cam = it->second;
    // Fill the canvas, then the placement of UpdateCamera: a zoom around the centre and a shift.
    const double k = cameraScale.load() *
                     std::max(double(canvasWidth) / cam.width, double(canvasHeight) / cam.height);
    const int32_t w = saturatingInt(cam.width * k);
    const int32_t h = saturatingInt(cam.height * k);
    const int32_t x = saturatingInt(cameraOffsetX.load() * canvasWidth) + (canvasWidth - w) / 2;
    const int32_t y = saturatingInt(cameraOffsetY.load() * canvasHeight) + (canvasHeight - h) / 2;
    if (cam.bottomUp)
        renderer_->drawTextureFlipped(cam.texture, x, y, w, h, 1.0f);
    else
        renderer_->drawTexture(cam.texture, x, y, w, h, 1.0f);
}

} // namespace tarnwicklive
