/*
 * Opens a microphone, passes its blocks to a callback and reopens it after a loss. start opens the
 * device and then spawns the watch thread, which looks for a lost stream, closes it and retries
 * openDevice until stop is asked for. The capture thread reaches the object only through a shared
 * CallbackGate, whose lock guards the owner pointer. releaseDevice clears that pointer first, so a
 * device that hangs can outlive the object without calling into it.
 */
#include "live/audio/live_mic_capture.h"

#include <RtAudio.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <future>
#include <system_error>

#include "core/audio/rt_audio_loss.h"
#include "live/audio/live_audio_backends.h"

namespace tarnwicklive {

namespace {

constexpr int kMicRate = 48000;
constexpr unsigned int kMicPeriodFrames = 960; // 20 ms
// A healthy device closes in a few milliseconds; one that hangs is left to close later.
constexpr auto kMicCloseWait = std::chrono::milliseconds(250);

// The two steps are guarded separately, so the close is still tried when the abort throws.
void closeMicStream(RtAudio& audio)
{
    try {
        if (audio.isStreamRunning())
            audio.abortStream();
    } catch (const std::exception&) {
    }
    try {
        if (audio.isStreamOpen())
            audio.closeStream();
    } catch (const std::exception&) {
    }
}

bool isHeadsetCallMic(const std::string& name)
{
    std::string lower = name;
    // std::tolower is undefined for negative values, which a plain char may hold in a non-ASCII
    // name; hence the cast.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* word : {"hands-free", "hands free", "handsfree"})
        if (lower.find(word) != std::string::npos)
            return true;
    return false;
}

} // namespace

LiveMicCapture::LiveMicCapture() = default;

LiveMicCapture::~LiveMicCapture() { stop(); }

int LiveMicCapture::dataCallback(void*, void* in, unsigned int frames, double, unsigned int, void* user)
{
    auto* gate = static_cast<CallbackGate*>(user);
    if (gate == nullptr || in == nullptr || frames == 0)
        return 0;
    tarnwick::rtAudioWatchThisThread(&gate->lost);
    // Held through the whole sample callback: once releaseDevice has taken this lock and cleared
    // the owner, no callback is running through this gate and none can begin.
    std::lock_guard held(gate->lock);
    LiveMicCapture* self = gate->owner;
    // A dead PulseAudio server calls this in a tight loop until the watch thread closes it.
    if (self == nullptr || gate->lost.load(std::memory_order_relaxed) || !self->callback_)
        return 0;
    const int n = static_cast<int>(frames);
    // An exception must not unwind into the back end's thread. The 0 returned afterwards keeps the
    // stream going, so one failed block does not end the capture.
    try {
        if (self->muted.load()) {
            // Muting replaces the sound but still delivers a block of the same length, so the
            // receiver's timing does not change.
            self->silence_.assign(size_t(frames) * size_t(self->streamChannels_), 0.0f);
            self->callback_(self->silence_.data(), n, self->streamRate_, self->streamChannels_);
            return 0;
        }
        self->callback_(static_cast<const float*>(in), n, self->streamRate_, self->streamChannels_);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "[LiveMic] sample callback failed: %s\n", e.what());
    }
    // openDevice resets the flag, so this is logged once for each successful open. Muted blocks
    // return earlier and do not count.
    if (!self->firstAudioLogged_.exchange(true))
        std::fprintf(stderr, "[LiveMic] first audio delivered (%d frames)\n", n);
    return 0;
}

bool LiveMicCapture::start(int deviceIndex, SampleCallback callback)
{
    // A second start while running reports success and ignores the new device and callback.
    if (running_.load())
        return true;
    callback_ = std::move(callback);
    deviceIndex_ = deviceIndex;
    stopRequested_.store(false);
    gate_->lost.store(false);
    {
        std::lock_guard held(gate_->lock);
        // The owner is set before the device opens, because blocks can arrive as soon as the
        // stream starts.
        gate_->owner = this;
    }
    error.clear();
    bool ok = openDevice();
    if (ok) {
        try {
            running_.store(true);
            watchThread_ = std::thread([this] { watchLoop(); });
        } catch (const std::system_error& e) {
            // Without the watch thread a loss would go unnoticed, so the whole start fails and the
            // open device is released below.
            running_.store(false);
            error = "microphone watch could not start";
            std::fprintf(stderr, "[LiveMic] watch thread could not start: %s\n", e.what());
            ok = false;
        }
    }
    if (!ok) {
        std::fprintf(stderr, "[LiveMic] capture did NOT start (device %d): %s\n", deviceIndex,
                     error.empty() ? "no microphone" : error.c_str());
        releaseDevice();
        callback_ = nullptr;
        return false;
    }
    std::fprintf(stderr, "[LiveMic] capture running (device %d)\n", deviceIndex);
    return true;
}

void LiveMicCapture::stop()
{
    stopRequested_.store(true);
    // A thread cannot join itself. Otherwise the join ends the watch thread's use of the device
    // before it is released.
    if (watchThread_.joinable() && watchThread_.get_id() != std::this_thread::get_id())
        watchThread_.join();
    releaseDevice();
    running_.store(false);
    // Cleared only after releaseDevice has detached the owner, so the capture thread cannot be
    // reading it.
    callback_ = nullptr;
}

bool LiveMicCapture::openDevice()
{
    // The context is kept across reopen attempts, so a changed back-end setting takes effect only
    // after a release and a new start.
    if (!audio_) {
        audio_ = openAudioContext();
        if (!audio_) {
            error = "audio device list unavailable";
            return false;
        }
        apiName_ = tarnwick::rtAudioApiDisplayName(audio_->getCurrentApi());
        std::fprintf(stderr, "[LiveMic] sound engine: %s\n", apiName_.c_str());
    }
    RtAudio::DeviceInfo info;
    unsigned int deviceId = 0;
    try {
        if (deviceIndex_ >= 0) {
            const std::vector<CaptureDevice> devices = captureDevices(*audio_);
            // Matched by stable id, because RtAudio's own number shifts when other devices come or
            // go.
            const auto chosen = std::find_if(devices.begin(), devices.end(),
                                             [&](const CaptureDevice& d) { return d.stableId == deviceIndex_; });
            if (chosen == devices.end()) {
                error = "the chosen microphone is not connected";
                return false;
            }
            deviceId = chosen->rtId;
        }
        // Taken only from here on, since captureDevices above does its own locking.
        std::lock_guard probe(tarnwick::rtAudioProbeLock());
        if (deviceIndex_ < 0)
            deviceId = audio_->getDefaultInputDevice();
        info = audio_->getDeviceInfo(deviceId);
    } catch (const std::exception&) {
        error = deviceIndex_ >= 0 ? "the chosen microphone is not connected" : "microphone could not be opened";
        return false;
    }
    if (info.inputChannels == 0) {
        error = "microphone could not be opened";
        return false;
    }
    RtAudio::StreamParameters params;
    params.deviceId = deviceId;
    // A device with eight inputs is opened with its first two, a mono one with its single channel.
    params.nChannels = std::min(2u, info.inputChannels);
    params.firstChannel = 0;
    RtAudio::StreamOptions options;
    options.flags = RTAUDIO_MINIMIZE_LATENCY;
    options.streamName = "tarnwick microphone";
    std::vector<unsigned int> rates{unsigned(kMicRate)};
    // The device's own rate is a second attempt, made only when 48 kHz is refused.
    if (info.preferredSampleRate != 0 && info.preferredSampleRate != unsigned(kMicRate))
        rates.push_back(info.preferredSampleRate);
    bool opened = false;
    for (unsigned int rate : rates) {
        // At 44100 Hz this is 960 * 44100 / 48000 = 882 frames, still 20 ms.
        unsigned int bufferFrames = kMicPeriodFrames * rate / unsigned(kMicRate);
        try {
            // Set before the stream exists, because the callback passes both values on with each
            // block.
            streamRate_ = int(rate);
            streamChannels_ = int(params.nChannels);
            std::lock_guard probe(tarnwick::rtAudioProbeLock());
            audio_->openStream(nullptr, &params, RTAUDIO_FLOAT32, rate, &bufferFrames, &LiveMicCapture::dataCallback,
                               gate_.get(), &options, &tarnwick::rtAudioStreamError);
            opened = true;
            break;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "[LiveMic] %s at %u Hz: %s\n", apiName_.c_str(), rate, e.what());
        }
    }
    if (!opened) {
        error = "microphone could not be opened";
        return false;
    }
    deviceReady_ = true;
    // Cleared before startStream rather than after it, so a loss flagged by the new stream is not
    // wiped.
    gate_->lost.store(false);
    try {
        audio_->startStream();
    } catch (const std::exception&) {
        closeDevice();
        error = "microphone would not start";
        return false;
    }
    // Removes the text left by earlier failed attempts once the device is back.
    error.clear();
    firstAudioLogged_.store(false);
    const bool headset = isHeadsetCallMic(info.name);
    if (headset)
        std::fprintf(stderr,
                     "[LiveMic] WARNING: \"%s\" is a Bluetooth headset's call mic — the headset switches to call "
                     "mode and its stereo output goes quiet\n",
                     info.name.c_str());
    const char* how = deviceIndex_ < 0 ? "automatic" : "chosen device";
    // A device that names no preferred rate is shown with the rate it was opened at.
    const unsigned int ownRate = info.preferredSampleRate != 0 ? info.preferredSampleRate : unsigned(streamRate_);
    char line[512];
    std::snprintf(line, sizeof line, "microphone: %s, \"%s\", device %u Hz %u ch, %s%s", apiName_.c_str(),
                  info.name.c_str(), ownRate, info.inputChannels, how,
                  headset ? "\n  Note: this is a Bluetooth headset microphone. While it is in use the headset plays in "
                            "call mode, so its headphone sound may stop. Choose another microphone to hear the panel "
                            "in the headset."
                          : "");
    setMicStatusText(line);
    std::fprintf(stderr, "[LiveMic] open: device %u Hz %u ch -> desk %d Hz %d ch, %s, %s\n", ownRate,
                 info.inputChannels, kMicRate, 2, apiName_.c_str(), how);
    return true;
}

// Keeps the context and the gate's owner so that openDevice can try again; releaseDevice gives
// both up.
void LiveMicCapture::closeDevice()
{
    if (audio_)
        closeMicStream(*audio_);
    deviceReady_ = false;
}

void LiveMicCapture::releaseDevice()
{
    {
        // Waits for a block being delivered to finish, then turns later ones away.
        std::lock_guard held(gate_->lock);
        gate_->owner = nullptr;
    }
    deviceReady_ = false;
    if (!audio_)
        return;
    // The capture thread of a device that hangs holds the stream until the device delivers
    // again; the closing thread keeps the gate and the device alive until then.
    auto closed = std::make_shared<std::promise<void>>();
    std::future<void> done = closed->get_future();
    std::thread closer;
    try {
        closer = std::thread([audio = std::move(audio_), gate = gate_, closed]() mutable {
            closeMicStream(*audio);
            audio.reset();
            // Fulfilled after the context is destroyed, so a ready future means the device is
            // fully closed and the join below is short.
            closed->set_value();
        });
    } catch (const std::system_error& e) {
        std::fprintf(stderr, "[LiveMic] close thread could not start: %s\n", e.what());
        return;
    }
    if (done.wait_for(kMicCloseWait) == std::future_status::ready) {
        closer.join();
    } else {
        closer.detach();
        std::fprintf(stderr, "[LiveMic] microphone does not answer — it closes when it delivers again\n");
    }
    // A detached stream still points at the old gate. A new one keeps the next start from setting
    // an owner there and letting that stream deliver again.
    gate_ = std::make_shared<CallbackGate>();
}

bool LiveMicCapture::streamGone() const
{
    // JACK closes the stream itself when its server goes.
    return deviceReady_ && audio_ && !audio_->isStreamOpen();
}

bool LiveMicCapture::chosenDeviceUnlisted()
{
    // PulseAudio moves the recording of a source that goes to its default source, so a
    // chosen microphone that is unplugged would be replaced on air by another one without
    // a word. It is gone when the server lists devices but not this one.
    if (deviceIndex_ < 0 || !deviceReady_ || !audio_)
        return false;
    const std::vector<CaptureDevice> devices = captureDevices(*audio_);
    // An empty list proves nothing, as captureDevices also returns one when the query fails; only
    // a list with other devices counts.
    return !devices.empty() && std::none_of(devices.begin(), devices.end(), [&](const CaptureDevice& d) {
        return d.stableId == deviceIndex_;
    });
}

void LiveMicCapture::watchLoop()
{
    bool announced = false;
    try {
        while (!stopRequested_.load()) {
            // The cheap checks come first, so the device enumeration runs only when neither of
            // them has found a loss.
            if (gate_->lost.load() || streamGone() || chosenDeviceUnlisted()) {
                closeDevice();
                // Left set, the flag would break the wait below after 10 ms each time and turn the
                // retries into a near-constant loop.
                gate_->lost.store(false);
                if (!announced) {
                    std::fprintf(stderr, "[LiveMic] microphone gone — waiting for it\n");
                    announced = true;
                }
            }
            // A failed open leaves deviceReady_ false, so it is tried again on the next pass. The
            // message appears only after a loss was announced.
            if (!deviceReady_ && !stopRequested_.load() && openDevice() && announced) {
                std::fprintf(stderr, "[LiveMic] microphone back\n");
                announced = false;
            }
            // Up to 50 sleeps of 10 ms space the passes half a second apart, while a stop or a
            // flagged loss is noticed after one sleep.
            for (int step = 0; step < 50 && !stopRequested_.load(); ++step) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                if (gate_->lost.load() || streamGone())
                    break;
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "[LiveMic] watch thread ended: %s\n", e.what());
    }
}

} // namespace tarnwicklive
