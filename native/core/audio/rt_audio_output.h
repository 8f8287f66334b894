#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "core/audio/audio_output.h"

class RtAudio;

namespace tarnwick {

class RepeatLimitedLog;

// Playback on a sound device through RtAudio, back end chosen by name ("pulse", "alsa",
// "jack"); an empty name tries them in that order. By default 16-bit PCM, 2048-frame
// buffers; `Stream` asks for float samples, another buffer size or low latency. A device
// that goes away while open (a dead sound server) is reported by `lost`; the stream then
// plays silence without asking `fill` until it is closed.
class RtAudioOutput : public AudioOutput {
public:
    struct Stream {
        bool float32 = false;
        unsigned int bufferFrames = kBlockFrames; // 0: the back end's choice
        bool minimizeLatency = false;
        std::string name = "tarnwick preview";
    };

    explicit RtAudioOutput(std::string apiName = {});
    ~RtAudioOutput() override;

    bool open(int32_t sampleRate, int32_t channels, FillFunction fill) override;
    bool open(int32_t sampleRate, int32_t channels, FillFunction fill, const Stream& stream);
    void start() override;
    void stop() override;
    void close() override;

    // The back end that opened ("pulse", "alsa", "jack"), empty while closed.
    const std::string& backendName() const { return openedApi; }
    // RtAudio's name of that back end ("PulseAudio", "ALSA", "JACK").
    const std::string& backendDisplayName() const { return openedApiDisplay; }
    // The opened device's name and its own rate and channel count.
    const std::string& deviceName() const { return openedDevice; }
    unsigned int deviceRate() const { return openedDeviceRate; }
    unsigned int deviceChannels() const { return openedDeviceChannels; }
    // After a failed open: "audio device list unavailable" when no back end listed any
    // device, else "no speaker or headphone found".
    const std::string& openFailure() const { return failure; }
    // start() got the stream running.
    bool playingNow() const { return playing.load(); }
    // The device went away under the open stream (or the stream closed itself).
    bool lost() const;
    // An owner that retries the open has its failure lines told through its own log, which
    // must outlive this output; without one each failure is a line of its own.
    void setFailureLog(RepeatLimitedLog* log) { failureLog = log; }

private:
    static int callback(void* out, void* in, unsigned int frames, double time,
                        unsigned int status, void* user);

    std::string apiName;
    std::string openedApi;
    std::unique_ptr<RtAudio> audio;
    FillFunction fill;
    int32_t sampleRate = 44100;
    int32_t channels = 2;
    std::vector<float> block;
    std::atomic<bool> playing{false};
    std::atomic<bool> lostFlag{false};
    bool float32 = false;
    std::string openedApiDisplay;
    std::string openedDevice;
    unsigned int openedDeviceRate = 0;
    unsigned int openedDeviceChannels = 0;
    std::string failure;
    RepeatLimitedLog* failureLog = nullptr;

    void logFailure(const std::string& line) const;
};

} // namespace tarnwick
