#include "live/engine/live_cam_share_win.h"

#include <cstring>

namespace tarnwicklive {

bool LiveCamShareWin::shareCopy(int32_t cameraId, const uint8_t* rgba, size_t bytes, int32_t width,
                                int32_t height, bool bottomUp, int64_t nowMs)
{
    if (!rgba || width <= 0 || height <= 0 || bytes < size_t(width) * size_t(height) * 4 ||
        previewSharesGpu.load())
        return false;
    std::lock_guard lock(copyLock);
    Copied& entry = copied_[cameraId];
    if (entry.everCopied && nowMs - entry.copiedMs < 50)
        return false;
    entry.pixels.assign(rgba, rgba + size_t(width) * size_t(height) * 4);
    entry.width = width;
    entry.height = height;
    entry.bottomUp = bottomUp;
    entry.copiedMs = nowMs;
    entry.everCopied = true;
    ++entry.sequence;
    return true;
}

bool LiveCamShareWin::takeCopy(int32_t cameraId, uint64_t& lastSequence, std::vector<uint8_t>& transfer,
                               int32_t& width, int32_t& height, bool& bottomUp)
{
    std::lock_guard lock(copyLock);
    auto it = copied_.find(cameraId);
    if (it == copied_.end() || it->second.width <= 0 || it->second.sequence == lastSequence)
        return false;
    lastSequence = it->second.sequence;
    transfer.swap(it->second.pixels);
    width = it->second.width;
    height = it->second.height;
    bottomUp = it->second.bottomUp;
    return true;
}

void LiveCamShareWin::setPreviewWanted(std::vector<int32_t> ids)
{
    std::lock_guard lock(copyLock);
    previewWanted_.swap(ids);
}

std::vector<int32_t> LiveCamShareWin::previewWanted() const
{
    std::lock_guard lock(copyLock);
    return previewWanted_;
}

void LiveCamShareWin::publishShared(LiveSharedPictureMap map, std::shared_ptr<void> fence)
{
    {
        std::lock_guard lock(shareLock);
        shared_.swap(map);
        fence_.swap(fence);
    }
    // The old map and fence are freed here, outside the lock.
}

void LiveCamShareWin::snapshotShared(LiveSharedPictureMap& map, std::shared_ptr<void>& fence) const
{
    std::lock_guard lock(shareLock);
    map = shared_;
    fence = fence_;
}

void LiveCamShareWin::setProgramContext(const tarnwick::GlContext* context)
{
    LiveSharedPictureMap old;
    std::shared_ptr<void> oldFence;
    {
        std::lock_guard lock(shareLock);
        programContext = context;
        old.swap(shared_);
        oldFence.swap(fence_);
    }
}

void LiveCamShareWin::clearCopies()
{
    std::map<int32_t, Copied> dropped;
    {
        std::lock_guard lock(copyLock);
        dropped.swap(copied_);
    }
}

} // namespace tarnwicklive
