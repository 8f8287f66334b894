/*
 * Keeps playback time without a device: a thread calls the fill function once per block period
 * while playing, converts the block and adds the frames to a counter. start does nothing until
 * open has succeeded. stop ends and joins the thread, and close goes through stop before it drops
 * the fill function, so run never calls an empty one.
 */
#include "core/audio/null_audio_output.h"

#include <chrono>
#include <cstdio>

namespace tarnwick {

NullAudioOutput::~NullAudioOutput() { close(); }

bool NullAudioOutput::open(int32_t rate, int32_t ch, FillFunction f) {
    close();
    if (rate <= 0 || ch <= 0 || !f)
        return false;
    sampleRate = rate;
    channels = ch;
    fill = std::move(f);
    block.assign(static_cast<size_t>(channels) * kBlockFrames, 0.0f);
    pcm.assign(static_cast<size_t>(channels) * kBlockFrames, 0);
    opened = true;
    std::fprintf(stderr, "[AudioOutputNull] Opened: %dHz, %dch, %d samples/buffer (no device)\n",
                 rate, ch, kBlockFrames);
    return true;
}

void NullAudioOutput::start() {
    if (!opened)
        return;
    playing = true;
    stopFlag = false;
    if (!clock.joinable())
        clock = std::thread([this] { run(); });
    std::fprintf(stderr, "[AudioOutputNull] Started\n");
}

void NullAudioOutput::run() {
    using Clock = std::chrono::steady_clock;
    // At 44100 Hz a period is 2048 / 44100 s, about 46.4 ms.
    const auto period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(static_cast<double>(kBlockFrames) / sampleRate));
    auto next = Clock::now();
    while (!stopFlag.load()) {
        if (playing.load()) {
            const int32_t n = fill(block.data(), kBlockFrames);
            const int32_t frames = n < 0 ? 0 : (n > kBlockFrames ? kBlockFrames : n);
            convertToInt16(block.data(), pcm.data(), frames * channels);
            played += frames;
        }
        // The deadline moves on by whole periods instead of from the wake-up time, so small delays
        // do not add up.
        next += period;
        const auto now = Clock::now();
        if (now - next > 10 * period)
            next = now; // far behind (machine stalled): start counting again from now
        std::unique_lock<std::mutex> lock(mutex);
        wake.wait_until(lock, next, [this] { return stopFlag.load(); });
    }
}

void NullAudioOutput::stop() {
    playing = false;
    {
        // Set under the mutex: otherwise the flag could change between the predicate's test and
        // the wait in run, and the wake-up would be lost.
        std::lock_guard<std::mutex> lock(mutex);
        stopFlag = true;
    }
    wake.notify_all();
    if (clock.joinable())
        clock.join();
    if (opened)
        std::fprintf(stderr, "[AudioOutputNull] Stopped\n");
}

void NullAudioOutput::close() {
    stop();
    fill = nullptr;
    opened = false;
}

} // namespace tarnwick
