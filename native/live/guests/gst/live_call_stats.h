#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "live/guests/gst/live_stats_record.h"
#include "live/guests/live_webrtc_transport.h"

namespace tarnwicklive {

// Reads one guest's statistics report: its playout timing for lip sync, and one "[LiveNet]"
// line per guest at most every 5 s (route, protocol, RTT, room, video and audio quality).
class LiveCallStats {
public:
    using Clock = std::function<int64_t()>;
    using SampleSink = std::function<void(const std::string& guest, const LiveAvSample& sample)>;

    explicit LiveCallStats(Clock clock = {});

    // Library thread: the sample goes to sink (when set and the report has audio or video),
    // then the network line.
    void read(const std::string& guestId, const std::vector<StatsRecord>& records, const SampleSink& sink);

    // The report's audio and video "inbound-rtp" entries (the last of each kind), or none.
    static const StatsRecord* entryOfKind(const std::vector<StatsRecord>& records, const char* kind);
    static LiveAvSample sampleOf(const StatsRecord* audio, const StatsRecord* video);
    // The media engine's hyphenated member names as W3C ones: "bytes-received" → "bytesReceived".
    static std::string memberName(const std::string& hyphenated);

private:
    struct LineState {
        double videoBytes = 0;
        double videoFrames = 0;
        int64_t videoTimestampUs = 0;
        int64_t lastLineMs = 0;
    };

    void logNetworkLine(const std::string& guestId, const std::vector<StatsRecord>& records, const StatsRecord* audio,
                        const StatsRecord* video);

    const Clock clock_;
    std::mutex lock_;
    std::map<std::string, LineState> lines_;
};

} // namespace tarnwicklive
