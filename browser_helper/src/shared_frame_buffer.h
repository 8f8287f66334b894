#pragma once

#include <cstdint>

#include "browser_protocol.h"

class QImage;

// The shared memory region one page's frames go through (memfd, sent once to the
// native library). The writer fills the slot after the newest one and publishes it.
class SharedFrameBuffer {
public:
    SharedFrameBuffer() = default;
    ~SharedFrameBuffer();
    SharedFrameBuffer(const SharedFrameBuffer&) = delete;
    SharedFrameBuffer& operator=(const SharedFrameBuffer&) = delete;

    // Makes a region for pictures of width x height; false when the size is out of range
    // or memory cannot be had.
    bool create(uint32_t width, uint32_t height);

    bool valid() const { return region_ != nullptr; }
    int fd() const { return fd_; }
    const browser_protocol::FrameHeader& header() const { return header_; }

    struct Published {
        uint32_t slot;
        uint64_t seq;
    };
    // Copies the picture (premultiplied BGRA, cropped or padded with transparent
    // pixels to the region's size) into a free slot and publishes it.
    Published publish(const QImage& picture, uint64_t ptsNs);

private:
    void release();

    int fd_ = -1;
    void* region_ = nullptr;
    browser_protocol::FrameHeader header_{};
    uint64_t nextSeq_ = 1;
    uint32_t newest_ = browser_protocol::kSlotCount - 1;
};
