/*
 * Hands pictures from the program engine to the preview engine under three separate locks: copied
 * camera pixels, shared texture names with their fence, and finished studio pictures. Writers
 * replace whole entries, and readers take a swap, a copy or a shared pointer, so no lock is held
 * while a picture is drawn. Most replaced data is moved into locals or parameters that outlive the
 * lock, which keeps freeing large buffers from blocking the other side.
 */
#include "live/engine/live_cam_share_win.h"

#include <cstring>
#include <vector>

namespace tarnwicklive {

bool LiveCamShareWin::shareCopy(int32_t cameraId, const uint8_t* rgba, size_t bytes, int32_t width,
                                int32_t height, bool bottomUp, int64_t nowMs)
{
    if (!rgba || width <= 0 || height <= 0 || bytes < size_t(width) * size_t(height) * 4 ||
        previewSharesGpu.load())
        return false;
    std::lock_guard lock(copyLock);
    Copied& entry = copied_[cameraId];
    // The first copy of a camera passes whatever the clock says, since copiedMs means nothing
    // before it.
    if (entry.everCopied && nowMs - entry.copiedMs < 50)
        return false;
    entry.pixels.assign(rgba, rgba + size_t(width) * size_t(height) * 4);
    entry.width = width;
    entry.height = height;
    entry.bottomUp = bottomUp;
    entry.copiedMs = nowMs;
    entry.everCopied = true;
    // Starts at 1 after the first copy, so a reader that begins with lastSequence 0 gets that
    // picture.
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
    // The entry is left with the reader's old buffer, whose memory the next shareCopy can reuse.
    // Those pixels are stale, and only the matching sequence keeps them from being taken again, so
    // each camera should have a single reader.
    transfer.swap(it->second.pixels);
    width = it->second.width;
    height = it->second.height;
    bottomUp = it->second.bottomUp;
    return true;
}

void LiveCamShareWin::setPreviewWanted(std::vector<int32_t> ids)
{
    std::lock_guard lock(copyLock);
    // The old list leaves in the parameter, which is destroyed after the lock is released.
    previewWanted_.swap(ids);
}

std::vector<int32_t> LiveCamShareWin::previewWanted() const
{
    std::lock_guard lock(copyLock);
    return previewWanted_;
}

void LiveCamShareWin::publishStudio(const std::string& key, std::shared_ptr<LiveCpuPicture> picture, int64_t timeMs)
{
    std::vector<std::shared_ptr<LiveCpuPicture>> dropped;
    {
        std::lock_guard lock(studioLock_);
        StudioPicture& entry = studio_[key];
        // The old picture must be moved out before the assignment below, which would otherwise
        // release it under the lock.
        dropped.push_back(std::move(entry.picture));
        entry = {std::move(picture), timeMs};
        // Studios gone for two seconds (another configuration, another camera).
        for (auto it = studio_.begin(); it != studio_.end();) {
            // The entry just written always survives; a publish at 10000 drops entries from before
            // 8000.
            if (it->second.timeMs < timeMs - 2000) {
                dropped.push_back(std::move(it->second.picture));
                it = studio_.erase(it);
            } else {
                ++it;
            }
        }
    }
    // The pictures let go are freed here, outside the lock.
}

bool LiveCamShareWin::studioPicture(const std::string& key, int64_t notBeforeMs, StudioPicture& out) const
{
    std::lock_guard lock(studioLock_);
    const auto it = studio_.find(key);
    if (it == studio_.end() || !it->second.picture || it->second.timeMs < notBeforeMs)
        return false;
    // Copying the shared pointer keeps the picture alive even if the entry is replaced or cleared
    // right after. On failure out is left untouched.
    out = it->second;
    return true;
}

void LiveCamShareWin::clearStudio()
{
    // Declared before the lock guard, so it is destroyed after it and the pictures are freed
    // unlocked.
    std::map<std::string, StudioPicture> dropped;
    std::lock_guard lock(studioLock_);
    dropped.swap(studio_);
}

void LiveCamShareWin::publishShared(LiveSharedPictureMap map, std::shared_ptr<void> fence)
{
    {
        std::lock_guard lock(shareLock);
        // Map and fence change under one lock, so snapshotShared never pairs new textures with an
        // old fence.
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

// Textures published under the previous context are withdrawn in the same locked step that changes
// it, so a snapshot taken later cannot return them.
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

// Also forgets the copy times, so the next shareCopy for a camera is not held back by the 50 ms
// limit.
void LiveCamShareWin::clearCopies()
{
    std::map<int32_t, Copied> dropped;
    {
        std::lock_guard lock(copyLock);
        dropped.swap(copied_);
    }
}

} // namespace tarnwicklive
