#pragma once

#include "core/video/i_video_decoder.h"
#include "core/video/video_decoder.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace tarnwick {

// One picture decoded ahead: copies of its planes (8-bit 4:2:0, or NV12), or the end
// marker (the decoder reached the end of the clip or failed).
struct PrefetchedFrame {
    std::vector<uint8_t> y;  // yStride * height bytes
    std::vector<uint8_t> uv; // U, or interleaved UV: uvStride * ((height + 1) / 2) bytes
    std::vector<uint8_t> v;  // V (same size); empty for NV12
    int32_t yStride = 0;
    int32_t uvStride = 0;
    bool nv12 = false;
    int64_t ptsUs = -1;
    bool endMarker = false;
    YuvColor color{};
};

// IVideoDecoder over one VideoDecoder that decodes YUV pictures ahead on a worker
// thread into a queue of at most 6, with asynchronous seeking. Six pictures (a quarter of a
// second at 25 frames a second) ride out the slow pictures of a clip (key frames, a busy
// moment on the machine) in the real-time studio preview; each costs one frame of memory. The worker starts at
// the first decodeFrameYuv() and stops at decodeFrameRgba() or close(). The consumer
// side (every public call) belongs to one thread.
//
// At the end of the clip decodeFrameYuv() answers false, and keeps answering false at
// once (never waits) until a seek.
class StudioPrefetchDecWrapper : public IVideoDecoder {
public:
    StudioPrefetchDecWrapper() = default;
    ~StudioPrefetchDecWrapper() override;

    void setHwAccelOff(bool off) { hwAccelOff = off; }
    bool prefetching() const { return running; }
    // Pictures decoded ahead and not yet handed out.
    int64_t queuedPictures();

    bool open(const std::string& path) override;
    // Stops the worker first; the picture is the one after the last the worker decoded.
    bool decodeFrameRgba(uint8_t* destination) override;
    // Asynchronous while prefetching: returns at once, the worker seeks before its next
    // decode and pictures decoded before the seek are never handed out.
    bool seek(double timeSec) override;
    void close() override;
    int32_t width() const override { return width_; }
    int32_t height() const override { return height_; }
    double fps() const override { return fps_; }
    bool isOpen() const override { return isOpen_; }
    double durationSec() const override { return durationSec_; }
    int32_t rotationDeg() const override { return rotationDeg_; }
    double sampleAspect() const override { return sampleAspect_; }
    int64_t lastFramePts() const override;
    bool decodeFrameYuv(const uint8_t** y, const uint8_t** u, const uint8_t** v, int32_t* yStride,
                        int32_t* uvStride, bool* nv12) override;
    // The queued copy itself, swapped in: no second copy of the planes.
    bool takeFrameYuv(std::vector<uint8_t>& y, std::vector<uint8_t>& u, std::vector<uint8_t>& v, int32_t& yStride,
                      int32_t& uvStride, bool& nv12) override;
    YuvColor yuvColor() const override { return current.color; }

    static constexpr int64_t maxQueued = 6;

private:
    void startPrefetch();
    void stopPrefetch();
    void workerLoop();

    VideoDecoder decoder;
    bool hwAccelOff = false;
    bool isOpen_ = false;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t rotationDeg_ = 0;
    double sampleAspect_ = 1.0;
    double fps_ = 30.0;
    double durationSec_ = 0.0;

    std::thread worker;
    std::mutex queueLock;
    std::condition_variable frameReady;
    std::condition_variable spaceOrSeek;
    std::deque<PrefetchedFrame> queue;
    // Pictures handed out before: their plane buffers are reused for the next decodes,
    // so a long clip does not allocate (and the system zero) new memory every frame.
    std::vector<PrefetchedFrame> spare;
    static constexpr size_t kSparePictures = 2; // the worker takes one per decode
    PrefetchedFrame current;
    std::atomic<bool> stopRequested{false};
    bool running = false;
    bool seekPending = false;
    bool endQueued = false;
    double seekTargetSec = 0.0;
    int64_t generation = 0;
    int64_t deliveredPtsUs = -1;
};

} // namespace tarnwick
