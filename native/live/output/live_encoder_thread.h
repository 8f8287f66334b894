#pragma once

#include "live/output/live_packet_sink.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tarnwicklive {

class LiveVideoEncoder;

// Runs a video encoder on a thread of its own, fed through a short queue: the compose
// thread hands a picture over (a copy) and goes on to the next slot while the picture is
// converted and encoded, so that on few cores composing and encoding run side by side
// instead of one after the other. The compose thread waits only when the queue is full
// (the encoder slower than the slots). Its destructor encodes what is queued and ends the
// thread; the encoder's own flush comes after that.
class LiveEncoderThread {
public:
    LiveEncoderThread(LiveVideoEncoder& encoder, LivePacketSink sink);
    ~LiveEncoderThread();
    LiveEncoderThread(const LiveEncoderThread&) = delete;
    LiveEncoderThread& operator=(const LiveEncoderThread&) = delete;

    // rgba: width x height pixels, rows top to bottom, copied unless `keep` holds them
    // unchanged until it is let go. False once an encode has failed.
    bool encode(const uint8_t* rgba, int32_t width, int32_t height, int64_t ptsUs,
                std::shared_ptr<const void> keep = nullptr);
    // The last picture again with a new time stamp.
    bool repeat(int64_t ptsUs);
    // Waits until everything handed over is encoded.
    void drain();

    static constexpr size_t kQueued = 2;

private:
    struct Job {
        bool repeat = false;
        int64_t ptsUs = 0;
        std::vector<uint8_t> rgba;
        // A picture kept by its owner instead of the copy in `rgba`.
        const uint8_t* kept = nullptr;
        std::shared_ptr<const void> keep;
        const uint8_t* pixels() const { return kept ? kept : rgba.data(); }
    };
    bool push(Job job);
    void run();

    LiveVideoEncoder& encoder_;
    LivePacketSink sink_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<Job> jobs_;
    std::vector<std::vector<uint8_t>> spare_;
    bool busy_ = false;
    bool stop_ = false;
    bool failed_ = false;
    std::thread thread_;
};

} // namespace tarnwicklive
