#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace tarnwicklive {

class LiveCamShareWin;

// The preview engine's side of copied camera pictures: which picture of each camera it
// took last and when a new one last came. A camera silent for more than 1.5 s is hidden.
class LiveCopiedCameras {
public:
    enum class Result { NewPicture, Unchanged, Hide };
    // Looks for a newer picture of `cameraId`; on NewPicture the pixels are in transfer().
    Result take(LiveCamShareWin& share, int32_t cameraId, int64_t nowMs);
    const std::vector<uint8_t>& transfer() const { return transfer_; }
    int32_t width = 0;
    int32_t height = 0;
    bool bottomUp = false;

private:
    struct Seen {
        uint64_t sequence = 0;
        int64_t lastNewMs = -1;
    };
    std::map<int32_t, Seen> seen_;
    std::vector<uint8_t> transfer_;
};

} // namespace tarnwicklive
