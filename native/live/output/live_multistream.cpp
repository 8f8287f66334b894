/*
 * Fans encoded packets out to several RTMP writers, one thread per destination. start() creates
 * the outputs and waits until the first connection attempts have ended; pushVideo() and
 * pushAudio() hand packets to the outputs that have a writer, while each thread runs outputLoop()
 * to watch its writer, replace a lost one and measure the rate. lock_ guards the list and each
 * output's own lock its state; where both are held, lock_ is taken first. Connecting and closing
 * happen without either lock, so the pushing thread does not wait for them.
 */
#include "live/output/live_multistream.h"

#include "live/output/live_muxer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <system_error>

namespace tarnwicklive {

// lock guards the changing fields, which the output's thread, the pushing thread and status calls
// share; id and url are fixed before the thread starts and are read without it.
struct LiveMultistream::Output {
    std::string id;
    std::string url;
    std::mutex lock;
    std::unique_ptr<LiveMuxer> writer;
    // Not owned: the writer whose open is under way, published so that stop() can abort it; null
    // at other times.
    LiveMuxer* connecting = nullptr;
    int state = Connecting;
    std::string lastError;
    bool wasLive = false;
    bool retryRequested = false;
    int backoffMs = 2000;
    int64_t nextAttempt = 0;
    // Drops of writers already gone, so the reported total does not fall back at a reconnect.
    int64_t droppedBefore = 0;
    int64_t lastBytes = 0;
    int64_t lastMeasure = 0;
    int kbps = 0;
    int attempts = 0;
    std::thread thread;
};

namespace {

constexpr int kMultiPollMs = 250;
constexpr int kMultiBackoffStartMs = LiveMultistream::kBackoffStartMs;
constexpr int kMultiBackoffMaxMs = 30000;

// Writes text as a JSON string: a quote or backslash gets a backslash before it, and bytes below
// 32 are left out. The unsigned cast keeps UTF-8 bytes above 127, which a signed char would show
// as negative and so lose.
void appendJsonText(std::string& out, const std::string& text)
{
    out += '"';
    for (const char c : text) {
        if (c == '\\' || c == '"') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) >= 32) {
            out += c;
        }
    }
    out += '"';
}

// An id as a log line shows it: one line, whatever the app sent.
std::string logId(const std::string& id)
{
    std::string out = id;
    for (auto& c : out)
        if (static_cast<unsigned char>(c) < 32)
            c = '?';
    return out;
}

} // namespace

LiveMultistream::LiveMultistream() : caFile_(LiveMuxer::kSystemCaBundle) {}

LiveMultistream::~LiveMultistream()
{
    stop();
}

const char* LiveMultistream::stateName(int state)
{
    switch (state) {
    case Live:
        return "live";
    case Reconnecting:
        return "reconnecting";
    case Failed:
        return "failed";
    default:
        return "connecting";
    }
}

// The output threads read clock_ and caFile_ without a lock, so this and setCaFile() belong before
// start().
void LiveMultistream::setClock(Clock clock)
{
    clock_ = std::move(clock);
}

void LiveMultistream::setCaFile(std::string path)
{
    caFile_ = std::move(path);
}

int64_t LiveMultistream::now() const
{
    if (clock_)
        return clock_();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void LiveMultistream::wakeAll()
{
    {
        std::lock_guard guard(wakeLock_);
    }
    wake_.notify_all();
}

// May return early, or miss a wake sent before it waits, so callers check their state again; ms
// bounds the delay.
void LiveMultistream::waitWake(int ms)
{
    std::unique_lock guard(wakeLock_);
    wake_.wait_for(guard, std::chrono::milliseconds(ms));
}

int LiveMultistream::start(const std::vector<LiveMultiTarget>& targets, const AVCodecContext* videoCodec,
                           const AVCodecContext* audioCodec)
{
    stop();
    if (targets.empty() || !videoCodec)
        return 0;
    // Borrowed, not copied: reconnects read both contexts, so they must stay open until stop()
    // returns.
    videoCodec_ = videoCodec;
    audioCodec_ = audioCodec;
    running_.store(true);
    {
        std::lock_guard guard(lock_);
        for (const auto& target : targets) {
            auto output = std::make_unique<Output>();
            output->id = target.id;
            output->url = target.url;
            output->backoffMs = kMultiBackoffStartMs;
            outputs_.push_back(std::move(output));
        }
        for (auto& output : outputs_) {
            Output* raw = output.get();
            try {
                raw->thread = std::thread([this, raw] {
                    try {
                        outputLoop(*raw);
                    } catch (const std::exception& e) {
                        std::fprintf(stderr, "[LiveMulti] %s: output thread failed: %s\n", logId(raw->id).c_str(), e.what());
                    } catch (...) {
                        std::fprintf(stderr, "[LiveMulti] %s: output thread failed\n", logId(raw->id).c_str());
                    }
                    // However outputLoop() ended, an output left in Connecting would keep start()
                    // waiting for good, so it turns to Failed here.
                    std::lock_guard outputGuard(raw->lock);
                    if (raw->state == Connecting) {
                        raw->state = Failed;
                        if (raw->lastError.empty())
                            raw->lastError = "output thread failed";
                    }
                    wakeAll();
                });
            } catch (const std::system_error& e) {
                std::fprintf(stderr, "[LiveMulti] %s: output thread could not start: %s\n", logId(raw->id).c_str(),
                             e.what());
                std::lock_guard outputGuard(raw->lock);
                raw->state = Failed;
                raw->lastError = "output thread could not start";
            }
        }
    }
    // Every first attempt ends by itself: a connect or handshake times out after 15 s.
    for (;;) {
        bool connecting = false;
        {
            std::lock_guard guard(lock_);
            for (auto& output : outputs_) {
                std::lock_guard outputGuard(output->lock);
                if (output->state == Connecting) {
                    connecting = true;
                    break;
                }
            }
        }
        if (!connecting)
            break;
        waitWake(100);
    }
    int live = 0;
    std::lock_guard guard(lock_);
    for (auto& output : outputs_) {
        std::lock_guard outputGuard(output->lock);
        std::fprintf(stderr, "[LiveMulti] %s: %s%s%s\n", logId(output->id).c_str(), stateName(output->state),
                     output->lastError.empty() ? "" : " - ", output->lastError.c_str());
        if (output->state == Live)
            ++live;
    }
    return live;
}

// Each pass goes one of two ways: with a writer it checks for failure and updates the rate,
// without one it decides whether to connect. output.lock is released before connect() and
// dropWriter(), as both take it themselves and a std::mutex cannot be locked twice by one thread.
void LiveMultistream::outputLoop(Output& output)
{
    while (running_.load()) {
        std::unique_lock guard(output.lock);
        if (output.writer) {
            bool lost = false;
            if (output.writer->writeFailed()) {
                output.lastError = output.writer->lastError();
                lost = true;
            } else {
                const int64_t at = now();
                const int64_t elapsed = at - output.lastMeasure;
                // Measured over at least a second: 312500 bytes in 1.25 s are 312500 * 8 / 1000 /
                // 1.25 = 2000 kbps.
                if (elapsed >= 1000000000LL) {
                    const int64_t bytes = output.writer->bytesWritten();
                    const double seconds = static_cast<double>(elapsed) / 1e9;
                    output.kbps = static_cast<int>(static_cast<double>(bytes - output.lastBytes) * 8.0 / 1000.0 / seconds);
                    output.lastBytes = bytes;
                    output.lastMeasure = at;
                }
            }
            guard.unlock();
            if (!lost) {
                waitWake(kMultiPollMs);
                continue;
            }
            std::fprintf(stderr, "[LiveMulti] %s: connection lost - reconnecting\n", logId(output.id).c_str());
            dropWriter(output, true);
            {
                std::lock_guard relock(output.lock);
                output.state = Reconnecting;
                // Due now, so the first reconnect comes without delay; backoffMs counts only after
                // that one fails.
                output.nextAttempt = now();
            }
            wakeAll();
            continue;
        }
        bool attempt = false;
        switch (output.state) {
        case Connecting:
            attempt = true;
            break;
        case Reconnecting:
            attempt = output.retryRequested || now() >= output.nextAttempt;
            break;
        default:
            attempt = output.retryRequested;
            break;
        }
        if (!attempt) {
            guard.unlock();
            waitWake(kMultiPollMs);
            continue;
        }
        // Cleared before the attempt, so a retry asked for meanwhile stays set and starts another
        // at once if this one fails.
        output.retryRequested = false;
        guard.unlock();
        const bool connected = connect(output);
        guard.lock();
        ++output.attempts;
        if (connected) {
            if (output.wasLive)
                std::fprintf(stderr, "[LiveMulti] %s: back on air\n", logId(output.id).c_str());
            output.state = Live;
            output.wasLive = true;
            output.backoffMs = kMultiBackoffStartMs;
            output.lastError.clear();
        } else if (output.wasLive) {
            output.state = Reconnecting;
            // From the start value of 2000 ms, failures in a row wait 2, 4, 8, 16 and then 30 s
            // each time.
            output.nextAttempt = now() + static_cast<int64_t>(output.backoffMs) * 1000000LL;
            output.backoffMs = std::min(2 * output.backoffMs, kMultiBackoffMaxMs);
        } else {
            // wasLive decides, not state: a retried output that never was live ends here again
            // instead of backing off.
            output.state = Failed;
        }
        guard.unlock();
        wakeAll();
    }
}

// True only when the new writer is in place in output. The open runs without output.lock, as it
// can block for seconds while pushers and status calls need that lock.
bool LiveMultistream::connect(Output& output)
{
    auto writer = std::make_unique<LiveMuxer>();
    writer->setDropMode(true);
    writer->setCaFile(caFile_);
    {
        std::lock_guard guard(output.lock);
        output.connecting = writer.get();
    }
    // stop() may have set abort between the publication and here; it is read by open.
    const bool opened = running_.load() && writer->openFlv(output.url, videoCodec_, audioCodec_);
    std::unique_ptr<LiveMuxer> old;
    bool result = false;
    {
        std::lock_guard guard(output.lock);
        output.connecting = nullptr;
        if (!opened) {
            const std::string why = writer->lastError();
            output.lastError = why.empty() ? "connect failed" : why;
        } else if (running_.load()) {
            old = std::move(output.writer);
            output.writer = std::move(writer);
            output.lastBytes = 0;
            output.lastMeasure = now();
            result = true;
        }
    }
    // Still set when the open failed or stop() came during it; a writer handed over above has left
    // this pointer null.
    if (writer) {
        writer->setAbort(true);
        writer->close();
    }
    if (old)
        old->close();
    return result;
}

// Takes the writer out under the lock, after which pushers skip this output, and closes it
// outside, so a slow close holds nobody up. The drop count is saved first, as it goes with the
// writer.
void LiveMultistream::dropWriter(Output& output, bool abort)
{
    std::unique_ptr<LiveMuxer> writer;
    {
        std::lock_guard guard(output.lock);
        writer = std::move(output.writer);
        if (writer)
            output.droppedBefore += writer->droppedPackets();
        output.kbps = 0;
    }
    if (!writer)
        return;
    if (abort)
        writer->setAbort(true);
    writer->close();
}

// Returns true whatever the destinations do: an output without a writer just misses the packet,
// and a write failure is picked up later by outputLoop().
bool LiveMultistream::pushVideo(const AVPacket* packet)
{
    std::lock_guard guard(lock_);
    for (auto& output : outputs_) {
        std::lock_guard outputGuard(output->lock);
        if (output->writer)
            output->writer->writeVideo(packet);
    }
    return true;
}

bool LiveMultistream::pushAudio(const AVPacket* packet)
{
    std::lock_guard guard(lock_);
    for (auto& output : outputs_) {
        std::lock_guard outputGuard(output->lock);
        if (output->writer)
            output->writer->writeAudio(packet);
    }
    return true;
}

// One object per output in target order, such as
// {"id":"a","state":"live","kbps":2000,"dropped":5,"error":""}, where 5 may be 3 drops of earlier
// writers plus 2 of the present one. With no outputs the text is [].
std::string LiveMultistream::outputsJson() const
{
    std::string json = "[";
    std::lock_guard guard(lock_);
    bool first = true;
    for (const auto& output : outputs_) {
        std::lock_guard outputGuard(output->lock);
        if (!first)
            json += ',';
        first = false;
        const bool hasWriter = output->writer != nullptr;
        json += "{\"id\":";
        appendJsonText(json, output->id);
        json += ",\"state\":\"";
        json += stateName(output->state);
        json += "\",\"kbps\":" + std::to_string(hasWriter ? output->kbps : 0);
        json += ",\"dropped\":" +
                std::to_string((hasWriter ? output->writer->droppedPackets() : 0) + output->droppedBefore);
        json += ",\"error\":";
        appendJsonText(json, output->state == Live ? std::string() : output->lastError);
        json += '}';
    }
    json += ']';
    return json;
}

// Looks in target order; an output that is reconnecting does not count, and an empty string means
// none has failed with a reason.
std::string LiveMultistream::firstFailure() const
{
    std::lock_guard guard(lock_);
    for (const auto& output : outputs_) {
        std::lock_guard outputGuard(output->lock);
        if (output->state == Failed && !output->lastError.empty())
            return output->id + ": " + output->lastError;
    }
    return {};
}

// Applies to each output with this id that has no writer; one with a writer is left as it is. The
// back-off starts again from 2 s, and the wake cuts the poll wait short.
void LiveMultistream::retryOutput(const std::string& id)
{
    {
        std::lock_guard guard(lock_);
        for (auto& output : outputs_) {
            std::lock_guard outputGuard(output->lock);
            if (output->id != id || output->writer)
                continue;
            output->retryRequested = true;
            output->state = Reconnecting;
            output->backoffMs = kMultiBackoffStartMs;
        }
    }
    wakeAll();
}

int LiveMultistream::attemptCount(const std::string& id) const
{
    std::lock_guard guard(lock_);
    for (const auto& output : outputs_) {
        std::lock_guard outputGuard(output->lock);
        if (output->id == id)
            return output->attempts;
    }
    return 0;
}

// Takes the list away under lock_ and works on it outside, so pushers and status calls see no
// outputs and are not held up by the joins. Without a run it finds an empty list.
void LiveMultistream::stop()
{
    running_.store(false);
    std::vector<std::unique_ptr<Output>> outputs;
    {
        std::lock_guard guard(lock_);
        outputs.swap(outputs_);
    }
    // connect() publishes its writer before it reads running_, so either the writer is seen and
    // aborted here, or connect() reads false and does not open.
    for (auto& output : outputs) {
        std::lock_guard outputGuard(output->lock);
        if (output->connecting)
            output->connecting->setAbort(true);
    }
    wakeAll();
    for (auto& output : outputs)
        if (output->thread.joinable())
            output->thread.join();
    for (auto& output : outputs) {
        bool failed = false;
        {
            std::lock_guard outputGuard(output->lock);
            failed = output->writer && output->writer->writeFailed();
        }
        dropWriter(*output, failed);
    }
    // Only after the joins, as the output threads read both without a lock.
    videoCodec_ = nullptr;
    audioCodec_ = nullptr;
}

} // namespace tarnwicklive
