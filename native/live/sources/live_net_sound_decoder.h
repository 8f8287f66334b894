#pragma once

#include <cstddef>
#include <functional>
#include <vector>

struct AVCodecContext;
struct AVCodecParameters;
struct AVFrame;
struct AVPacket;
struct SwrContext;

namespace tarnwicklive {

// Decodes the packets of one sound stream into the desk's 48 kHz interleaved stereo float.
// The network source's own sound input feeds it, and so does its picture input where the
// sender serves a single connection. Used by one thread at a time.
class LiveNetSoundDecoder {
public:
    using Deliver = std::function<void(const float* samples, size_t floats)>;

    LiveNetSoundDecoder() = default;
    ~LiveNetSoundDecoder();
    LiveNetSoundDecoder(const LiveNetSoundDecoder&) = delete;
    LiveNetSoundDecoder& operator=(const LiveNetSoundDecoder&) = delete;

    bool open(const AVCodecParameters* parameters);
    bool isOpen() const { return resampler_ != nullptr; }
    void close();
    // Every converted block that comes out of the packet goes to deliver; a damaged
    // packet is skipped.
    void decode(const AVPacket* packet, const Deliver& deliver);

private:
    AVCodecContext* codec_ = nullptr;
    SwrContext* resampler_ = nullptr;
    AVFrame* frame_ = nullptr;
    std::vector<float> converted_;
};

} // namespace tarnwicklive
