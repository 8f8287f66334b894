#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace tarnwicklive {

// The pictures of one remote guest, shared between the call controller (which stores
// them), the program engine, the preview engine and the guest's texture.
class LiveGuestSourceWin {
public:
    explicit LiveGuestSourceWin(std::string guestId) : guestId_(std::move(guestId)) {}
    LiveGuestSourceWin(const LiveGuestSourceWin&) = delete;
    LiveGuestSourceWin& operator=(const LiveGuestSourceWin&) = delete;

    const std::string& guestId() const { return guestId_; }

    std::atomic<bool> newPicture{false};
    std::atomic<bool> active{true};

    // Stores the newest picture (RGBA, rows top-down) and flags it new.
    void storePicture(const uint8_t* rgba, int32_t width, int32_t height);
    // Copies the newest picture into `out` and clears the new-picture flag; false when
    // none was ever stored.
    bool takePictureForTexture(std::vector<uint8_t>& out, int32_t& width, int32_t& height);
    // Copies the newest picture when it is newer than `lastSeen` (which it advances).
    bool takePicture(std::vector<uint8_t>& out, int32_t& width, int32_t& height, uint64_t& lastSeen);

private:
    const std::string guestId_;
    std::mutex mutex_;
    std::vector<uint8_t> pixels_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    uint64_t serial_ = 0;
};

} // namespace tarnwicklive
