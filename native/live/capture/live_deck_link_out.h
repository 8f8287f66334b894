#pragma once

#include <cstdint>
#include <string>

#include "live/engine/live_records.h"

namespace tarnwicklive {

// Program output to a capture card. Without a driver it never runs: pictures and sound
// pushed to it are dropped.
class LiveDeckLinkOut {
public:
    LiveDeckLinkOut() = default;
    LiveDeckLinkOut(const LiveDeckLinkOut&) = delete;
    LiveDeckLinkOut& operator=(const LiveDeckLinkOut&) = delete;

    // False: there is no device to start.
    bool start(const std::string& deviceKey, int32_t mode, int32_t keyer, bool forceSdr);
    void stop() {}
    void shutdown() {}
    bool running() const { return false; }
    void pushPicture(const uint8_t*, int32_t, int32_t) {}
    void pushAudio(const float*, int32_t) {}
    DeckLinkOutputStatus status() const { return {}; }
};

} // namespace tarnwicklive
