#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "live/guests/live_webrtc_transport.h"

namespace tarnwicklive {

class LiveGuestSourceWin;

// Keeps each guest's sound in step with its pictures: every statistics sample gives a gap
// (sound ahead of picture, in ms), the gaps are smoothed, and the share's held sound or
// picture delay moves by at most 40 ms every 3 s. Wild single samples are ignored; a
// lasting change of the gap is followed.
class LiveSync {
public:
    using Clock = std::function<int64_t()>;

    explicit LiveSync(Clock clock = {});

    // Statistics thread, for guests in the controller's table.
    void onSample(const std::string& guestId, const LiveAvSample& sample, LiveGuestSourceWin& share);
    void forget(const std::string& guestId);

private:
    struct State {
        double prevAudioDelay = -1, prevVideoDelay = -1, prevDecodeTime = -1;
        uint64_t prevAudioCount = 0, prevVideoCount = 0, prevFramesDecoded = 0;
        int64_t prevTimestamp = 0;
        std::vector<int32_t> gaps;       // oldest first, at most 30
        std::vector<int32_t> candidates; // far from the gaps' median
        int32_t heldSoundMs = 0, pictureDelayMs = 0;
        int64_t lastMoveMs = 0, lastLogMs = 0;
        int32_t dropped = 0;
    };

    const Clock clock_;
    std::mutex lock_;
    std::map<std::string, State> states_;
};

} // namespace tarnwicklive
