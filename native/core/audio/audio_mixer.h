#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/audio/audio_decoder.h"
#include "core/job/export_step_params.h"

namespace tarnwick {

// Mixes the sound tracks of a step into stereo float: all at once into an AAC file
// (mixAndEncode) or block by block for the preview (fill, on the audio output's thread).
class AudioMixer {
public:
    AudioMixer() = default;
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    struct TrackState {
        std::unique_ptr<AudioDecoder> decoder;
        int32_t index = 0;
        bool finished = false;
        std::vector<float> buffer;
        int32_t bufferedFrames = 0;
        int32_t readPos = 0;
        int64_t spanFrames = 0; // frames read since playback (re)started at trimStartSec
    };

    // True when at least one track is ready (or, when opening on cue, will be opened).
    bool prepare(double durationSec, int32_t sampleRate);
    // Adds all due tracks into a zeroed interleaved stereo block and clips it to [-1, 1].
    void mix(float* block, int32_t frames);
    // The preview's pull function: zeroes the block, mixes while inside the duration.
    int32_t fill(float* block, int32_t frames);
    double positionSec() const;
    // Mixes the whole duration into an AAC file whose container the path's name selects.
    // False (and no file left) when nothing could be opened or anything fails to write.
    bool mixAndEncode(const std::string& outputPath, double durationSec, int32_t sampleRate);
    void close();

    // Stereo frames fed to the encoder by the last mixAndEncode.
    int64_t lastSamplesWritten() const { return samplesWritten; }

    std::vector<AudioSourceSpec> tracks;
    std::vector<std::unique_ptr<TrackState>> trackStates;
    int32_t sampleRate = 44100;
    double durationSec = 0.0;
    std::atomic<int64_t> positionFrames{0};
    std::atomic<bool> active{false};

private:
    bool openTrack(size_t i);
    bool refill(TrackState& state, const AudioSourceSpec& track);
    bool encodeAll(const std::string& outputPath, double duration, int32_t rate);

    std::mutex prepareLock;
    bool openOnCue = false;
    int32_t openAttempts = 0;
    int32_t openSuccesses = 0;
    int64_t samplesWritten = 0;
};

} // namespace tarnwick
