#include "core/audio/rt_audio_loss.h"

#include <dlfcn.h>

#include <mutex>

namespace tarnwick {
namespace {

thread_local std::atomic<bool>* rtAudioLossFlag = nullptr;

extern "C" void quietAlsaError(const char*, int, const char*, int, const char*, ...) {}

} // namespace

void rtAudioWatchThisThread(std::atomic<bool>* lost) { rtAudioLossFlag = lost; }

void rtAudioStreamError(RtAudioError::Type type, const std::string& text) {
    // PulseAudio reports a dead server as a mere warning ("audio write error, Connection
    // terminated"); an ALSA under- or overrun is a dropout, not a loss.
    if (type == RtAudioError::DEBUG_WARNING || text.find("underrun") != std::string::npos ||
        text.find("overrun") != std::string::npos)
        return;
    if (std::atomic<bool>* flag = rtAudioLossFlag)
        flag->store(true);
}

void silenceAlsaErrors() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Set through the library RtAudio already loaded, when it is there.
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        using SetHandler = int (*)(Handler);
        if (void* sym = dlsym(RTLD_DEFAULT, "snd_lib_error_set_handler"))
            reinterpret_cast<SetHandler>(sym)(&quietAlsaError);
    });
}

std::mutex& rtAudioProbeLock() {
    static std::mutex lock;
    return lock;
}

std::string rtAudioApiDisplayName(RtAudio::Api api) {
    switch (api) {
    case RtAudio::LINUX_PULSE: return "PulseAudio";
    case RtAudio::LINUX_ALSA: return "ALSA";
    case RtAudio::UNIX_JACK: return "JACK";
    default: return "unknown";
    }
}

} // namespace tarnwick
