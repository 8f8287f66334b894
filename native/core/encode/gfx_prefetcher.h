#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "core/encode/frame_source.h"

namespace tarnwick {

// Decodes the pictures of the full-canvas graphics clip ahead of the render loop, in
// order and wrapping round to picture 0, into a bounded queue.
class GfxPrefetcher {
public:
    GfxPrefetcher() = default;
    ~GfxPrefetcher();
    GfxPrefetcher(const GfxPrefetcher&) = delete;
    GfxPrefetcher& operator=(const GfxPrefetcher&) = delete;

    // capacity is raised to 2 when below. False without a source, with frameCount < 1 or
    // pictureSize < 1.
    bool start(IFrameSource* source, int32_t frameCount, int32_t pictureSize,
               int32_t capacity = 4);
    // Picture of frame index, valid until the next get; null when not running, when the
    // index is outside the clip, or when the source had no picture for it.
    const uint8_t* get(int32_t frameIndex);
    void stop();

    bool isRunning() const { return running.load(); }
    int32_t capacity() const { return queueCapacity; }

private:
    void workerLoop();

    IFrameSource* source = nullptr;
    int32_t frameCount = 0;
    int32_t pictureSize = 0;
    int32_t queueCapacity = 4;
    std::thread worker;
    std::mutex mutex;
    std::condition_variable notEmpty;
    std::condition_variable notFull;
    std::deque<std::pair<int32_t, std::vector<uint8_t>>> queue;
    std::vector<uint8_t> current;
    int32_t currentIndex = -1;
    bool hasCurrent = false;
    std::atomic<bool> stopFlag{false};
    std::atomic<bool> running{false};
};

} // namespace tarnwick
