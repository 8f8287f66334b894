#pragma once

#include <cstdint>
#include <string>

#include "core/encode/frame_encoder.h"

struct AVFormatContext;
struct AVCodecContext;
struct AVStream;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace tarnwick {

// Encodes pictures of one fixed size into an H.264 stream in an MP4 file. Prefers
// the hardware encoders and falls back to libx264. Every write to the file is checked: a
// failed write fails encodeFrame and finish, so a cut-short file is never reported as
// done. Not thread-safe; one thread at a time.
class HwEncoder : public IFrameEncoder {
public:
    HwEncoder() = default;
    ~HwEncoder() override;
    HwEncoder(const HwEncoder&) = delete;
    HwEncoder& operator=(const HwEncoder&) = delete;

    // What encodeFrame is given: RGBA with rows top first (converted by swscale), RGBA
    // with rows bottom first as OpenGL reads it back (converted by rgbaToYuv420, chroma
    // the mean of each 2x2 block), or 4:2:0 planes packed as CanvasYuvReader reads them
    // (width-byte rows: height rows of Y, then height/2 rows of U half | V half), or such
    // planes with drawn patches to lay over them (PatchedYuvFrame). All end up BT.601,
    // limited range.
    enum class Input { Rgba, RgbaBottomFirst, PackedYuv420, PatchedYuv420 };
    // Set before open.
    void setInput(Input kind) { input = kind; }
    // Bytes of one picture given to encodeFrame (the least for PatchedYuv420).
    static int64_t pictureBytes(Input kind, int32_t width, int32_t height);

    // encoderName: "auto" or "" (hardware first), "software"/"libx264", or an FFmpeg name.
    bool open(const std::string& outputPath, int32_t width, int32_t height, int32_t fps,
              int32_t bitrate, bool forceSoftware, const std::string& encoderName);
    bool encodeFrame(const uint8_t* rgba, int32_t frameIndex) override;
    // A PatchedYuv420 picture for libx264 is composed where it lies and handed over as
    // the frame itself (x264 copies what it is given before the call returns): no copy
    // of the planes into a frame of the encoder's own.
    bool encodeOwnedFrame(uint8_t* picture, int32_t frameIndex) override;
    // Drains the encoder and writes the trailer. False when never opened, or when any
    // encode or write of this file failed.
    bool finish();
    void close();

    // Whether an encoder of that name exists and opens with a small test set-up.
    static bool isEncoderUsable(const std::string& name);

    std::string encoderName;
    int32_t pixelFormat = 0;

    bool isInitialized() const { return initialized; }
    // The last failure of a write or encode ("" when none), for the job's error reply.
    const std::string& lastError() const { return lastErrorText; }

private:
    bool openCodec(const std::string& name, int32_t width, int32_t height, int32_t fps,
                   int32_t bitrate);
    bool writePackets(bool draining, int32_t frameIndex);
    bool sendFrame(AVFrame* picture, int32_t frameIndex);
    void fail(const std::string& text);
    void copyPackedYuv(const uint8_t* packed);

    std::string outputPath;
    Input input = Input::Rgba;
    int32_t width = 0;
    int32_t height = 0;
    bool initialized = false;
    bool failed = false;
    bool finished = false;
    bool finishResult = false;
    std::string lastErrorText;
    AVFormatContext* muxer = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVFrame* lent = nullptr; // points into a picture given to encodeOwnedFrame
    bool lendPictures = false;
    bool lentBack = true; // set when the codec let go of the lent picture
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
};

} // namespace tarnwick
