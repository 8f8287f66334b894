/*
 * Asks the share for a newer picture and turns the camera's silence into a verdict for the caller.
 */
#include "live/engine/live_copied_cameras.h"

#include "live/engine/live_cam_share_win.h"

namespace tarnwicklive {

LiveCopiedCameras::Result LiveCopiedCameras::take(LiveCamShareWin& share, int32_t cameraId, int64_t nowMs)
{
    Seen& seen = seen_[cameraId];
    if (share.takeCopy(cameraId, seen.sequence, transfer_, width, height, bottomUp)) {
        seen.lastNewMs = nowMs;
        return Result::NewPicture;
    }
    if (seen.lastNewMs >= 0 && nowMs - seen.lastNewMs > 1500) {
        // Back to -1, so Hide is reported once until another picture arrives.
        seen.lastNewMs = -1;
        return Result::Hide;
    }
    return Result::Unchanged;
}

} // namespace tarnwicklive
