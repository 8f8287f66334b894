#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "core/util/repeat_limited_log.h"

namespace tarnwick {
class RtAudioOutput;
}

namespace tarnwicklive {

// The operator's speaker or headphone output of the monitor mix: 48 kHz stereo float on
// the default playback device of the first back end that opens. Without a device it keeps
// trying every 500 ms; a device lost while playing is closed within 10 ms and reopened
// ("output gone" / "output back").
class LiveMonitorOutput {
public:
    using Callback = std::function<void(float* samples, int32_t frames)>;

    LiveMonitorOutput();
    ~LiveMonitorOutput();
    LiveMonitorOutput(const LiveMonitorOutput&) = delete;
    LiveMonitorOutput& operator=(const LiveMonitorOutput&) = delete;

    // False only when its thread cannot be started; without a device it runs and waits.
    bool start(Callback callback);
    void stop();
    bool running() const { return running_.load(); }
    bool deviceOpen() const;
    std::string lastError() const { return lastError_; }

    // Makes the output thread; tests put in one that fails as a system out of threads would.
    std::function<std::thread(std::function<void()>)> threadStarter;

private:
    bool open();
    bool openOn(const std::string& api, int32_t bufferMs);
    void closeDevice();
    void outputThread(bool waiting);

    std::unique_ptr<tarnwick::RtAudioOutput> device_;
    Callback callback_;
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<bool> stopRequested_{false};
    std::string lastError_;
    // The devices' failed opens while it waits: told when they start, then once a minute
    // with a count, and when a device opens or the output stops.
    tarnwick::RepeatLimitedLog openFailures_;
};

// 0 (the device's own period), 20, 30 or 60 ms; anything else stores 20. Taken at the next open.
void setMonitorBufferMs(int32_t milliseconds);
int32_t monitorBufferMs();
// What the last open of any monitor output gave: "output: JACK, …" or the waiting text;
// empty before the first try.
std::string monitorBackendName();

} // namespace tarnwicklive
