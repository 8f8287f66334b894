#pragma once
// Device loss under RtAudio 5. When a PulseAudio server dies under an open stream, RtAudio
// calls the stream's error callback and then the data callback again in a tight loop (over
// a million times a second) while isStreamRunning() stays true; under JACK the stream
// closes itself. The error callback carries no user pointer, but RtAudio calls it on the
// stream's own thread right after a data callback, so each data callback names the flag the
// next error on its thread sets.

#include <RtAudio.h>

#include <atomic>
#include <mutex>
#include <string>

namespace tarnwick {

// Called first in every data callback of a stream whose loss `lost` records.
void rtAudioWatchThisThread(std::atomic<bool>* lost);
// The error callback to pass to openStream: sets the flag of the stream of this thread
// (once) and does nothing else, not even a log line: it may come a million times.
void rtAudioStreamError(RtAudioError::Type type, const std::string& text);

// alsa-lib prints several lines for every probe on a machine without a sound card.
void silenceAlsaErrors();

// RtAudio's PulseAudio device probe (device counts and infos, and every openStream) keeps
// its main loop in one process-wide variable: two probes at once (two microphones reopening
// together) made one of them wait for good, and with it whoever stopped that microphone.
// Every RtAudio probe and open holds this lock; no data callback takes it.
std::mutex& rtAudioProbeLock();

// "PulseAudio", "ALSA", "JACK" (RtAudio's own words), "unknown" for anything else.
std::string rtAudioApiDisplayName(RtAudio::Api api);

} // namespace tarnwick
