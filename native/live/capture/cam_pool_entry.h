#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace tarnwicklive {

class LiveCamCapture;

// One camera of the pool. Shared: readers copy the pointer under the pool's map lock, so
// the worker may drop or replace an entry while a reader still uses it.
struct CamPoolEntry {
    std::mutex lock;
    std::vector<uint8_t> picture;
    int width = 0;
    int height = 0;
    bool hasNewPicture = false;
    int64_t pictureTimeMs = 0; // 0 before the first picture
    std::atomic<int> takeAgeMs{-1};
    std::atomic<bool> open{false};
    std::atomic<bool> rowsBottomUp{false};
    int64_t lastAttemptMs = 0;
    std::atomic<bool> attempted{false};
    // Declared last so it goes first: its stop ends every picture call into this entry.
    std::shared_ptr<LiveCamCapture> capture;
};

} // namespace tarnwicklive
