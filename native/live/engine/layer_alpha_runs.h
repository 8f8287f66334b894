#pragma once

#include <cstdint>
#include <vector>

namespace tarnwicklive {

// The rectangles of a picture that hold anything, in tiles: a frame layer with a large
// see-through middle is drawn only where it shows, its opaque parts copied rather than
// blended. Rectangles in picture pixels; tiles of one class merged along rows, then
// runs of the same span merged down the columns.
struct LiveAlphaRun {
    int32_t x = 0, y = 0, width = 0, height = 0;
    bool opaque = false; // every pixel has full alpha
};

class LiveAlphaRuns {
public:
    static constexpr int32_t kTile = 32;

    // Measures `rgba` (rows top-down); an empty result for no pixels.
    static LiveAlphaRuns measure(const uint8_t* rgba, int32_t width, int32_t height);

    bool measured() const { return width_ > 0; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    const std::vector<LiveAlphaRun>& runs() const { return runs_; }

private:
    int32_t width_ = 0, height_ = 0;
    std::vector<LiveAlphaRun> runs_;
};

} // namespace tarnwicklive
