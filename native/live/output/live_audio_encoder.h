#pragma once

#include "live/output/live_packet_sink.h"

#include <atomic>
#include <cstdint>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

namespace tarnwicklive {

// The AAC encoder of the live output: interleaved float blocks in, resampled to 44.1 kHz
// stereo, cut into AAC frames. Time stamps count samples at 44.1 kHz from 0 every run.
// One thread at a time.
class LiveAudioEncoder {
public:
    LiveAudioEncoder() = default;
    ~LiveAudioEncoder();
    LiveAudioEncoder(const LiveAudioEncoder&) = delete;
    LiveAudioEncoder& operator=(const LiveAudioEncoder&) = delete;

    bool open(int inRate, int inChannels, int kbps);
    // samples: count frames of interleaved float at inRate with inChannels channels.
    bool encode(const float* samples, int count, const LivePacketSink& sink);
    void flush(const LivePacketSink& sink);
    void close();

    AVCodecContext* codecContext() const { return codec_; }
    int frameSize() const { return frameSize_; }
    // Samples at kOutRate handed to the codec since it opened; any thread.
    int64_t encodedSamples() const { return encodedSamples_.load(); }

    static constexpr int kOutRate = 44100;

private:
    int inRate_ = 48000;
    int inChannels_ = 2;
    int frameSize_ = 1024;
    int64_t nextPts_ = 0;
    std::atomic<int64_t> encodedSamples_{0};
    AVCodecContext* codec_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    SwrContext* resampler_ = nullptr;
    std::vector<float> pending_; // stereo pairs, interleaved
    std::vector<float> converted_;
};

} // namespace tarnwicklive
