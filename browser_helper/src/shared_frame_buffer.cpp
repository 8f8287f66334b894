/*
 * Sets up a memory region backed by a file descriptor and writes pictures into its slots in
 * rotation. create() must succeed before publish(), which marks a slot unfinished, fills it, and
 * then stamps it with a rising sequence number.
 */
#include "shared_frame_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <QImage>
#include <algorithm>
#include <cstring>

using namespace browser_protocol;

SharedFrameBuffer::~SharedFrameBuffer()
{
    release();
}

void SharedFrameBuffer::release()
{
    // header_ must still describe the old mapping here, which is why create() releases before it
    // stores the new layout.
    if (region_)
        ::munmap(region_, header_.regionBytes);
    if (fd_ >= 0)
        ::close(fd_);
    region_ = nullptr;
    fd_ = -1;
}

bool SharedFrameBuffer::create(uint32_t width, uint32_t height)
{
    release();
    const auto layout = frameLayout(width, height);
    if (!layout)
        return false;
    const int fd = ::memfd_create("browser_frames", MFD_CLOEXEC);
    if (fd < 0)
        return false;
    if (::ftruncate(fd, off_t(layout->regionBytes)) != 0) {
        ::close(fd);
        return false;
    }
    void* region = ::mmap(nullptr, layout->regionBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (region == MAP_FAILED) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    region_ = region;
    header_ = *layout;
    std::memcpy(region_, &header_, sizeof header_);
    for (uint32_t i = 0; i < kSlotCount; ++i)
        new (slotRecord(region_, i)) SlotRecord{};
    nextSeq_ = 1;
    // Makes the first publish() use slot 0, as (kSlotCount - 1 + 1) % kSlotCount is 0.
    newest_ = kSlotCount - 1;
    return true;
}

SharedFrameBuffer::Published SharedFrameBuffer::publish(const QImage& picture, uint64_t ptsNs)
{
    const uint32_t slot = (newest_ + 1) % kSlotCount;
    SlotRecord* record = slotRecord(region_, slot);
    // Zero marks the slot as being rewritten; the fence keeps that mark ahead of the pixel writes.
    record->seq.store(0, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);

    uint8_t* dst = slotPixels(region_, header_, slot);
    const QImage src = picture.format() == QImage::Format_ARGB32_Premultiplied
        ? picture
        : picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const uint32_t rows = std::min<uint32_t>(header_.height, uint32_t(src.height()));
    // With a stride of 400 bytes, a picture 90 pixels wide copies 360 and clears 40 in each row.
    const size_t rowBytes = std::min<size_t>(header_.stride, size_t(src.width()) * 4);
    for (uint32_t y = 0; y < rows; ++y) {
        uint8_t* line = dst + size_t(y) * header_.stride;
        std::memcpy(line, src.constScanLine(int(y)), rowBytes);
        std::memset(line + rowBytes, 0, header_.stride - rowBytes);
    }
    for (uint32_t y = rows; y < header_.height; ++y)
        std::memset(dst + size_t(y) * header_.stride, 0, header_.stride);

    const uint64_t seq = nextSeq_++;
    record->ptsNs.store(ptsNs, std::memory_order_relaxed);
    // Stored last with release order, so a reader that acquires this number also sees the pixels
    // and time.
    record->seq.store(seq, std::memory_order_release);
    newest_ = slot;
    return {slot, seq};
}
