#pragma once

#include "core/video/yuv_color.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct AVCodecParameters;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwsContext;

namespace tarnwick {

// The FFmpeg decoder under every CPU path: demuxing, decoding (software, or VAAPI when
// the machine has it and hardware decoding is not turned off), and conversion of any
// pixel format to RGBA or to 8-bit 4:2:0 planes. Used by one thread at a time.
//
// Pictures come in presentation order; at the end of the file the pictures still held
// inside the codec are drained, then every decode answers false until a seek.
class VideoDecoder {
public:
    VideoDecoder();
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    bool open(const std::string& path);
    void close();
    // Destination of at least width() * height() * 4 bytes.
    bool decodeFrameRgba(uint8_t* destination);
    // Planes are 8-bit 4:2:0 of width() x height(): the decoder's own when they already
    // are (YUV420P, YUVJ420P, NV12), converted otherwise (10-bit, 4:2:2, 4:4:4, RGB,
    // NV21, hardware surfaces, a picture of another size). Valid until the next call.
    bool decodeFrameYuv(const uint8_t** y, const uint8_t** u, const uint8_t** v, int32_t* yStride,
                        int32_t* uvStride, bool* nv12);
    // The planes the last decodeFrameYuv handed out, kept unchanged while the handle lives
    // (a reference to the decoded picture: the decoder writes its next pictures elsewhere),
    // so a caller that keeps pictures needs no copy. Null when there is none.
    std::shared_ptr<const void> holdPlanes() const;
    // To the key frame at or before the time, then decoded forward (at most 300 packets)
    // so that the next picture is the first at or after it.
    bool seek(double timeSec);
    // To the first key frame at or after the time, with nothing decoded on the way: the
    // next picture is that key frame's. False, the decoder untouched, when the file's index
    // knows no key frame from the time to `withinSec` after it.
    bool seekToKeyFrom(double timeSec, double withinSec);

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    double fps() const { return fps_; }
    double durationSec() const { return durationSec_; }
    int32_t rotationDeg() const { return rotationDeg_; }
    // The width of one stored pixel over its height as the picture is meant to be seen
    // (16:15 for 4:3 PAL SD stored at 720x576); 1 when the file says nothing.
    double sampleAspect() const { return sampleAspect_; }
    int64_t lastFramePtsUs() const { return lastFramePtsUs_; }
    bool isOpen() const { return isOpen_; }
    // Matrix and range of the planes handed out by the last decodeFrameYuv.
    YuvColor yuvColor() const { return yuvColor_; }

    // Set before open(); kept across close().
    void setHwAccelOff(bool off) { hwAccelOff_ = off; }
    bool hwAccelOff() const { return hwAccelOff_; }
    // Set before open(); kept across close(). The decoder's threads (0: one per CPU this
    // process may use, at most 8), for callers that share the CPUs among many decoders.
    void setThreadCount(int32_t threads) { threadCount_ = threads; }
    // Any time; kept across close(). Pictures decoded without the deblocking filter (a fifth
    // less decode work for H.264): blocks' edges stay as coded, and the pictures after a
    // key picture drift slightly from what the encoder saw, which a picture shown at half
    // its size or less hides.
    void setSkipLoopFilter(bool skip);
    bool skipLoopFilter() const { return skipLoopFilter_; }
    // Set before open(); kept across close(). Demuxer options of the open, such as
    // "protocol_whitelist" (what a path may make FFmpeg read) or "rw_timeout".
    void setOpenOptions(std::map<std::string, std::string> options) { openOptions_ = std::move(options); }
    // Set before open(); kept across close(). Asked by FFmpeg's blocking reads; true breaks
    // an open or a read off (a stop, a reconnect), which then fails.
    void setInterrupt(std::function<bool()> interrupt) { interrupt_ = std::move(interrupt); }
    // Set before open(); kept across close(). The packets of the picture's sound stream, as
    // the picture reads pass them, with that stream's parameters; on the decoding thread.
    // One input then carries both, where a sender serves a single connection.
    void setSoundPacketSink(std::function<void(const AVCodecParameters*, const AVPacket*)> sink)
    {
        soundSink_ = std::move(sink);
    }
    // The open input has a sound stream for the sink.
    bool hasSound() const { return soundIndex_ >= 0; }
    // True while the codec decodes on the GPU.
    bool usingHardware() const { return usingHardware_; }

private:
    void restartAfterSeek();
    // Next decoded picture into `frame_` (drains the codec at the end of the file).
    bool nextPicture();
    // One step of decoding: 1 a picture is in `frame_`, 0 go on, -1 no more pictures.
    int step();
    // Feeds the codec one video packet; false at the end of the file (codec then drained).
    bool feedPacket();
    void notePts(const AVFrame* picture);
    // `frame_`, or its copy in system memory for a hardware surface; null on failure.
    AVFrame* softwarePicture(AVFrame* reuse);
    // Next picture in system memory, its time noted; null at the end or on failure.
    AVFrame* nextSoftwarePicture();
    void computeDuration(AVStream* stream);
    void readRotation(AVStream* stream);
    void readSampleAspect(AVStream* stream);
    YuvColor colorOf(const AVFrame* picture) const;

    bool isOpen_ = false;
    bool hwAccelOff_ = false;
    int32_t threadCount_ = 0;
    bool skipLoopFilter_ = false;
    std::map<std::string, std::string> openOptions_;
    std::function<bool()> interrupt_;
    std::function<void(const AVCodecParameters*, const AVPacket*)> soundSink_;
    int32_t soundIndex_ = -1;
    bool usingHardware_ = false;
    int32_t width_ = 0;
    int32_t height_ = 0;
    double durationSec_ = 0.0;
    double fps_ = 30.0;
    int32_t rotationDeg_ = 0;
    double sampleAspect_ = 1.0;
    int32_t streamIndex_ = -1;
    double timeBase_ = 0.0;
    int64_t lastFramePtsUs_ = -1;
    YuvColor yuvColor_{};

    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVFrame* frame_ = nullptr;     // decoded picture, reused
    AVFrame* transfer_ = nullptr;  // hardware picture copied to memory
    AVFrame* converted_ = nullptr; // planes converted to 8-bit 4:2:0
    const AVFrame* handedOut_ = nullptr; // the picture whose planes decodeFrameYuv gave last
    AVPacket* packet_ = nullptr;
    SwsContext* rgbaScaler_ = nullptr;
    SwsContext* yuvScaler_ = nullptr;
    int32_t scalerSourceFormat_ = -1;
    std::vector<uint8_t> rgbaBuffer_;

    bool eofSent_ = false;     // the codec was told the file ended
    bool drained_ = false;     // every picture has been handed out
    bool havePending_ = false; // `frame_` holds the picture a seek stopped on
    int drainErrors_ = 0;
    int packetsFed_ = 0;
};

} // namespace tarnwick
