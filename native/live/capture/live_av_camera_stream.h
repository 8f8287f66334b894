#pragma once

#include <memory>
#include <string>

#include "live/capture/live_camera_backend.h"

struct AVFormatContext;
struct AVDictionary;

namespace tarnwicklive {

// A camera stream read through an FFmpeg input device ("v4l2" for cameras, "lavfi" for the
// stand-ins of tests), opened non-blocking: the v4l2 input waits inside its dequeue call
// and ignores FFmpeg's interrupt callback, so a blocking read of a silent camera could
// never be stopped.
class LiveAvCameraStream : public LiveCameraStream {
public:
    // Null on failure, with the errno-style code in errorCode. options is consumed.
    static std::unique_ptr<LiveAvCameraStream> open(const std::string& url, const char* formatName,
                                                    AVDictionary** options, bool monotonicStamps, int& errorCode);
    ~LiveAvCameraStream() override;

    const AVCodecParameters* parameters() const override;
    int read(AVPacket* packet) override;
    int64_t packetMonotonicUs(const AVPacket* packet) const override;

private:
    LiveAvCameraStream() = default;
    AVFormatContext* context_ = nullptr;
    int streamIndex_ = 0;
    bool monotonicStamps_ = false;
};

} // namespace tarnwicklive
