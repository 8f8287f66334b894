/*
 * Plays the caller's callback on an output device and keeps replacing that device when it is lost.
 * start tries the back ends once on the calling thread, then leaves device_ to outputThread, which
 * polls for loss and reopens. device_, callback_ and lastError_ have no lock, so stop joins the
 * thread before it touches them. The buffer setting and the status text belong to the process, not
 * to one output, and share one mutex.
 */
#include "live/audio/live_monitor_output.h"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <system_error>

#include "core/audio/rt_audio_output.h"
#include "live/audio/live_audio_backends.h"

namespace tarnwicklive {

namespace {

// Built on first use, so the setting and the status can be used at any point of program start,
// whatever the order of static initialisation.
std::mutex& monitorSettingsLock()
{
    static std::mutex lock;
    return lock;
}

int32_t& monitorBufferSetting()
{
    static int32_t ms = 20;
    return ms;
}

std::string& monitorStatusLine()
{
    static std::string text;
    return text;
}

void setMonitorStatus(const std::string& text)
{
    std::lock_guard lock(monitorSettingsLock());
    monitorStatusLine() = text;
}

} // namespace

void setMonitorBufferMs(int32_t milliseconds)
{
    std::lock_guard lock(monitorSettingsLock());
    const bool allowed = milliseconds == 0 || milliseconds == 20 || milliseconds == 30 || milliseconds == 60;
    monitorBufferSetting() = allowed ? milliseconds : 20;
}

int32_t monitorBufferMs()
{
    std::lock_guard lock(monitorSettingsLock());
    return monitorBufferSetting();
}

// Returns a copy made under the lock, since the output thread may replace the text at any time.
std::string monitorBackendName()
{
    std::lock_guard lock(monitorSettingsLock());
    return monitorStatusLine();
}

LiveMonitorOutput::LiveMonitorOutput() = default;

LiveMonitorOutput::~LiveMonitorOutput() { stop(); }

bool LiveMonitorOutput::deviceOpen() const { return device_ != nullptr; }

// A call while already running returns true and keeps the earlier callback; the new one is not
// taken.
bool LiveMonitorOutput::start(Callback callback)
{
    if (running_.load())
        return true;
    callback_ = std::move(callback);
    stopRequested_.store(false);
    lastError_.clear();
    // Opened before the thread exists, so nothing else touches device_ or lastError_ yet. A
    // failure here is not a failed start: the thread begins in the waiting state and retries.
    const bool ok = open();
    if (!ok) {
        std::fprintf(stderr, "[LiveMon] %s — will keep trying\n", lastError_.c_str());
        closeDevice();
        setMonitorStatus("output: waiting for a speaker or headphone (" + lastError_ + ")");
    }
    running_.store(true);
    try {
        std::function<void()> body = [this, ok] { outputThread(!ok); };
        thread_ = threadStarter ? threadStarter(std::move(body)) : std::thread(std::move(body));
    } catch (const std::system_error& e) {
        // The device may already be playing at this point, so it is closed before callback_ is
        // cleared, and running_ is taken back so that a later start can try again.
        std::fprintf(stderr, "[LiveMon] output thread could not start: %s\n", e.what());
        running_.store(false);
        closeDevice();
        callback_ = nullptr;
        return false;
    }
    return true;
}

void LiveMonitorOutput::stop()
{
    stopRequested_.store(true);
    // The id check keeps the output thread from joining itself. Closing the device comes after the
    // join, as the thread could otherwise reopen it, and callback_ goes last because the open
    // device still calls it.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
    const bool wasRunning = running_.exchange(false);
    closeDevice();
    openFailures_.ended();
    callback_ = nullptr;
    if (wasRunning)
        std::fprintf(stderr, "[LiveMon] output stopped\n");
}

bool LiveMonitorOutput::openOn(const std::string& api, int32_t bufferMs)
{
    auto device = std::make_unique<tarnwick::RtAudioOutput>(api);
    device->setFailureLog(&openFailures_);
    // The lambda holds a bare this, so the device has to be closed before this object goes; the
    // destructor does that through stop.
    auto fill = [this](float* samples, int32_t frames) {
        if (callback_)
            callback_(samples, frames);
        return frames;
    };
    tarnwick::RtAudioOutput::Stream lowLatency;
    lowLatency.float32 = true;
    // 48 frames per millisecond: 20 ms asks for 960 frames, and 0 leaves the period to the device.
    lowLatency.bufferFrames = unsigned(bufferMs) * 48u;
    lowLatency.minimizeLatency = true;
    lowLatency.name = "tarnwick monitor";
    bool opened = device->open(48000, 2, fill, lowLatency);
    bool asked = bufferMs > 0;
    // A setting of 0 has already asked for the device's own period, so it gets a single try.
    if (!opened && bufferMs != 0) {
        // The device may refuse the asked period: once more with its own, conservatively.
        tarnwick::RtAudioOutput::Stream conservative = lowLatency;
        conservative.bufferFrames = 0;
        conservative.minimizeLatency = false;
        opened = device->open(48000, 2, fill, conservative);
        asked = false;
    }
    if (!opened) {
        lastError_ = device->openFailure();
        return false;
    }
    device->start();
    // A device that opens but does not play counts as failed, which lets open go on to the next
    // back end.
    if (!device->playingNow()) {
        device->close();
        lastError_ = "audio output would not start";
        return false;
    }
    std::fprintf(stderr, "[LiveMon] output opened: desk %d Hz %d ch -> \"%s\" %u Hz %u ch, %s, %s\n", 48000, 2,
                 device->deviceName().c_str(), device->deviceRate(), device->deviceChannels(),
                 device->backendDisplayName().c_str(), asked ? "asked buffer" : "device buffer");
    char status[384];
    std::snprintf(status, sizeof status, "output: %s, \"%s\", device %u Hz %u ch, %s buffer",
                  device->backendDisplayName().c_str(), device->deviceName().c_str(), device->deviceRate(),
                  device->deviceChannels(), asked ? "asked" : "device default");
    setMonitorStatus(status);
    // Handed over only once it plays; on the failure paths above, the local pointer destroys the
    // device and device_ stays empty.
    device_ = std::move(device);
    return true;
}

// Tries the back ends in order until one plays. If none does, the last error other than a missing
// device list is kept: "audio output would not start" followed by "audio device list unavailable"
// reports the former.
bool LiveMonitorOutput::open()
{
    const int32_t ms = monitorBufferMs();
    std::string error;
    for (const std::string& api : audioBackendOrder()) {
        if (openOn(api, ms)) {
            lastError_.clear();
            openFailures_.ended();
            return true;
        }
        // A back end without devices says less than one whose device failed.
        if (lastError_ != "audio device list unavailable")
            error = lastError_;
    }
    lastError_ = error.empty() ? "audio device list unavailable" : error;
    return false;
}

void LiveMonitorOutput::closeDevice()
{
    if (device_) {
        device_->close();
        device_.reset();
    }
}

void LiveMonitorOutput::outputThread(bool waiting)
{
    try {
        while (!stopRequested_.load()) {
            if (device_ && device_->lost()) {
                closeDevice();
                if (!waiting) {
                    waiting = true;
                    std::fprintf(stderr, "[LiveMon] output gone — waiting for a device\n");
                }
            }
            // open() stands before waiting in the chain, so it runs whenever there is no device;
            // the flag only decides whether the return is logged.
            if (!device_ && !stopRequested_.load() && open() && waiting) {
                waiting = false;
                std::fprintf(stderr, "[LiveMon] output back\n");
            }
            // The 500 ms pause is cut into 10 ms steps so that a stop or a lost device is noticed
            // early; a loss leads straight to the close and reopen at the top of the loop.
            for (int step = 0; step < 50 && !stopRequested_.load(); ++step) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                if (device_ && device_->lost())
                    break;
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "[LiveMon] output thread ended: %s\n", e.what());
    }
}

} // namespace tarnwicklive
