/*
 * Runs one camera on a background thread and hands its pictures to a callback as RGBA. Starting
 * blocks until the thread has a first decoded picture, has failed or has taken too long; the
 * thread tries formats through runCameraFormatChoice, keeps the stream that delivered and goes on
 * reading from it. Owner and thread meet in a shared State of atomics and two mutexes. A
 * generation number tells runs apart, so a thread that would not end in time can be abandoned and
 * its later pictures and errors are dropped.
 */
#include "live/capture/live_cam_capture.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "live/capture/camera_format_choice.h"
#include "live/capture/live_cam_frame_decoder.h"
#include "live/capture/live_camera_backend.h"
#include "live/capture/live_camera_list.h"
#include "live/sources/live_clock.h"
#include "live/sources/live_thread_reaper.h"

namespace tarnwicklive {

// Everything the capture thread touches: the thread holds it shared, so a thread left
// behind by stop outlives its LiveCamCapture without touching freed memory.
struct LiveCamCapture::State {
    std::shared_ptr<LiveCameraBackend> backend;
    // Counts milliseconds and is called by the capture thread and by stop, possibly at the same
    // moment, so a supplied clock must allow that.
    Clock clock;
    std::atomic<bool> running{false};
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> threadExited{true};
    // Goes up at each start and when stop abandons a thread; a run whose number no longer matches
    // must not report anything.
    std::atomic<int> generation{0};
    std::atomic<int> width{0};
    std::atomic<int> height{0};
    std::atomic<bool> rowsBottomUp{false};
    // Smoothed delay from capture stamp to read, -1 until a usable stamp has come in.
    std::atomic<int> latencyMs{-1};
    // 0 while idle or starting, 1 once a picture was decoded, 2 when the run failed before that.
    std::atomic<int> state{0};
    mutable std::mutex errorLock;
    std::string error;
    // Held while a picture is handed over and while stop gives a run up, so once stop has
    // returned no call of an old run is under way or still to come.
    std::mutex callbackLock;
    FrameCallback callback;

    bool current(int gen) const { return generation.load() == gen; }
    void fail(int gen, const char* text)
    {
        if (!current(gen))
            return;
        {
            std::lock_guard<std::mutex> lock(errorLock);
            // The first reason is kept, and it is stored before state becomes 2, so whoever sees
            // the 2 finds the text in place.
            if (error.empty())
                error = text;
        }
        state = 2;
    }
};

namespace {

using CamState = LiveCamCapture::State;

// One opened camera with its decoder and latest picture. Members are destroyed in reverse order,
// so the decoder goes before the stream whose parameters it was built from.
struct CamOpened {
    std::unique_ptr<LiveCameraStream> stream;
    std::unique_ptr<LiveCamFrameDecoder> decoder;
    std::vector<uint8_t> picture;
    int width = 0;
    int height = 0;
};

void camCountLatency(CamState& s, const LiveCameraStream& stream, const AVPacket* packet)
{
    const int64_t stampUs = stream.packetMonotonicUs(packet);
    if (stampUs < 0)
        return;
    const int64_t nowUs = std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::steady_clock::now().time_since_epoch())
                              .count();
    const int64_t delta = nowUs - stampUs;
    // A stamp from the future or 2 s or more old is taken as unusable and leaves the average
    // alone.
    if (delta < 0 || delta >= 2000000)
        return;
    const int ms = int(delta / 1000);
    const int old = s.latencyMs.load();
    // The first value is taken as it is, later ones weigh one eighth: 40 followed by 80 gives (280
    // + 80) / 8 = 45.
    s.latencyMs = old < 0 ? ms : (old * 7 + ms) / 8;
}

void camDeliver(CamState& s, int gen, const CamOpened& opened)
{
    // The checks and the call share one lock with stop. The callback thus runs with callbackLock
    // held and must not call stop itself; the pixels are reused for the next picture, so it has to
    // copy what it wants to keep.
    std::lock_guard<std::mutex> lock(s.callbackLock);
    if (s.current(gen) && !s.stopRequested && s.callback)
        s.callback(opened.picture.data(), opened.width, opened.height);
}

void camRun(const std::shared_ptr<CamState>& sp, int gen, int cameraId, int width, int height, int fps)
{
    CamState& s = *sp;
    // The generation check also ends an abandoned thread whose stopRequested was cleared again by
    // a newer start.
    auto shouldStop = [&] { return s.stopRequested.load() || !s.current(gen); };
    const std::string path = cameraId >= 1000 ? std::string() : openCameraSource(*s.backend, cameraId);
    if (path.empty()) {
        s.fail(gen, "no camera found");
        return;
    }
    const std::vector<CameraFormatOffer> offers = s.backend->listFormats(path);
    if (offers.empty()) {
        s.fail(gen, "camera setup failed");
        return;
    }

    std::unique_ptr<CamOpened> opened;
    bool sawNoSize = false;
    AVPacket* packet = av_packet_alloc();
    CameraFormatRun run;
    run.clockMs = s.clock;
    run.shouldStop = shouldStop;
    run.attempt = [&](CameraFrameKind kind, int w, int h, int timeoutMs) {
        int code = 0;
        // Owned by this attempt alone: every return but Delivered destroys it, which lets go of
        // the stream before the next format is tried.
        auto candidate = std::make_unique<CamOpened>();
        candidate->stream = s.backend->open(path, kind, w, h, fps, code);
        if (!candidate->stream)
            return code == EBUSY ? CameraAttemptResult::Busy : CameraAttemptResult::Failed;
        const AVCodecParameters* params = candidate->stream->parameters();
        std::fprintf(stderr, "[LiveCam/DShow] connected %s %dx%d\n", cameraFrameKindName(kind), params->width,
                     params->height);
        candidate->decoder = std::make_unique<LiveCamFrameDecoder>(params);
        if (!candidate->decoder->usable()) {
            // Remembered across attempts, because it selects the error text if no format works
            // out.
            if (candidate->decoder->width() <= 0 || candidate->decoder->height() <= 0)
                sawNoSize = true;
            return CameraAttemptResult::Failed;
        }
        const int64_t until = s.clock() + timeoutMs;
        while (s.clock() < until) {
            if (shouldStop())
                return CameraAttemptResult::Stopped;
            const int rc = candidate->stream->read(packet);
            if (rc == AVERROR(EAGAIN)) {
                // No frame is ready yet. The short sleep avoids spinning and leads back to the
                // stop and time-out checks.
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            if (rc == AVERROR_INVALIDDATA)
                continue; // one short or broken frame; the next may be whole
            if (rc < 0)
                return CameraAttemptResult::Failed;
            camCountLatency(s, *candidate->stream, packet);
            const bool got = candidate->decoder->toRgba(packet, candidate->picture, candidate->width, candidate->height);
            av_packet_unref(packet);
            if (got && candidate->width > 0 && candidate->height > 0) {
                // Stream, decoder and the picture just decoded move out together, so the first
                // picture is not lost and the camera need not be reopened.
                opened = std::move(candidate);
                return CameraAttemptResult::Delivered;
            }
        }
        return CameraAttemptResult::NoPicture;
    };
    const CameraFormatOutcome outcome = runCameraFormatChoice(offers, width, height, fps, run);

    if (outcome.result == CameraAttemptResult::Busy)
        s.fail(gen, "camera is busy or unsupported");
    else if (outcome.result == CameraAttemptResult::Delivered && opened) {
        if (s.current(gen)) {
            std::fprintf(stderr, "[LiveCam/DShow] open: %dx%d %s, hardware camera, rows run top-down\n", opened->width,
                         opened->height, cameraFrameKindName(outcome.kind));
            // The size is stored before state turns 1, since start returns on that value and its
            // caller may ask for the size at once.
            s.width = opened->width;
            s.height = opened->height;
            s.rowsBottomUp = false;
            s.state = 1;
            // The picture that proved the format is delivered first, before another one is read.
            camDeliver(s, gen, *opened);
            while (!shouldStop()) {
                const int rc = opened->stream->read(packet);
                if (rc == AVERROR(EAGAIN)) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    continue;
                }
                if (rc == AVERROR_INVALIDDATA)
                    continue;
                if (rc < 0)
                    break; // unplugged or ended: the owner sees the pictures age
                camCountLatency(s, *opened->stream, packet);
                if (opened->decoder->toRgba(packet, opened->picture, opened->width, opened->height))
                    camDeliver(s, gen, *opened);
                av_packet_unref(packet);
            }
        }
    } else if (outcome.result != CameraAttemptResult::Stopped) {
        s.fail(gen, sawNoSize ? "camera gave no picture" : "this camera is not sending any picture");
    }
    av_packet_free(&packet);
}

} // namespace

LiveCamCapture::LiveCamCapture(std::shared_ptr<LiveCameraBackend> backend, Clock clock)
    : state_(std::make_shared<State>())
{
    // A null backend or an empty clock falls back to the system one, so tests can supply their
    // own.
    state_->backend = backend ? std::move(backend) : systemCameraBackend();
    state_->clock = clock ? std::move(clock) : Clock(&nowMs);
}

LiveCamCapture::~LiveCamCapture()
{
    stop();
}

// Blocks for about 5 s at most. While a run is active it returns true and ignores the new
// arguments, callback included; after a failure error() keeps the reason.
bool LiveCamCapture::start(int cameraId, int width, int height, int fps, FrameCallback callback)
{
    State& s = *state_;
    if (s.running)
        return true;
    // A run that ended by itself may still be on its last steps: settle it first, so its
    // exit cannot be taken for the new thread's.
    if (threadExists_)
        stop();
    LiveThreadReaper::instance().reap();
    int gen;
    {
        std::lock_guard<std::mutex> lock(s.callbackLock);
        s.callback = std::move(callback);
        s.stopRequested = false;
        s.state = 0;
        {
            std::lock_guard<std::mutex> errLock(s.errorLock);
            s.error.clear();
        }
        s.latencyMs = -1;
        // The flags are set before the thread exists; set later, they could overwrite what a
        // quickly failing run has already written.
        s.running = true;
        s.threadExited = false;
        gen = ++s.generation;
    }
    std::shared_ptr<State> shared = state_;
    const bool spawned = LiveThreadReaper::instance().spawn("camera " + std::to_string(cameraId), [shared, gen, cameraId, width, height, fps] {
        // Returning from camRun closes the stream, so the camera is released before threadExited
        // is set.
        camRun(shared, gen, cameraId, width, height, fps);
        if (shared->current(gen)) {
            int starting = 0;
            // Turns 2 only if the run never reported, which frees start from its wait; a 1 or 2
            // already set stays. A run that delivered and then broke off thus shows as state 1
            // with running false.
            shared->state.compare_exchange_strong(starting, 2);
            shared->running = false;
        }
        shared->threadExited = true;
    });
    if (!spawned) {
        s.threadExited = true;
        s.running = false;
        std::lock_guard<std::mutex> errLock(s.errorLock);
        s.error = "camera setup failed";
        return false;
    }
    threadExists_ = true;
    // 500 steps of 10 ms, a little more than the 4.5 s the format choice may spend.
    for (int step = 0; step < 500 && s.state.load() == 0; ++step)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (s.state.load() == 1)
        return true;
    // Reached on failure and on time-out alike; stop resets the state but leaves the error text.
    stop();
    return false;
}

// Asks the thread to end and waits up to 4 s for it. Afterwards the callback is gone in either
// case, and calling again without a thread does no harm to a later start.
void LiveCamCapture::stop()
{
    State& s = *state_;
    s.stopRequested = true;
    if (!threadExists_) {
        s.running = false;
        s.state = 0;
        std::lock_guard<std::mutex> lock(s.callbackLock);
        s.callback = nullptr;
        return;
    }
    const int64_t until = s.clock() + 4000;
    while (!s.threadExited.load() && s.clock() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    {
        std::lock_guard<std::mutex> lock(s.callbackLock);
        // Looked at again under the lock, as the thread may have ended since the wait. Raising the
        // generation here means a delivery has either finished already or will find itself
        // outdated.
        if (!s.threadExited.load()) {
            std::fprintf(stderr, "[LiveCam] camera driver did not stop in time - leaving it behind\n");
            ++s.generation;
        }
        s.callback = nullptr;
    }
    threadExists_ = false;
    s.running = false;
    s.state = 0;
}

bool LiveCamCapture::running() const { return state_->running; }
int LiveCamCapture::width() const { return state_->width; }
int LiveCamCapture::height() const { return state_->height; }
bool LiveCamCapture::rowsBottomUp() const { return state_->rowsBottomUp; }
int LiveCamCapture::latencyMs() const { return state_->latencyMs; }
int LiveCamCapture::state() const { return state_->state; }

std::string LiveCamCapture::error() const
{
    // The text is copied under the lock because the capture thread may be writing it; the other
    // getters read atomics.
    std::lock_guard<std::mutex> lock(state_->errorLock);
    return state_->error;
}

} // namespace tarnwicklive
