#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "core/audio/audio_output.h"

namespace tarnwick {

// An output without a device: a steady-clock thread pulls one block of 2048 frames per
// block period with absolute deadlines, so the preview keeps its pace (and the mixer
// position its meaning) on machines without sound hardware or server. It resynchronises
// when it falls more than 10 periods behind.
class NullAudioOutput : public AudioOutput {
public:
    NullAudioOutput() = default;
    ~NullAudioOutput() override;

    bool open(int32_t sampleRate, int32_t channels, FillFunction fill) override;
    void start() override;
    void stop() override;
    void close() override;

    int64_t framesPlayed() const { return played.load(); }
    bool isOpen() const { return opened; }

private:
    void run();

    int32_t sampleRate = 44100;
    int32_t channels = 2;
    FillFunction fill;
    bool opened = false;
    std::vector<float> block;
    std::vector<int16_t> pcm;
    std::thread clock;
    std::mutex mutex;
    std::condition_variable wake;
    std::atomic<bool> stopFlag{false};
    std::atomic<bool> playing{false};
    std::atomic<int64_t> played{0};
};

} // namespace tarnwick
