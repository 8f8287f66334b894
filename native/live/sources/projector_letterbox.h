#pragma once

#include <cstdint>
#include <vector>

struct SwsContext;

namespace tarnwicklive {

// Fits an RGBA picture into a window-sized BGRA buffer, centred with black bars, scaled
// on several threads (a 4K window costs too much for one).
class ProjectorLetterbox {
public:
    struct Rect {
        int32_t x = 0, y = 0, width = 0, height = 0;
    };
    ProjectorLetterbox() = default;
    ~ProjectorLetterbox();
    ProjectorLetterbox(const ProjectorLetterbox&) = delete;
    ProjectorLetterbox& operator=(const ProjectorLetterbox&) = delete;

    // Where the picture goes in the window: the largest size of its shape, centred.
    static Rect fit(int32_t pictureWidth, int32_t pictureHeight, int32_t windowWidth, int32_t windowHeight);

    // Draws the picture into the buffer (windowWidth x windowHeight BGRA, opaque); false
    // when a size is not positive or no scaler could be made.
    bool draw(const uint8_t* rgba, int32_t width, int32_t height, int32_t windowWidth, int32_t windowHeight);
    const std::vector<uint8_t>& buffer() const { return buffer_; }

private:
    SwsContext* scaler_ = nullptr;
    int32_t srcW_ = 0, srcH_ = 0, dstW_ = 0, dstH_ = 0;
    std::vector<uint8_t> buffer_;
};

} // namespace tarnwicklive
