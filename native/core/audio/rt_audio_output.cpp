/*
 * Runs an RtAudio stream whose callback pulls samples from the fill function and pads the rest of
 * the buffer with silence. open walks the back-end names until one yields a stream, start sets it
 * running, and close stops and frees it so that the object can be opened again. The playing and
 * lost flags are atomics because the callback reads them on the stream's thread.
 */
#include "core/audio/rt_audio_output.h"

#include <RtAudio.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/audio/rt_audio_loss.h"
#include "core/util/repeat_limited_log.h"

namespace tarnwick {

RtAudioOutput::RtAudioOutput(std::string api) : apiName(std::move(api)) {}

RtAudioOutput::~RtAudioOutput() { close(); }

int RtAudioOutput::callback(void* out, void*, unsigned int frames, double, unsigned int,
                            void* user) {
    auto* self = static_cast<RtAudioOutput*>(user);
    rtAudioWatchThisThread(&self->lostFlag);
    const size_t total = static_cast<size_t>(frames) * self->channels;
    if (self->float32) {
        auto* samples = static_cast<float*>(out);
        int32_t n = 0;
        // A dead server calls this in a tight loop until the owner closes the stream.
        if (self->playing.load() && self->fill && !self->lostFlag.load(std::memory_order_relaxed)) {
            n = self->fill(samples, static_cast<int32_t>(frames));
            // Clamped before it serves as an offset, so that a negative or too large count cannot
            // send the padding outside the device's buffer.
            n = std::clamp<int32_t>(n, 0, static_cast<int32_t>(frames));
        }
        // While paused or lost n stays 0, and this silences the whole buffer.
        std::fill(samples + static_cast<size_t>(n) * self->channels, samples + total, 0.0f);
        return 0;
    }
    auto* pcm = static_cast<int16_t*>(out);
    int32_t n = 0;
    if (self->playing.load() && self->fill && !self->lostFlag.load(std::memory_order_relaxed)) {
        // open sizes the block for kBlockFrames, so it grows only when the back end asks for more
        // frames at once.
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
    return open(rate, ch, std::move(f), Stream{});
}

// Two signs of a loss: the flag set by the error callback, and a stream that is no longer open
// although this object still holds it.
bool RtAudioOutput::lost() const {
    return lostFlag.load() || (audio && !audio->isStreamOpen());
}

bool RtAudioOutput::open(int32_t rate, int32_t ch, FillFunction f, const Stream& stream) {
    close();
    // Starts as the broader reason, is narrowed once a back end lists a device, and is cleared on
    // success.
    failure = "audio device list unavailable";
    if (rate <= 0 || ch <= 0 || !f)
        return false;
    sampleRate = rate;
    channels = ch;
    fill = std::move(f);
    float32 = stream.float32;
    lostFlag = false;
    block.assign(static_cast<size_t>(ch) * kBlockFrames, 0.0f);

    silenceAlsaErrors();
    std::vector<std::string> names;
    if (apiName.empty())
        names = {"pulse", "alsa", "jack"};
    else
        names = {apiName};
    for (const std::string& name : names) {
        const RtAudio::Api api = RtAudio::getCompiledApiByName(name);
        // A back end that is not compiled into RtAudio is skipped without a log line.
        if (api == RtAudio::UNSPECIFIED)
            continue;
        try {
            // Declared before the candidate, so a rejected candidate is destroyed while the lock
            // is still held.
            std::lock_guard probe(rtAudioProbeLock());
            auto candidate = std::make_unique<RtAudio>(api);
            candidate->showWarnings(false);
            if (candidate->getDeviceCount() == 0)
                continue;
            failure = "no speaker or headphone found";
            RtAudio::StreamParameters params;
            params.deviceId = candidate->getDefaultOutputDevice();
            params.nChannels = static_cast<unsigned>(ch);
            params.firstChannel = 0;
            RtAudio::StreamOptions options;
            options.numberOfBuffers = stream.minimizeLatency ? 0 : 3;
            options.streamName = stream.name;
            if (stream.minimizeLatency)
                options.flags |= RTAUDIO_MINIMIZE_LATENCY;
            // Goes in as the wish and comes back as the size RtAudio settled on, which the log
            // line reports.
            unsigned int bufferFrames = stream.bufferFrames;
            candidate->openStream(&params, nullptr, stream.float32 ? RTAUDIO_FLOAT32 : RTAUDIO_SINT16,
                                  static_cast<unsigned>(rate), &bufferFrames, &RtAudioOutput::callback, this,
                                  &options, &rtAudioStreamError);
            const RtAudio::DeviceInfo info = candidate->getDeviceInfo(params.deviceId);
            openedDevice = info.name;
            openedDeviceRate = info.preferredSampleRate != 0 ? info.preferredSampleRate : unsigned(rate);
            openedDeviceChannels = info.outputChannels;
            openedApiDisplay = rtAudioApiDisplayName(candidate->getCurrentApi());
            // Moved into the member only after the calls that can throw, so a failed attempt
            // leaves no stream behind in audio.
            audio = std::move(candidate);
            openedApi = name;
            failure.clear();
            std::fprintf(stderr, "[AudioOutputRt] Opened: %dHz, %dch, %u samples/buffer (%s)\n",
                         rate, ch, bufferFrames, name.c_str());
            return true;
        } catch (const RtAudioError& e) {
            logFailure("[AudioOutputRt] " + name + ": " + e.getMessage());
        } catch (const std::exception& e) {
            logFailure("[AudioOutputRt] " + name + ": " + e.what());
        }
    }
    logFailure("[AudioOutputRt] No sound device could be opened");
    fill = nullptr;
    return false;
}

void RtAudioOutput::logFailure(const std::string& line) const {
    if (failureLog)
        failureLog->failed(line);
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}

void RtAudioOutput::start() {
    if (!audio)
        return;
    // Set before the stream runs, so that the first callback already asks fill; taken back when
    // the start fails.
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
    // Cleared first, so that callbacks which come while the stream drains play silence instead of
    // asking fill.
    playing = false;
    if (!audio)
        return;
    try {
        // A lost stream never drains: abort it.
        if (audio->isStreamRunning())
            lost() ? audio->abortStream() : audio->stopStream();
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
    openedApiDisplay.clear();
    openedDevice.clear();
    // Dropped only once the stream is gone, because the callback reads it.
    fill = nullptr;
    lostFlag = false;
}

} // namespace tarnwick
