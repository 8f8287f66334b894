#pragma once

#include <memory>
#include <string>

#include "core/audio/audio_output.h"

namespace tarnwick {

// The preview's sound output: a device through RtAudio when one opens, else the null
// clock, so the preview always has a pulling clock. The back end may be chosen by name
// ("pulse", "alsa", "jack", "null"); empty tries the devices, then the null clock. The
// environment variable TARNWICK_AUDIO_BACKEND gives the default name.
class PreviewAudioOutput : public AudioOutput {
public:
    explicit PreviewAudioOutput(std::string backend = {});
    ~PreviewAudioOutput() override;

    bool open(int32_t sampleRate, int32_t channels, FillFunction fill) override;
    void start() override;
    void stop() override;
    void close() override;

    // "pulse", "alsa", "jack" or "null" once open; empty before.
    const std::string& backendName() const { return active; }

private:
    std::string backend;
    std::string active;
    std::unique_ptr<AudioOutput> output;
};

} // namespace tarnwick
