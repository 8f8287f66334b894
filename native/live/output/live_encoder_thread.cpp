/*
 * Moves video encoding to one worker thread behind a short queue. encode() and repeat() build a
 * job, push() starts the thread on first use and queues the job, and run() takes jobs in order and
 * calls the encoder with lock_ released. lock_ guards the queue, the flags and the spare buffers;
 * a single condition variable serves every wait, hence notify_all throughout.
 */
#include "live/output/live_encoder_thread.h"

#include "live/output/live_video_encoder.h"
#include "platform/thread_name.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace tarnwicklive {

LiveEncoderThread::LiveEncoderThread(LiveVideoEncoder& encoder, LivePacketSink sink)
    : encoder_(encoder), sink_(std::move(sink))
{
}

LiveEncoderThread::~LiveEncoderThread()
{
    {
        std::lock_guard guard(lock_);
        stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

bool LiveEncoderThread::encode(const uint8_t* rgba, int32_t width, int32_t height, int64_t ptsUs,
                               std::shared_ptr<const void> keep)
{
    Job job;
    job.ptsUs = ptsUs;
    if (keep && rgba) {
        job.kept = rgba;
        job.keep = std::move(keep);
        return push(std::move(job));
    }
    {
        std::lock_guard guard(lock_);
        if (!spare_.empty()) {
            job.rgba = std::move(spare_.back());
            spare_.pop_back();
        }
    }
    // A spare buffer of the same size is reused without allocating; 1920 x 1080 takes 8294400
    // bytes. Negative sizes count as 0.
    job.rgba.resize(size_t(std::max(width, 0)) * size_t(std::max(height, 0)) * 4);
    if (!job.rgba.empty())
        std::memcpy(job.rgba.data(), rgba, job.rgba.size());
    return push(std::move(job));
}

bool LiveEncoderThread::repeat(int64_t ptsUs)
{
    Job job;
    job.repeat = true;
    job.ptsUs = ptsUs;
    return push(std::move(job));
}

void LiveEncoderThread::drain()
{
    std::unique_lock guard(lock_);
    changed_.wait(guard, [this] { return jobs_.empty() && !busy_; });
}

bool LiveEncoderThread::push(Job job)
{
    std::unique_lock guard(lock_);
    if (!thread_.joinable()) {
        try {
            thread_ = std::thread([this] { run(); });
        } catch (const std::system_error& e) {
            // Without a thread of its own the encoder runs on the caller's.
            guard.unlock();
            std::fprintf(stderr, "[LiveEnc] encoder thread could not start: %s\n", e.what());
            return job.repeat ? encoder_.encodeFrame(job.ptsUs, sink_)
                              : encoder_.encode(job.pixels(), job.ptsUs, sink_);
        }
    }
    changed_.wait(guard, [this] { return jobs_.size() < kQueued; });
    jobs_.push_back(std::move(job));
    changed_.notify_all();
    // This job is usually not encoded yet, so the result tells of earlier ones; failed_ is never
    // reset.
    return !failed_;
}

void LiveEncoderThread::run()
{
    platform::nameThisThread("live-encode");
    std::unique_lock guard(lock_);
    for (;;) {
        changed_.wait(guard, [this] { return stop_ || !jobs_.empty(); });
        // stop_ alone does not end the thread: jobs still queued are encoded first.
        if (jobs_.empty())
            return;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        // Keeps drain() waiting while the job is off the queue but not yet encoded.
        busy_ = true;
        changed_.notify_all();
        guard.unlock();
        const bool ok =
            job.repeat ? encoder_.encodeFrame(job.ptsUs, sink_) : encoder_.encode(job.pixels(), job.ptsUs, sink_);
        // Let go before busy_ falls, so that drain() does not return while the picture is still
        // held, and outside lock_, as the owner's deleter may take time.
        job.keep.reset();
        guard.lock();
        busy_ = false;
        failed_ = failed_ || !ok;
        // Three spares cover two queued pictures and the one being encoded.
        if (!job.rgba.empty() && spare_.size() < kQueued + 1)
            spare_.push_back(std::move(job.rgba));
        changed_.notify_all();
    }
}

} // namespace tarnwicklive
