#pragma once

#include "live/output/live_packet_sink.h"

#include <cstdint>
#include <string>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace tarnwicklive {

// The H.264 encoder of the live output: the first of the hardware encoders and libx264
// that opens is used for the whole run. Time stamps are microseconds. One thread at a time.
class LiveVideoEncoder {
public:
    LiveVideoEncoder() = default;
    ~LiveVideoEncoder();
    LiveVideoEncoder(const LiveVideoEncoder&) = delete;
    LiveVideoEncoder& operator=(const LiveVideoEncoder&) = delete;

    bool open(int width, int height, int fps, int kbps);
    // rgba: width x height pixels, rows top to bottom, width * 4 bytes a row.
    bool encode(const uint8_t* rgba, int64_t ptsUs, const LivePacketSink& sink);
    // Sends the last converted picture again with a new time stamp.
    bool encodeFrame(int64_t ptsUs, const LivePacketSink& sink);
    void flush(const LivePacketSink& sink);
    void close();

    const std::string& encoderName() const { return encoderName_; }
    // The open codec context (the writers copy their stream parameters from it); null closed.
    AVCodecContext* codecContext() const { return codec_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // The bit rate the last open asked for; kept after close.
    int kbps() const { return kbps_; }

private:
    // Hands the converted picture in frame_ to the encoder.
    bool sendPrepared(int64_t ptsUs, const LivePacketSink& sink);
    int drain(const LivePacketSink& sink);

    std::string encoderName_;
    int width_ = 0;
    int height_ = 0;
    int fps_ = 30;
    int kbps_ = 0;
    AVCodecContext* codec_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVFrame* source_ = nullptr; // wraps the caller's RGBA picture for the scaler
    AVPacket* packet_ = nullptr;
    SwsContext* scaler_ = nullptr;
    bool framePrepared_ = false;
};

} // namespace tarnwicklive
