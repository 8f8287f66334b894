#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

namespace tarnwicklive {

// The sound half of a clip source's decoders, on a demuxer of its own, plus the per-clip
// choice of colour path. Used by the decode thread only.
class LiveClipDecoder {
public:
    struct ColourPath {
        bool gpu = false; // planes go on as they are; false: RGBA converted on the CPU
        int32_t matrix = 709;
        bool fullRange = false;
    };
    // One decoded sound frame converted to 48 kHz stereo float.
    struct Converted {
        int32_t frames = 0;
        bool hasStamp = false;
        double stampSeconds = 0.0;
    };
    enum class Read { Sound, Other, End };

    LiveClipDecoder() = default;
    ~LiveClipDecoder();
    LiveClipDecoder(const LiveClipDecoder&) = delete;
    LiveClipDecoder& operator=(const LiveClipDecoder&) = delete;

    // Opens the clip's sound side and decides its colour path (logged). A clip without
    // usable sound leaves soundOk false.
    ColourPath open(const std::string& path);
    // To the seek point at or before the time; flushes the decoder and rebuilds the resampler.
    void seek(double seconds);
    bool resetAudio();
    void close();
    bool soundOk() const { return soundOk_; }
    // Where the container says the sound track ends (0: it does not say). An AAC track
    // decodes up to a frame of the encoder's padding past it.
    double soundEndSeconds() const { return soundEndSeconds_; }

    // Reads one packet: a sound packet goes to the decoder; at the end of the file (or on
    // a read error) the decoder gets the end-of-stream flush.
    Read readPacket();
    // Next decoded frame converted into out (replaced); false when the decoder has none.
    bool receive(std::vector<float>& out, Converted& info);

private:
    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    SwrContext* resampler_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    int32_t streamIndex_ = -1;
    double soundEndSeconds_ = 0.0;
    bool soundOk_ = false;
};

} // namespace tarnwicklive
