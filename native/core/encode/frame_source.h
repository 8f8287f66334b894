#pragma once

#include <cstdint>

namespace tarnwick {

// A clip read by frame index: the overlay decoder of the full-canvas graphics clip.
// The graphics prefetcher reads it ahead on its worker thread.
class IFrameSource {
public:
    virtual ~IFrameSource() = default;
    // RGBA picture of frame index, valid until the next call; null when there is none.
    virtual const uint8_t* getFrame(int32_t index) = 0;
};

} // namespace tarnwick
