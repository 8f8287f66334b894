/*
 * Turns a guest's WebRTC statistics into a sample for the audio and video timing and, at most
 * every five seconds, a network line in the log. read picks the incoming audio and video records
 * once and uses them for both. The sample depends on one report alone, while the line needs the
 * previous counters, kept per guest in lines_ under lock_, to work out rates. In the sample a
 * missing measurement is -1 and a missing count is 0.
 */
#include "live/guests/gst/live_call_stats.h"

#include <cctype>
#include <cstdio>

#include "live/sources/live_clock.h"

namespace tarnwicklive {

namespace {

// Also the shortest span the rates are averaged over, because the stored counters move only when a
// line is written.
constexpr int64_t kLineEveryMs = 5000;

uint64_t statsCount(const StatsRecord* entry, const char* name)
{
    if (!entry)
        return 0;
    const double v = entry->number(name, 0);
    // Negative values and NaN become 0 as well, since converting those to an unsigned integer is
    // undefined.
    return v > 0 ? uint64_t(v) : 0;
}

double statsValue(const StatsRecord* entry, const char* name)
{
    // Missing is -1 rather than 0, because 0 is a possible delay.
    return entry ? entry->number(name, -1) : -1;
}

const StatsRecord* statsById(const std::vector<StatsRecord>& records, const std::string& id)
{
    // An empty id would otherwise match a record that has none. The pointer returned points into
    // records and lasts only as long as that vector.
    if (id.empty())
        return nullptr;
    for (const StatsRecord& r : records)
        if (r.id == id)
            return &r;
    return nullptr;
}

} // namespace

// Without a clock of the caller's, nowMs is used. It only paces the log lines; rates come from the
// records' own timestamps.
LiveCallStats::LiveCallStats(Clock clock) : clock_(clock ? std::move(clock) : Clock(&nowMs)) {}

// Drops each hyphen and raises the letter after it: "frames-decoded" becomes "framesDecoded". A
// hyphen at the end just disappears.
std::string LiveCallStats::memberName(const std::string& hyphenated)
{
    std::string out;
    bool upper = false;
    for (char c : hyphenated) {
        if (c == '-') {
            upper = true;
            continue;
        }
        out += upper ? char(std::toupper(static_cast<unsigned char>(c))) : c;
        upper = false;
    }
    return out;
}

const StatsRecord* LiveCallStats::entryOfKind(const std::vector<StatsRecord>& records, const char* kind)
{
    const StatsRecord* found = nullptr;
    for (const StatsRecord& r : records) {
        if (r.type != "inbound-rtp")
            continue;
        std::string k = r.text("kind");
        if (k.empty())
            k = r.text("mediaType");
        // The loop does not stop at a match, so the last incoming record of the kind wins.
        if (k == kind)
            found = &r;
    }
    return found;
}

LiveAvSample LiveCallStats::sampleOf(const StatsRecord* audio, const StatsRecord* video)
{
    LiveAvSample s;
    // The video record's time is preferred, then the audio record's, and 0 stands for neither.
    s.timestamp = video ? video->timestampUs : audio ? audio->timestampUs : 0;
    s.audioPlayout = statsValue(audio, "estimatedPlayoutTimestamp");
    s.videoPlayout = statsValue(video, "estimatedPlayoutTimestamp");
    s.audioBufferDelay = statsValue(audio, "jitterBufferDelay");
    s.audioBufferCount = statsCount(audio, "jitterBufferEmittedCount");
    s.videoBufferDelay = statsValue(video, "jitterBufferDelay");
    s.videoBufferCount = statsCount(video, "jitterBufferEmittedCount");
    s.videoDecodeTime = statsValue(video, "totalDecodeTime");
    s.framesDecoded = statsCount(video, "framesDecoded");
    return s;
}

void LiveCallStats::read(const std::string& guestId, const std::vector<StatsRecord>& records, const SampleSink& sink)
{
    const StatsRecord* audio = entryOfKind(records, "audio");
    const StatsRecord* video = entryOfKind(records, "video");
    // The sink is called before lock_ is taken, so a slow one does not hold up the lines of other
    // guests.
    if (sink && (audio || video))
        sink(guestId, sampleOf(audio, video));
    logNetworkLine(guestId, records, audio, video);
}

void LiveCallStats::logNetworkLine(const std::string& guestId, const std::vector<StatsRecord>& records,
                                   const StatsRecord* audio, const StatsRecord* video)
{
    std::lock_guard lock(lock_);
    LineState& state = lines_[guestId];
    const int64_t now = clock_();
    // Leaves before any counter is stored, so the next line covers the whole span. After a line at
    // 10000 ms, a read at 12000 is skipped and one at 15000 writes again.
    if (now - state.lastLineMs < kLineEveryMs)
        return;

    // The transport record names the pair in use. Where none does, the first pair both nominated
    // and succeeded is taken; where the named pair is not in the report, the route stays
    // "unknown".
    std::string pairId;
    for (const StatsRecord& r : records)
        if (r.type == "transport" && !r.text("selectedCandidatePairId").empty()) {
            pairId = r.text("selectedCandidatePairId");
            break;
        }
    const StatsRecord* pair = nullptr;
    for (const StatsRecord& r : records) {
        if (r.type != "candidate-pair")
            continue;
        if (pairId.empty() ? r.number("nominated", 0) >= 0.5 && r.text("state") == "succeeded" : r.id == pairId) {
            pair = &r;
            break;
        }
    }
    std::string route = "unknown", protocol;
    double rtt = -1, room = -1;
    if (pair) {
        rtt = pair->number("currentRoundTripTime", -1);
        room = pair->number("availableIncomingBitrate", -1);
        const StatsRecord* local = statsById(records, pair->text("localCandidateId"));
        const StatsRecord* remote = statsById(records, pair->text("remoteCandidateId"));
        const std::string localType = local ? local->text("candidateType") : std::string();
        const std::string remoteType = remote ? remote->text("candidateType") : std::string();
        protocol = local ? local->text("protocol") : std::string();
        // One relayed end is enough for RELAY, and both ends must be host for the same network.
        // Everything else, a missing type included, falls to the last label, such as local host
        // with remote srflx.
        const char* label = localType == "relay" || remoteType == "relay"  ? "RELAY (through the internet)"
                            : localType == "host" && remoteType == "host" ? "direct (same network)"
                                                                          : "direct (via public address)";
        route = std::string(label) + " local=" + localType + " remote=" + remoteType;
    }

    char videoText[320] = "video none";
    if (video) {
        const double bytes = video->number("bytesReceived", 0);
        const double frames = video->number("framesDecoded", 0);
        // The media engine reports no frame rate of its own: it comes from the decoded count,
        // as the bit rate from the bytes.
        double rate = -1, fps = video->number("framesPerSecond", 0);
        // Rates need an earlier timestamp and a newer one now. This also keeps elapsedUs from
        // dividing by zero when the same record is read twice.
        const bool sinceLast = state.videoTimestampUs >= 1 && video->timestampUs > state.videoTimestampUs;
        const double elapsedUs = double(video->timestampUs - state.videoTimestampUs);
        // Bytes times 8000 over microseconds gives kbit/s: 1,250,000 bytes in 5,000,000 µs are
        // 2000 kbps. If the counter fell, as when a stream starts again, the rate stays -1.
        if (sinceLast && bytes >= state.videoBytes)
            rate = (bytes - state.videoBytes) * 8 * 1000 / elapsedUs;
        // Used only when the record has no positive rate: 150 frames in 5,000,000 µs give 30 fps.
        if (!(fps > 0) && sinceLast && frames >= state.videoFrames)
            fps = (frames - state.videoFrames) * 1000000 / elapsedUs;
        // Stored only after both rates are worked out, as the base for the next line.
        state.videoBytes = bytes;
        state.videoFrames = frames;
        state.videoTimestampUs = video->timestampUs;
        std::snprintf(videoText, sizeof videoText,
                      "video %.0fx%.0f %.0ffps %.0fkbps lost=%.0f dropped=%.0f freezes=%.0f (%.1fs) nack=%.0f pli=%.0f",
                      video->number("frameWidth", 0), video->number("frameHeight", 0),
                      fps, rate, video->number("packetsLost", 0),
                      video->number("framesDropped", 0), video->number("freezeCount", 0),
                      video->number("totalFreezesDuration", 0), video->number("nackCount", 0),
                      video->number("pliCount", 0));
    }
    char audioText[200] = "audio none";
    if (audio) {
        const double total = audio->number("totalSamplesReceived", 0);
        // Share of all samples received, with 0 when there are none: 480 concealed of 48000 print
        // as 1.0%.
        const double concealed = total > 0 ? audio->number("concealedSamples", 0) * 100 / total : 0;
        std::snprintf(audioText, sizeof audioText, "audio lost=%.0f jitter=%.0fms concealed=%.1f%%",
                      audio->number("packetsLost", 0), audio->number("jitter", 0) * 1000, concealed);
    }
    state.lastLineMs = now;
    // Seconds become ms and bit/s become kbit/s, so 0.045 prints as 45 ms. Unknown values are kept
    // out of the scaling and print as -1 instead of -1000.
    std::fprintf(stderr, "[LiveNet] %s: %s %s rtt=%.0fms room=%.0fkbps | %s | %s\n", guestId.c_str(), route.c_str(),
                 protocol.c_str(), rtt < 0 ? -1.0 : rtt * 1000, room < 0 ? -1.0 : room / 1000, videoText, audioText);
}

} // namespace tarnwicklive
