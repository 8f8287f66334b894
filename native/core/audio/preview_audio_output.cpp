#include "core/audio/preview_audio_output.h"

#include <cstdio>
#include <cstdlib>

#include "core/audio/null_audio_output.h"
#include "core/audio/rt_audio_output.h"

namespace tarnwick {

// Forwards playback to one of two outputs chosen in open: a real device first, unless the name is
// "null", then the clock without a device. start and stop do nothing until an open has succeeded.
// close drops the output, so the next open chooses anew.
PreviewAudioOutput::PreviewAudioOutput(std::string name) : backend(std::move(name)) {
    if (backend.empty())
        if (const char* env = std::getenv("TARNWICK_AUDIO_BACKEND"))
            backend = env;
}

PreviewAudioOutput::~PreviewAudioOutput() { close(); }

bool PreviewAudioOutput::open(int32_t rate, int32_t channels, FillFunction fill) {
    close();
    if (!fill)
        return false;
    if (backend != "null") {
        auto device = std::make_unique<RtAudioOutput>(backend);
        // Passed as a copy, because the null clock below still needs the function when the device
        // does not open.
        if (device->open(rate, channels, fill)) {
            active = device->backendName();
            output = std::move(device);
            return true;
        }
    }
    auto null = std::make_unique<NullAudioOutput>();
    if (!null->open(rate, channels, std::move(fill)))
        return false;
    active = "null";
    output = std::move(null);
    return true;
}

void PreviewAudioOutput::start() {
    if (output)
        output->start();
}

void PreviewAudioOutput::stop() {
    if (output)
        output->stop();
}

void PreviewAudioOutput::close() {
    if (output) {
        output->close();
        output.reset();
    }
    active.clear();
}

} // namespace tarnwick
