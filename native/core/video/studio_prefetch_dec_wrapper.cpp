/*
 * Decodes YUV pictures ahead on a worker thread and hands them out in order through a bounded
 * queue. The first decodeFrameYuv() starts the worker; from then on only the worker touches the
 * decoder, until stopPrefetch() has joined it. Seeks are posted under queueLock and carried out by
 * the worker, with a generation number to weed out pictures from before the seek. The end of the
 * clip travels through the queue as a marker, so the pictures before it are still delivered.
 */
#include "core/video/studio_prefetch_dec_wrapper.h"

#include <cstring>

#include "core/video/yuv_plane_copy.h"

namespace tarnwick {

StudioPrefetchDecWrapper::~StudioPrefetchDecWrapper()
{
    // The worker uses the decoder without a lock, so it has to be joined before the decoder is
    // closed.
    stopPrefetch();
    decoder.close();
}

bool StudioPrefetchDecWrapper::open(const std::string& path)
{
    stopPrefetch();
    decoder.setHwAccelOff(hwAccelOff);
    if (!decoder.open(path)) {
        isOpen_ = false;
        return false;
    }
    width_ = decoder.width();
    height_ = decoder.height();
    fps_ = decoder.fps();
    durationSec_ = decoder.durationSec();
    rotationDeg_ = decoder.rotationDeg();
    sampleAspect_ = decoder.sampleAspect();
    deliveredPtsUs = -1;
    isOpen_ = true;
    return true;
}

void StudioPrefetchDecWrapper::close()
{
    stopPrefetch();
    decoder.close();
    isOpen_ = false;
}

int64_t StudioPrefetchDecWrapper::lastFramePts() const
{
    // While the worker runs, the decoder is ahead by the queued pictures, so the time of the
    // delivered one is kept apart.
    return running ? deliveredPtsUs : decoder.lastFramePtsUs();
}

bool StudioPrefetchDecWrapper::decodeFrameRgba(uint8_t* destination)
{
    // RGBA decoding runs on the caller's thread, and the two threads must not use the decoder at
    // once.
    stopPrefetch();
    return decoder.decodeFrameRgba(destination);
}

void StudioPrefetchDecWrapper::startPrefetch()
{
    // Set without the lock, as the worker does not exist yet.
    stopRequested.store(false);
    seekPending = false;
    endQueued = false;
    generation = 0;
    running = true;
    worker = std::thread([this] { workerLoop(); });
}

void StudioPrefetchDecWrapper::stopPrefetch()
{
    if (!running)
        return;
    {
        // Set under the lock so that a thread between checking its condition and falling asleep
        // cannot miss the wake-up below.
        std::lock_guard<std::mutex> lock(queueLock);
        stopRequested.store(true);
    }
    frameReady.notify_all();
    spaceOrSeek.notify_all();
    if (worker.joinable())
        worker.join();
    running = false;
    // No lock is needed from here on, since the worker has been joined.
    queue.clear();
    spare.clear();
    current = PrefetchedFrame{};
}

bool StudioPrefetchDecWrapper::seek(double timeSec)
{
    if (timeSec < 0.0)
        timeSec = 0.0;
    // Without a worker the decoder's own result is returned; with one the seek is only posted, and
    // true says nothing yet about its success.
    if (!running)
        return decoder.seek(timeSec);
    {
        std::lock_guard<std::mutex> lock(queueLock);
        // Marks the picture the worker may be decoding right now as stale; clearing the queue
        // alone would not reach it.
        ++generation;
        seekTargetSec = timeSec;
        seekPending = true;
        // The end marker of the old position no longer holds.
        endQueued = false;
        queue.clear();
    }
    deliveredPtsUs = -1;
    frameReady.notify_all();
    spaceOrSeek.notify_all();
    return true;
}

bool StudioPrefetchDecWrapper::decodeFrameYuv(const uint8_t** y, const uint8_t** u, const uint8_t** v,
                                              int32_t* yStride, int32_t* uvStride, bool* nv12)
{
    if (!isOpen_ || !y || !u || !v || !yStride || !uvStride || !nv12)
        return false;
    if (!running)
        startPrefetch();
    {
        std::unique_lock<std::mutex> lock(queueLock);
        // Once the end marker has been handed out the worker idles until a seek: an
        // empty queue with the end queued means "still at the end", not "wait".
        frameReady.wait(lock, [this] { return stopRequested.load() || !queue.empty() || endQueued; });
        if (stopRequested.load() || queue.empty())
            return false;
        // The last picture's buffers go back to the worker for reuse, which is why pointers handed
        // out earlier end with this call.
        if (spare.size() < kSparePictures)
            spare.push_back(std::move(current));
        current = std::move(queue.front());
        queue.pop_front();
    }
    spaceOrSeek.notify_all();
    // endQueued stays set after the marker is taken, so further calls return false at once until a
    // seek.
    if (current.endMarker)
        return false;
    deliveredPtsUs = current.ptsUs;
    *y = current.y.data();
    *u = current.uv.data();
    *v = current.v.empty() ? nullptr : current.v.data();
    *yStride = current.yStride;
    *uvStride = current.uvStride;
    *nv12 = current.nv12;
    return true;
}

bool StudioPrefetchDecWrapper::takeFrameYuv(std::vector<uint8_t>& y, std::vector<uint8_t>& u, std::vector<uint8_t>& v,
                                            int32_t& yStride, int32_t& uvStride, bool& nv12)
{
    const uint8_t *py = nullptr, *pu = nullptr, *pv = nullptr;
    if (!decodeFrameYuv(&py, &pu, &pv, &yStride, &uvStride, &nv12) || !py || !pu)
        return false;
    // The caller's old vectors become the current picture's, which goes back to the
    // worker's spares at the next decode: its pointers are not handed out again.
    y.swap(current.y);
    u.swap(current.uv);
    v.swap(current.v);
    // An NV12 picture has no separate V plane, and the empty vector tells the caller so.
    if (nv12)
        v.clear();
    return true;
}

int64_t StudioPrefetchDecWrapper::queuedPictures()
{
    std::lock_guard<std::mutex> lock(queueLock);
    return static_cast<int64_t>(queue.size());
}

void StudioPrefetchDecWrapper::workerLoop()
{
    while (true) {
        bool doSeek = false;
        double target = 0.0;
        int64_t myGeneration = 0;
        {
            std::unique_lock<std::mutex> lock(queueLock);
            // Wakes for a stop, a seek, or room in the queue. After an end marker room no longer
            // counts, or the worker would keep decoding past the end.
            spaceOrSeek.wait(lock, [this] {
                return stopRequested.load() || seekPending ||
                       (static_cast<int64_t>(queue.size()) < maxQueued && !endQueued);
            });
            if (stopRequested.load())
                return;
            if (seekPending) {
                doSeek = true;
                target = seekTargetSec;
                seekPending = false;
                endQueued = false;
                queue.clear();
            }
            myGeneration = generation;
        }

        // Seeking and decoding run outside the lock, so the caller can take queued pictures or
        // post another seek meanwhile.
        if (doSeek)
            decoder.seek(target);

        PrefetchedFrame picture;
        {
            std::lock_guard<std::mutex> lock(queueLock);
            if (!spare.empty()) {
                picture = std::move(spare.back());
                spare.pop_back();
                picture.endMarker = false;
            }
        }
        const uint8_t *py = nullptr, *pu = nullptr, *pv = nullptr;
        int32_t ys = 0, uvs = 0;
        bool isNv12 = false;
        if (decoder.decodeFrameYuv(&py, &pu, &pv, &ys, &uvs, &isNv12) && py && pu) {
            copyYuvPlanes(py, pu, pv, ys, uvs, height_, isNv12, picture.y, picture.uv, picture.v);
            picture.yStride = ys;
            picture.uvStride = uvs;
            picture.nv12 = isNv12;
            picture.ptsUs = decoder.lastFramePtsUs();
            // Stored with the picture, because the decoder's own value moves on with later
            // pictures.
            picture.color = decoder.yuvColor();
        } else {
            // A failed decode ends the stream in the same way as the end of the clip; a seek
            // starts it again.
            picture.endMarker = true;
        }

        {
            std::lock_guard<std::mutex> lock(queueLock);
            if (stopRequested.load())
                return;
            // If a seek raised the generation from 4 to 5 during this decode, the result for 4 is
            // dropped, be it a picture or an end marker, and the next round carries out the seek.
            if (generation != myGeneration)
                continue; // a seek came in meanwhile: this picture is stale
            if (picture.endMarker) {
                if (endQueued)
                    continue;
                endQueued = true;
            }
            queue.push_back(std::move(picture));
        }
        frameReady.notify_all();
    }
}

} // namespace tarnwick
