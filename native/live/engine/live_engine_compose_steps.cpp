// Steps of the compose loop around the windows: the own camera's picture and the guests
// handed to the desk. Compose thread.
#include "live/engine/live_engine_win.h"

#include <algorithm>
#include <cmath>

#include "core/gl/gl_renderer.h"
#include "live/common/live_numbers.h"
#include "live/engine/live_cam_share_win.h"

namespace tarnwicklive {

// Uploads the own camera's newest picture into the texture filed under the current camera index,
// and passes a changed list of guest sources on to the desk.
void LiveEngineWin::PullOwnCameraPicture()
{
    if (preview || !renderer_)
        return;
    int32_t w = 0, h = 0;
    const int32_t id = cameraIndex.load();
    const bool brought = ownCamera.take(ownCameraPixels_, w, h, nowNs()) && w > 0 && h > 0;
    // The outcome is noted only while the scene uses this camera, and before the early return
    // below, so a pass that brought no picture is noted too.
    if (std::find(sceneCameraIds.begin(), sceneCameraIds.end(), id) != sceneCameraIds.end())
        NoteSourcePicture(ownCamera.running.load(), brought);
    if (!brought)
        return;
    CameraTexture& cam = cameraTextures[id];
    cam.texture = UploadPixels(cam.texture, ownCameraPixels_.data(), w, h);
    cam.width = w;
    cam.height = h;
    cam.bottomUp = ownCamera.bottomUp.load();
    if (camShare && camShare->previewActive.load())
        ShareCameraPicture(id, ownCameraPixels_, w, h, cam.bottomUp);
    ownCameraAgeMs.store(ownCamera.pictureAgeMs.load());
}

void LiveEngineWin::SyncGuestPeers()
{
    std::vector<std::shared_ptr<LiveGuestSourceWin>> peers = call_.guestShares();
    // Shared pointers compare by identity, so an unchanged list in the same order ends here
    // without taking the audio lock.
    if (peers == deskPeers_)
        return;
    deskPeers_ = peers;
    std::lock_guard lock(audioDeviceLock);
    if (desk_)
        desk_->setPeers(peers);
}

} // namespace tarnwicklive
