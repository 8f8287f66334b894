/*
 * Keeps decoded pictures in a map behind one mutex, which lookups, stores, the total and clearing
 * all hold while they touch it. A lookup has to match path, file time and size; a mismatch drops
 * the entry, so the caller decodes again and stores the new result. The running byte total equals
 * the sum of the stored pixel sizes, so every insertion and removal has to adjust it.
 */
#include "live/engine/picture_cache.h"

namespace tarnwicklive {

PictureCache& PictureCache::instance()
{
    static PictureCache cache;
    return cache;
}

int PictureCache::lookup(const std::string& path, int64_t fileTimeNs, int64_t fileSize, std::vector<uint8_t>& pixels,
                         int32_t& width, int32_t& height)
{
    std::lock_guard guard(lock_);
    auto it = entries_.find(path);
    if (it == entries_.end())
        return 0;
    if (it->second.fileTimeNs != fileTimeNs || it->second.fileSize != fileSize) {
        total_ -= it->second.pixels.size();
        entries_.erase(it);
        return 0;
    }
    it->second.used = ++useCounter_;
    // An entry without pixels is a remembered failure; the caller's width and height stay
    // untouched.
    if (it->second.pixels.empty())
        return -1;
    if (&pixels != &it->second.pixels)
        pixels = it->second.pixels;
    width = it->second.width;
    height = it->second.height;
    return 1;
}

void PictureCache::store(const std::string& path, int64_t fileTimeNs, int64_t fileSize,
                         const std::vector<uint8_t>* pixels, int32_t width, int32_t height)
{
    const size_t bytes = pixels ? pixels->size() : 0;
    if (bytes > kMaxPictureBytes)
        return;
    std::lock_guard guard(lock_);
    if (auto it = entries_.find(path); it != entries_.end()) {
        total_ -= it->second.pixels.size();
        entries_.erase(it);
    }
    // Failures weigh 0 bytes but can be evicted too when they are the oldest. A picture has at
    // most 48 MiB against 192 MiB in all, so an emptied map has room for it.
    while (total_ + bytes > kMaxTotalBytes && !entries_.empty()) {
        auto oldest = entries_.begin();
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->second.used < oldest->second.used)
                oldest = it;
        total_ -= oldest->second.pixels.size();
        entries_.erase(oldest);
    }
    Entry e;
    if (pixels)
        e.pixels = *pixels;
    e.width = pixels ? width : 0;
    e.height = pixels ? height : 0;
    e.fileTimeNs = fileTimeNs;
    e.fileSize = fileSize;
    e.used = ++useCounter_;
    entries_.emplace(path, std::move(e));
    total_ += bytes;
}

size_t PictureCache::totalBytes() const
{
    std::lock_guard guard(lock_);
    return total_;
}

void PictureCache::clear()
{
    std::lock_guard guard(lock_);
    entries_.clear();
    total_ = 0;
}

} // namespace tarnwicklive
