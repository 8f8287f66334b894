#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

namespace tarnwick {

// Reads the sound of one audio or video file and delivers interleaved 32-bit float stereo
// at the chosen output rate, with sample-accurate seeking. One thread at a time.
class AudioDecoder {
public:
    AudioDecoder() = default;
    ~AudioDecoder();
    AudioDecoder(const AudioDecoder&) = delete;
    AudioDecoder& operator=(const AudioDecoder&) = delete;

    // audioOnly: a quick probe (1 MiB, 1 s) that ignores every other stream.
    bool open(const std::string& path, int32_t outSampleRate, bool audioOnly);
    bool openWithRetry(const std::string& path, int32_t outSampleRate, bool audioOnly);
    // Stereo frames written to dst (2 floats each), 0 at the end or when not open.
    int32_t read(float* dst, int32_t maxFrames);
    bool seek(double seconds);
    void close();

    bool isOpen = false;
    bool atEnd = false;
    double durationSec = 0.0;
    int32_t outSampleRate = 44100;
    int32_t streamIndex = -1;

private:
    bool nextFrame(double* startTime);
    bool initResampler();

    AVFormatContext* demuxer = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* picture = nullptr;
    AVPacket* packet = nullptr;
    SwrContext* resampler = nullptr;
    std::vector<float> buffer;
    int32_t bufferedFrames = 0;
    int32_t readPos = 0;
    bool inputDone = false;
};

} // namespace tarnwick
