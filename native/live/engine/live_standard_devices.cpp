// Thin adapters from the engine's device ports to the desk's RtAudio devices, which own
// their threads and reopen lost devices themselves.
#include "live/engine/live_standard_devices.h"

#include <atomic>
#include <mutex>

#include "live/audio/live_audio_backends.h"
#include "live/audio/live_extra_mic_win.h"
#include "live/audio/live_mic_capture.h"
#include "live/audio/live_monitor_output.h"
#include "live/engine/live_source_factory.h"

namespace tarnwicklive {

namespace {

// Passes each captured block to whatever sink is set at that moment, so the sink can be changed or
// emptied while the microphone runs.
class StandardLiveMic final : public LiveMicPort {
public:
    bool start(int32_t deviceId) override
    {
        // Cleared before the capture opens: its callback may run before start returns, and
        // clearing later could wipe out the mark of the first block.
        samples_.store(false);
        return capture_.start(deviceId, [this](const float* samples, int frames, int rate, int channels) {
            // Set before the sink is looked at, so hasSamples turns true even while nobody takes
            // the sound.
            samples_.store(true);
            // Held for the whole sink call: once setSampleSink returns, the old sink is neither
            // running nor called again. A sink must not call setSampleSink itself, as this mutex
            // is not recursive.
            std::lock_guard lock(sinkLock_);
            if (sink_)
                sink_(samples, frames, rate, channels);
        });
    }
    void stop() override { capture_.stop(); }
    void setMuted(bool muted) override { capture_.muted.store(muted); }
    bool hasSamples() const override { return samples_.load(); }
    void setSampleSink(SampleSink sink) override
    {
        std::lock_guard lock(sinkLock_);
        sink_ = std::move(sink);
    }

private:
    std::mutex sinkLock_;
    SampleSink sink_; // sinkLock_
    std::atomic<bool> samples_{false};
    // Last: it goes first, and its stop ends the callbacks before the sink goes.
    LiveMicCapture capture_;
};

// Keeps the capture in shared ownership, because the desk thread drains its buffer and may outlive
// this wrapper.
class StandardLiveExtraMic final : public LiveExtraMicPort {
public:
    explicit StandardLiveExtraMic(int32_t device) : mic_(std::make_shared<LiveExtraMicWin>(device)) {}
    // The desk may still hold the capture: it falls silent with its owner.
    ~StandardLiveExtraMic() override { mic_->stop(); }

    bool start() override { return mic_->start(); }
    void stop() override { mic_->stop(); }
    void setGain(double gain) override { mic_->gain.store(gain); }
    std::string errorText() const override { return mic_->errorText(); }
    // Gives the same capture on each call, so the desk's copy keeps the buffer alive after this
    // object is gone.
    std::shared_ptr<LiveExtraMicWin> deskCapture() override { return mic_; }

private:
    std::shared_ptr<LiveExtraMicWin> mic_;
};

// Hands the desk's pull function on to the output, which calls it from its own thread until
// stopped.
class StandardLiveMonitor final : public LiveMonitorPort {
public:
    bool start(std::function<void(float* samples, int32_t frames)> pull) override
    {
        return output_.start(std::move(pull));
    }
    void stop() override { output_.stop(); }
    bool running() const override { return output_.running(); }

private:
    LiveMonitorOutput output_;
};

} // namespace

std::unique_ptr<LiveMicPort> makeStandardMicCapture()
{
    return std::make_unique<StandardLiveMic>();
}

std::shared_ptr<LiveExtraMicPort> makeStandardExtraMic(int32_t device)
{
    return std::make_shared<StandardLiveExtraMic>(device);
}

std::unique_ptr<LiveMonitorPort> makeStandardMonitorOutput()
{
    return std::make_unique<StandardLiveMonitor>();
}

std::vector<DeviceListEntry> listStandardMicrophones()
{
    return listMicrophones();
}

void setStandardAudioBackend(const std::string& name)
{
    setAudioBackend(name);
}

void setStandardMonitorBufferMs(int32_t milliseconds)
{
    setMonitorBufferMs(milliseconds);
}

std::string standardMicOpenLine()
{
    return micStatusText();
}

// Takes no port: the answer is the process-wide back end text, whichever monitor object opened the
// device.
std::string standardMonitorOpenLine()
{
    return monitorBackendName();
}

} // namespace tarnwicklive
