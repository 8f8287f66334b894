#include "core/audio/rt_audio_output.h"

#include <RtAudio.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace tarnwick {
namespace {

extern "C" void quietAlsaError(const char*, int, const char*, int, const char*, ...) {}

// alsa-lib prints several lines for every probe on a machine without a sound card. Its
// error handler is set through the library RtAudio already loaded, when it is there.
void silenceAlsaOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        using SetHandler = int (*)(Handler);
        if (void* sym = dlsym(RTLD_DEFAULT, "snd_lib_error_set_handler"))
            reinterpret_cast<SetHandler>(sym)(&quietAlsaError);
    });
}

} // namespace

RtAudioOutput::RtAudioOutput(std::string api) : apiName(std::move(api)) {}

RtAudioOutput::~RtAudioOutput() { close(); }

int RtAudioOutput::callback(void* out, void*, unsigned int frames, double, unsigned int,
                            void* user) {
    auto* self = static_cast<RtAudioOutput*>(user);
    auto* pcm = static_cast<int16_t*>(out);
    const size_t total = static_cast<size_t>(frames) * self->channels;
    int32_t n = 0;
    if (self->playing.load() && self->fill) {
        if (self->block.size() < total)
            self->block.resize(total);
        n = self->fill(self->block.data(), static_cast<int32_t>(frames));
        n = std::clamp<int32_t>(n, 0, static_cast<int32_t>(frames));
        convertToInt16(self->block.data(), pcm, n * self->channels);
    }
    std::memset(pcm + static_cast<size_t>(n) * self->channels, 0,
                (total - static_cast<size_t>(n) * self->channels) * sizeof(int16_t));
    return 0;
}

bool RtAudioOutput::open(int32_t rate, int32_t ch, FillFunction f) {
    close();
    if (rate <= 0 || ch <= 0 || !f)
        return false;
    sampleRate = rate;
    channels = ch;
    fill = std::move(f);
    block.assign(static_cast<size_t>(ch) * kBlockFrames, 0.0f);

    silenceAlsaOnce();
    std::vector<std::string> names;
    if (apiName.empty())
        names = {"pulse", "alsa", "jack"};
    else
        names = {apiName};
    for (const std::string& name : names) {
        const RtAudio::Api api = RtAudio::getCompiledApiByName(name);
        if (api == RtAudio::UNSPECIFIED)
            continue;
        try {
            auto candidate = std::make_unique<RtAudio>(api);
            candidate->showWarnings(false);
            if (candidate->getDeviceCount() == 0)
                continue;
            RtAudio::StreamParameters params;
            params.deviceId = candidate->getDefaultOutputDevice();
            params.nChannels = static_cast<unsigned>(ch);
            params.firstChannel = 0;
            RtAudio::StreamOptions options;
            options.numberOfBuffers = 3;
            options.streamName = "tarnwick preview";
            unsigned int bufferFrames = kBlockFrames;
            candidate->openStream(&params, nullptr, RTAUDIO_SINT16, static_cast<unsigned>(rate),
                                  &bufferFrames, &RtAudioOutput::callback, this, &options);
            audio = std::move(candidate);
            openedApi = name;
            std::fprintf(stderr, "[AudioOutputRt] Opened: %dHz, %dch, %u samples/buffer (%s)\n",
                         rate, ch, bufferFrames, name.c_str());
            return true;
        } catch (const RtAudioError& e) {
            std::fprintf(stderr, "[AudioOutputRt] %s: %s\n", name.c_str(), e.getMessage().c_str());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "[AudioOutputRt] %s: %s\n", name.c_str(), e.what());
        }
    }
    std::fprintf(stderr, "[AudioOutputRt] No sound device could be opened\n");
    fill = nullptr;
    return false;
}

void RtAudioOutput::start() {
    if (!audio)
        return;
    playing = true;
    try {
        if (!audio->isStreamRunning())
            audio->startStream();
        std::fprintf(stderr, "[AudioOutputRt] Started\n");
    } catch (const std::exception&) {
        playing = false;
        std::fprintf(stderr, "[AudioOutputRt] Start failed\n");
    }
}

void RtAudioOutput::stop() {
    playing = false;
    if (!audio)
        return;
    try {
        if (audio->isStreamRunning())
            audio->stopStream();
    } catch (const std::exception&) {
    }
    std::fprintf(stderr, "[AudioOutputRt] Stopped\n");
}

void RtAudioOutput::close() {
    stop();
    if (audio) {
        try {
            if (audio->isStreamOpen())
                audio->closeStream();
        } catch (const std::exception&) {
        }
        audio.reset();
    }
    openedApi.clear();
    fill = nullptr;
}

} // namespace tarnwick
