#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "core/encode/frame_encoder.h"

namespace tarnwick {

// Encodes canvas pictures on a worker thread behind a bounded queue. The render thread
// submits; a full queue blocks it until the worker takes an entry. Buffers are recycled.
class EncodePipeline {
public:
    EncodePipeline() = default;
    ~EncodePipeline();
    EncodePipeline(const EncodePipeline&) = delete;
    EncodePipeline& operator=(const EncodePipeline&) = delete;

    // depth is raised to 2 when below. False without an encoder or with frameSize < 1.
    bool start(IFrameEncoder* encoder, int32_t frameSize, int32_t depth = 4);
    // Copies the picture into the queue. False when an encode failed or the pipeline is
    // not running.
    bool submit(const uint8_t* pixels, int32_t frameIndex);
    // Lets `fill` write the picture straight into a queue buffer of frameSize bytes; a
    // false from fill drops the buffer and returns false.
    bool submitFilled(const std::function<bool(uint8_t*)>& fill, int32_t frameIndex);
    // The same for a picture of `bytes` bytes (pictures of varying size; buffers only grow).
    bool submitFilled(const std::function<bool(uint8_t*)>& fill, int32_t frameIndex, size_t bytes);
    // Encodes everything queued, stops the worker; true when no encode failed.
    bool drain();
    // Stops the worker after its current encode; queued pictures are dropped.
    void abort();

    bool hasError() const { return errorFlag.load(); }
    bool isRunning() const { return running.load(); }
    int32_t depth() const { return queueDepth; }

private:
    void workerLoop();

    IFrameEncoder* encoder = nullptr;
    int32_t frameSize = 0;
    int32_t queueDepth = 4;
    std::atomic<bool> running{false};
    std::thread worker;
    std::mutex mutex;
    std::condition_variable notEmpty;
    std::condition_variable notFull;
    std::deque<std::pair<std::vector<uint8_t>, int32_t>> queue;
    std::vector<std::vector<uint8_t>> sparePool;
    std::atomic<bool> stopFlag{false};
    std::atomic<bool> errorFlag{false};
    std::atomic<bool> abortFlag{false};
};

} // namespace tarnwick
