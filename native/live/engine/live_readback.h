#pragma once

#include <cstdint>
#include <vector>

namespace tarnwicklive {

// Reads the bound canvas framebuffer back each frame. Asynchronous mode reads into one of
// two pixel-pack buffers while mapping the other, so the picture delivered is the one
// drawn a frame earlier; blocking mode reads at once. Compose thread only, context current.
class LiveReadback {
public:
    struct Frame {
        int64_t stampUs = 0;
        int64_t index = 0;
        bool feedsStream = false;
    };

    LiveReadback() = default;
    ~LiveReadback();
    LiveReadback(const LiveReadback&) = delete;
    LiveReadback& operator=(const LiveReadback&) = delete;

    // Chooses the mode; `allowAsync` false forces blocking. True when asynchronous.
    bool setup(int32_t width, int32_t height, bool allowAsync = true);
    bool asynchronous() const { return async_; }
    // Reads the frame just drawn. True when a picture (this frame's or the previous one's)
    // is now in pixels() with its frame record in `out`.
    bool read(const Frame& frame, Frame& out);
    // As read, with the picture's rows top-down in `topDown` (width × height × 4 bytes)
    // in place of pixels().
    bool readTopDown(const Frame& frame, Frame& out, uint8_t* topDown);
    // Rows bottom-up, as OpenGL returns them.
    const std::vector<uint8_t>& pixels() const { return readback_; }
    // Forgets the frames in flight (a frame drawn elsewhere was delivered after them).
    void discardPending() { pending_[0] = pending_[1] = false; }
    void release();

private:
    bool readInto(const Frame& frame, Frame& out, uint8_t* topDown);

    int32_t width_ = 0;
    int32_t height_ = 0;
    bool async_ = false;
    uint32_t buffers_[2] = {0, 0};
    bool pending_[2] = {false, false};
    Frame frames_[2];
    int next_ = 0;
    std::vector<uint8_t> readback_;
};

// Copies bottom-up rows into top-down rows.
void flipRowsInto(const uint8_t* bottomUp, uint8_t* topDown, int32_t width, int32_t height);

} // namespace tarnwicklive
