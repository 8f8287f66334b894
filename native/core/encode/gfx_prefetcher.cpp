/*
 * Reads a looping clip ahead on a worker thread, so the caller usually finds its next picture
 * already copied. The worker queues pairs of index and bytes in clip order, and get drops entries
 * until the wanted index is at the front, then swaps it into a buffer the worker never touches.
 * The source belongs to the worker from start until stop has joined it, so it must stay alive that
 * long.
 */
#include "core/encode/gfx_prefetcher.h"

#include <cstring>
#include <system_error>

namespace tarnwick {

GfxPrefetcher::~GfxPrefetcher() {
    stop();
    std::lock_guard<std::mutex> lock(mutex);
    current.clear();
    queue.clear();
}

bool GfxPrefetcher::start(IFrameSource* src, int32_t count, int32_t size, int32_t capacity) {
    if (running.load())
        return false;
    queueCapacity = capacity < 2 ? 2 : capacity;
    if (!src || count < 1 || size < 1)
        return false;
    source = src;
    frameCount = count;
    pictureSize = size;
    stopFlag = false;
    currentIndex = -1;
    hasCurrent = false;
    current.clear();
    queue.clear();
    try {
        worker = std::thread([this] { workerLoop(); });
    } catch (const std::system_error&) {
        return false; // no thread: the caller reads the clip directly
    }
    running = true;
    return true;
}

void GfxPrefetcher::workerLoop() {
    int32_t i = 0;
    for (;;) {
        std::vector<uint8_t> buffer;
        // Copied because the source's picture lasts only until its next getFrame. A missing
        // picture is queued as an empty buffer, so its index still comes round and get can answer
        // null for it.
        if (const uint8_t* picture = source->getFrame(i)) {
            buffer.resize(static_cast<size_t>(pictureSize));
            std::memcpy(buffer.data(), picture, static_cast<size_t>(pictureSize));
        }
        {
            std::unique_lock<std::mutex> lock(mutex);
            notFull.wait(lock, [this] {
                return static_cast<int32_t>(queue.size()) < queueCapacity || stopFlag.load();
            });
            if (stopFlag.load())
                return;
            queue.emplace_back(i, std::move(buffer));
        }
        notEmpty.notify_one();
        if (stopFlag.load())
            return;
        i = (i + 1) % frameCount;
    }
}

const uint8_t* GfxPrefetcher::get(int32_t k) {
    if (!running.load())
        return nullptr;
    // An index outside the clip never comes round: waiting for it would never end.
    if (k < 0 || k >= frameCount)
        return nullptr;
    std::unique_lock<std::mutex> lock(mutex);
    if (hasCurrent && currentIndex == k)
        return current.empty() ? nullptr : current.data();
    // With 3 at the front, get(5) drops 3 and 4. Stepping back costs almost a full round: in a
    // clip of 10 pictures, get(1) with 2 at the front first drops 2 to 9 and 0.
    for (;;) {
        notEmpty.wait(lock, [this] { return !queue.empty() || stopFlag.load(); });
        if (queue.empty())
            return nullptr;
        if (queue.front().first == k)
            break;
        queue.pop_front();
        notFull.notify_one();
    }
    std::swap(current, queue.front().second);
    currentIndex = k;
    hasCurrent = true;
    queue.pop_front();
    notFull.notify_one();
    return current.empty() ? nullptr : current.data();
}

void GfxPrefetcher::stop() {
    if (!running.load())
        return;
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopFlag = true;
    }
    notEmpty.notify_all();
    notFull.notify_all();
    if (worker.joinable())
        worker.join();
    running = false;
}

} // namespace tarnwick
