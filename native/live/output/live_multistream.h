#pragma once

#include "live/output/live_multi_target.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct AVCodecContext;
struct AVPacket;

namespace tarnwicklive {

class LiveMuxer;

// Sends the live stream to several RTMP destinations at once, each with its own thread and
// drop-mode writer, so one slow or broken destination never holds up the encoders or the
// others. A destination that was live reconnects by itself with a growing delay; one that
// never came up stays failed until retried.
class LiveMultistream {
public:
    // Steady-clock nanoseconds; tests drive the back-off with their own.
    using Clock = std::function<int64_t()>;
    // The first delay before a destination that was live and dropped is tried again (the
    // one attempt at once failing); it doubles with each further failure.
    static constexpr int kBackoffStartMs = 2000;

    LiveMultistream();
    ~LiveMultistream();
    LiveMultistream(const LiveMultistream&) = delete;
    LiveMultistream& operator=(const LiveMultistream&) = delete;

    // Returns how many destinations are live once every first attempt has ended.
    int start(const std::vector<LiveMultiTarget>& targets, const AVCodecContext* videoCodec,
              const AVCodecContext* audioCodec);
    bool pushVideo(const AVPacket* packet);
    bool pushAudio(const AVPacket* packet);
    std::string outputsJson() const;
    std::string firstFailure() const;
    void retryOutput(const std::string& id);
    void stop();

    void setClock(Clock clock);
    void setCaFile(std::string path);
    // Connection attempts of the destination with this id that have ended in this run.
    int attemptCount(const std::string& id) const;

    static const char* stateName(int state);

    enum State { Connecting = 0, Live = 1, Reconnecting = 2, Failed = 3 };

private:
    struct Output;
    void outputLoop(Output& output);
    bool connect(Output& output);
    void dropWriter(Output& output, bool abort);
    void wakeAll();
    void waitWake(int ms);
    int64_t now() const;

    mutable std::mutex lock_;
    std::vector<std::unique_ptr<Output>> outputs_;
    std::atomic<bool> running_{false};
    const AVCodecContext* videoCodec_ = nullptr;
    const AVCodecContext* audioCodec_ = nullptr;
    std::mutex wakeLock_;
    std::condition_variable wake_;
    Clock clock_;
    std::string caFile_;
};

} // namespace tarnwicklive
