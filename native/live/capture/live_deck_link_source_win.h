#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "live/engine/live_records.h"

namespace tarnwicklive {

// One capture-card input. Without a driver it keeps its settings and never has a picture.
class LiveDeckLinkSourceWin {
public:
    explicit LiveDeckLinkSourceWin(LiveDeckLinkConfig config) : config_(std::move(config)) {}
    LiveDeckLinkSourceWin(const LiveDeckLinkSourceWin&) = delete;
    LiveDeckLinkSourceWin& operator=(const LiveDeckLinkSourceWin&) = delete;

    void configure(const LiveDeckLinkConfig& config);
    LiveDeckLinkConfig settings() const;
    bool takePicture(std::vector<uint8_t>& pixels, int32_t& width, int32_t& height);
    bool takePreview(uint64_t& lastSequence, int32_t boxWidth, int32_t boxHeight, std::vector<uint8_t>& pixels,
                     int32_t& width, int32_t& height);
    void status(DeckLinkPreviewStatus& out) const;

private:
    mutable std::mutex mutex_;
    LiveDeckLinkConfig config_;
};

} // namespace tarnwicklive
