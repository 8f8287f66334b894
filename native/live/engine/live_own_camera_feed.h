#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace tarnwicklive {

// The engine's own camera as the compose thread sees it: the newest picture, written by the
// capture's thread and taken once by the compose thread, with the flags and figures the
// capture sets (running while open, rows bottom-up, its device delay).
class LiveOwnCameraFeed {
public:
    // Capture thread: keeps a copy of width × height RGBA pixels that arrived at `arrivedNs`
    // (steady clock). A picture without pixels or size is ignored.
    void store(const uint8_t* rgba, int32_t width, int32_t height, int64_t arrivedNs);
    // Compose thread: swaps a picture not taken yet into `pixels` and publishes its age at
    // `nowNs`; false when there is none.
    bool take(std::vector<uint8_t>& pixels, int32_t& width, int32_t& height, int64_t nowNs);
    // The camera stopped: the picture is forgotten.
    void clear();
    // Time since the newest picture arrived, -1 when there is none.
    int64_t msSinceLastPicture(int64_t nowNs) const;

    std::atomic<bool> running{false};
    std::atomic<bool> bottomUp{false};
    std::atomic<int32_t> captureDelayMs{-1};
    // The age of the picture the compose thread took last (ms), -1 before the first.
    std::atomic<int32_t> pictureAgeMs{-1};

private:
    mutable std::mutex lock_;
    std::vector<uint8_t> pixels_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int64_t arrivedNs_ = -1;
    bool fresh_ = false;
};

} // namespace tarnwicklive
