#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace tarnwicklive {

// Decoded pictures of the process, keyed by file path and checked against the file's
// time and size: pictures shown again after a scene switch are not decoded again, and a
// file that failed is not opened again until it changes. One instance per process.
class PictureCache {
public:
    static constexpr size_t kMaxPictureBytes = size_t(48) << 20;
    static constexpr size_t kMaxTotalBytes = size_t(192) << 20;

    static PictureCache& instance();

    // 1 hit (pixels, width, height filled), -1 a remembered failure, 0 miss.
    int lookup(const std::string& path, int64_t fileTimeNs, int64_t fileSize, std::vector<uint8_t>& pixels,
               int32_t& width, int32_t& height);
    // Stores a decoded picture, or a failure when pixels is null. Pictures above
    // kMaxPictureBytes are not kept; the least recently used make room.
    void store(const std::string& path, int64_t fileTimeNs, int64_t fileSize, const std::vector<uint8_t>* pixels,
               int32_t width, int32_t height);
    size_t totalBytes() const;
    void clear();

private:
    struct Entry {
        std::vector<uint8_t> pixels;
        int32_t width = 0;
        int32_t height = 0;
        int64_t fileTimeNs = 0;
        int64_t fileSize = 0;
        uint64_t used = 0;
    };
    mutable std::mutex lock_;
    std::map<std::string, Entry> entries_;
    uint64_t useCounter_ = 0;
    size_t total_ = 0;
};

} // namespace tarnwicklive
