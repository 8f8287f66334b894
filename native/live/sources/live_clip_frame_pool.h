#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "live/sources/live_clip_frame.h"

namespace tarnwicklive {

// Decoded clip frames given back once their last reader let go, so the decode thread
// writes its next pictures into buffers that are already mapped: a new 1080p frame each
// slot would zero its planes and pictures and fault them in, and give them back to the
// kernel when it dies, which also stops every other core the process runs on to drop
// the mapping. Any thread may give a frame back; the decode thread takes them.
class LiveClipFramePool : public std::enable_shared_from_this<LiveClipFramePool> {
public:
    // Frames kept idle at most; more are freed.
    static constexpr size_t kKept = 4;

    // A frame to fill: one given back (its buffers keep their sizes and capacity; the
    // other fields are cleared) or a new one.
    LiveClipFrame take();
    // The frame shared with its readers; the last one to let go gives it back here, or
    // frees it when the pool is gone.
    std::shared_ptr<const LiveClipFrame> share(LiveClipFrame&& frame);
    size_t idle() const;

private:
    void giveBack(LiveClipFrame&& frame);

    mutable std::mutex lock_;
    std::vector<LiveClipFrame> idle_;
};

} // namespace tarnwicklive
