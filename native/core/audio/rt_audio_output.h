#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "core/audio/audio_output.h"

class RtAudio;

namespace tarnwick {

// Playback on a sound device through RtAudio, back end chosen by name ("pulse", "alsa",
// "jack"); an empty name tries them in that order. 16-bit PCM, 2048-frame buffers.
class RtAudioOutput : public AudioOutput {
public:
    explicit RtAudioOutput(std::string apiName = {});
    ~RtAudioOutput() override;

    bool open(int32_t sampleRate, int32_t channels, FillFunction fill) override;
    void start() override;
    void stop() override;
    void close() override;

    // The back end that opened ("pulse", "alsa", "jack"), empty while closed.
    const std::string& backendName() const { return openedApi; }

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
};

} // namespace tarnwick
