#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class RtAudio;

namespace tarnwicklive {

// One microphone captured through RtAudio for the audio desk. Every captured period goes
// to the sample callback on RtAudio's capture thread. The stream asks for 48 kHz stereo
// float; a device that refuses 48 kHz (JACK runs at its server's rate only) opens at its
// own rate and the callback carries that rate. A watch thread notices a lost device within
// 10 ms, closes it and reopens it about every 500 ms. A device that hangs (it delivers
// nothing, and RtAudio's capture thread waits inside the sound server's read) cannot be
// closed until it delivers again: stop() waits for it briefly, then leaves the closing to
// a thread of its own, so that a dead microphone never holds up the caller.
class LiveMicCapture {
public:
    // samples (frames × channels interleaved floats, lent for the call), frames, rate, channels.
    using SampleCallback = std::function<void(const float*, int, int, int)>;

    LiveMicCapture();
    ~LiveMicCapture();
    LiveMicCapture(const LiveMicCapture&) = delete;
    LiveMicCapture& operator=(const LiveMicCapture&) = delete;

    // -1: the system's default microphone; else a stable id of listMicrophones. True at
    // once when already running.
    bool start(int deviceIndex, SampleCallback callback);
    void stop();
    bool running() const { return running_.load(); }

    // While set the callback receives silence at the same pace.
    std::atomic<bool> muted{false};
    // Why the last open failed; empty when none. Owner's thread.
    std::string error;

private:
    // What RtAudio's capture thread reaches: it outlives this object while a device that
    // hangs is still being closed, and the owner is cleared first.
    struct CallbackGate {
        std::mutex lock;
        LiveMicCapture* owner = nullptr;
        std::atomic<bool> lost{false};
    };

    static int dataCallback(void* out, void* in, unsigned int frames, double time, unsigned int status, void* user);
    bool openDevice();
    void closeDevice();
    void releaseDevice();
    void watchLoop();
    bool streamGone() const;
    bool chosenDeviceUnlisted();

    std::shared_ptr<CallbackGate> gate_ = std::make_shared<CallbackGate>();
    std::unique_ptr<RtAudio> audio_;
    bool deviceReady_ = false;
    SampleCallback callback_;
    int deviceIndex_ = -1;
    std::string apiName_;
    int streamRate_ = 48000;
    int streamChannels_ = 2;
    std::thread watchThread_;
    std::atomic<bool> running_{false};
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> firstAudioLogged_{false};
    std::vector<float> silence_;
};

} // namespace tarnwicklive
