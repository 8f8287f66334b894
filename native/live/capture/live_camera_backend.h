#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "live/capture/camera_frame_kind.h"

struct AVPacket;
struct AVCodecParameters;

namespace tarnwicklive {

// What VIDIOC_QUERYCAP says about one /dev/video<number> node.
struct CameraNodeInfo {
    int number = 0;
    std::string path;
    std::string card;
    uint32_t capabilities = 0;
    uint32_t deviceCaps = 0;
};

// One size of one format a node lists, with the highest rate listed for it.
struct CameraFormatOffer {
    CameraFrameKind kind = CameraFrameKind::Any;
    int width = 0;
    int height = 0;
    double maxFps = 0.0;
};

// An open picture stream of a camera (or of a stand-in in tests).
class LiveCameraStream {
public:
    virtual ~LiveCameraStream() = default;
    // What the packets hold: a raw picture format or a codec.
    virtual const AVCodecParameters* parameters() const = 0;
    // 0 with a packet, AVERROR(EAGAIN) when none is ready yet, another negative AVERROR
    // when the stream ended or broke.
    virtual int read(AVPacket* packet) = 0;
    // The packet's time as microseconds of the monotonic clock, or -1 when the stream does
    // not stamp that way.
    virtual int64_t packetMonotonicUs(const AVPacket* packet) const = 0;
};

// The node scan and the device open of the camera layer, kept apart so tests can answer them.
class LiveCameraBackend {
public:
    virtual ~LiveCameraBackend() = default;
    virtual std::vector<CameraNodeInfo> scanNodes() = 0;
    virtual std::vector<CameraFormatOffer> listFormats(const std::string& path) = 0;
    // Opens the node with the given format (kind Any and size 0 leave the choice to the
    // driver). Null on failure with the errno-style code in errorCode (EBUSY when another
    // program streams from the camera).
    virtual std::unique_ptr<LiveCameraStream> open(const std::string& path, CameraFrameKind kind, int width,
                                                   int height, int fps, int& errorCode) = 0;
};

// The V4L2 layer of this machine (one shared object).
std::shared_ptr<LiveCameraBackend> systemCameraBackend();

} // namespace tarnwicklive
