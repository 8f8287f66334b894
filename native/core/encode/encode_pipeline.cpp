/*
 * Passes pictures from a submitting thread to one worker thread, which encodes them in the order
 * they were queued. A submit takes a spare buffer, fills it outside the lock and queues it; the
 * worker moves it out, hands it to the encoder and puts the buffer back in the pool. The mutex
 * guards queue and pool, and the atomic flags end the waits on either side. A started worker has
 * to be joined by drain or abort before the next start.
 */
#include "core/encode/encode_pipeline.h"

#include <cstring>
#include <system_error>

namespace tarnwick {

EncodePipeline::~EncodePipeline() {
    abort();
    std::lock_guard<std::mutex> lock(mutex);
    sparePool.clear();
    queue.clear();
}

bool EncodePipeline::start(IFrameEncoder* enc, int32_t size, int32_t depth) {
    if (running.load())
        return false;
    encoder = enc;
    frameSize = size;
    queueDepth = depth < 2 ? 2 : depth;
    if (!encoder || frameSize < 1)
        return false;
    // Cleared before the thread exists, or the worker could see the stop of an earlier run and
    // quit at once.
    stopFlag = false;
    errorFlag = false;
    abortFlag = false;
    try {
        worker = std::thread([this] { workerLoop(); });
    } catch (const std::system_error&) {
        return false; // no thread: the caller encodes inline
    }
    running = true;
    return true;
}

bool EncodePipeline::submit(const uint8_t* pixels, int32_t frameIndex) {
    if (!pixels)
        return false;
    return submitFilled(
        [&](uint8_t* into) {
            std::memcpy(into, pixels, static_cast<size_t>(frameSize));
            return true;
        },
        frameIndex);
}

bool EncodePipeline::submitFilled(const std::function<bool(uint8_t*)>& fill, int32_t frameIndex) {
    return submitFilled(fill, frameIndex, static_cast<size_t>(frameSize));
}

bool EncodePipeline::submitFilled(const std::function<bool(uint8_t*)>& fill, int32_t frameIndex,
                                  size_t bytes) {
    if (errorFlag.load() || !running.load())
        return false;
    std::vector<uint8_t> buffer;
    {
        std::unique_lock<std::mutex> lock(mutex);
        // With one submitting thread the depth holds although the push comes later, because the
        // worker only shrinks the queue. Depth 4 then needs at most 5 buffers, such as 3 queued, 1
        // being encoded and 1 being filled.
        notFull.wait(lock, [this] {
            return static_cast<int32_t>(queue.size()) < queueDepth || errorFlag.load() ||
                   stopFlag.load();
        });
        if (errorFlag.load() || stopFlag.load())
            return false;
        if (!sparePool.empty()) {
            buffer = std::move(sparePool.back());
            sparePool.pop_back();
        }
    }
    // Never shrunk: a recycled buffer is not cleared again for a smaller picture.
    if (buffer.size() < bytes)
        buffer.resize(bytes);
    // Runs without the lock, so the worker can keep taking entries during a slow fill.
    const bool filled = fill(buffer.data());
    std::lock_guard<std::mutex> lock(mutex);
    if (!filled) {
        sparePool.push_back(std::move(buffer));
        return false;
    }
    queue.emplace_back(std::move(buffer), frameIndex);
    notEmpty.notify_one();
    return true;
}

void EncodePipeline::workerLoop() {
    for (;;) {
        std::pair<std::vector<uint8_t>, int32_t> entry;
        {
            std::unique_lock<std::mutex> lock(mutex);
            // A stop does not end the loop while entries remain, which is how drain gets the
            // queued pictures encoded.
            notEmpty.wait(lock, [this] { return !queue.empty() || stopFlag.load(); });
            if (queue.empty())
                return; // stop requested and nothing left
            entry = std::move(queue.front());
            queue.pop_front();
        }
        notFull.notify_one();
        // After an abort or a failed encode, entries are still taken out but no longer encoded.
        if (!abortFlag.load() && !errorFlag.load()) {
            if (!encoder->encodeOwnedFrame(entry.first.data(), entry.second)) {
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    // Set under the mutex so that a submitter between testing the flag and falling
                    // asleep cannot miss the wake-up.
                    errorFlag = true;
                }
                notFull.notify_all();
            }
        }
        std::lock_guard<std::mutex> lock(mutex);
        sparePool.push_back(std::move(entry.first));
    }
}

bool EncodePipeline::drain() {
    if (!worker.joinable())
        return !errorFlag.load();
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopFlag = true;
    }
    notEmpty.notify_all();
    notFull.notify_all();
    worker.join();
    running = false;
    return !errorFlag.load();
}

void EncodePipeline::abort() {
    if (!worker.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(mutex);
        abortFlag = true;
        stopFlag = true;
    }
    notEmpty.notify_all();
    notFull.notify_all();
    worker.join();
    running = false;
    std::lock_guard<std::mutex> lock(mutex);
    queue.clear();
}

} // namespace tarnwick
