#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "core/encode/frame_source.h"

struct AVFormatContext;
struct AVCodecContext;
struct SwsContext;
struct AVFrame;
struct AVPacket;

namespace tarnwick {

// Decodes a short overlay clip (template graphics, animated logos, often with alpha) in
// software into RGBA pictures at a target rate, keeps decoded pictures QOI-compressed in
// memory and serves any output frame index, decoding forward or rewinding as needed.
// One thread at a time.
class OverlayDecoder : public IFrameSource {
public:
    OverlayDecoder() = default;
    ~OverlayDecoder() override;
    OverlayDecoder(const OverlayDecoder&) = delete;
    OverlayDecoder& operator=(const OverlayDecoder&) = delete;

    bool open(const std::string& path, int32_t targetFps);
    // RGBA picture of an output frame, valid until the next getFrame, close or destructor.
    const uint8_t* getFrame(int32_t index) override;
    void close();

    static constexpr uint64_t kCacheBudgetBytes = 1610612736ull; // 1.5 GiB uncompressed

    // Source pictures per output frame: source rate / target rate rounded, at least 1.
    static int32_t skipFor(double sourceFps, int32_t targetFps);
    // Cache mode for a clip: keep every frame while the clip fits the budget, else a
    // sliding window of budget / frameBytes frames (at least 16).
    static void planCache(int32_t frameBytes, int32_t outputFrameCount, bool* keepAll,
                          int32_t* cacheCap);

    bool isOpen = false;
    int32_t width = 0;
    int32_t height = 0;
    int32_t outputFrameCount = 0;
    double durationSec = 0.0;
    int32_t targetFps = 0;
    int32_t skip = 1;
    int32_t frameBytes = 0;
    int32_t cacheCap = 0;
    bool keepAll = true;
    // Name of the decoder in use ("libvpx-vp9" for VP9 with alpha, ...).
    std::string decoderName;
    bool hasAlpha = false;
    // How often the clip was decoded from its first picture since it was opened.
    int32_t passes = 0;

private:
    bool decodeNext();
    bool handlePicture(bool logScaler, bool returnOnStore);
    void storeFrame(int32_t index);
    const uint8_t* decodeCached(int32_t index);
    bool rewind();
    void clearCache();

    AVFormatContext* demuxer = nullptr;
    AVCodecContext* codec = nullptr;
    SwsContext* scaler = nullptr;
    int32_t scalerFormat = -1;
    AVFrame* picture = nullptr;
    AVPacket* packet = nullptr;
    int32_t streamIndex = -1;
    int32_t decodedCount = 0;
    bool atEnd = false;
    // Output frames the clip yields, once a pass reached its end (0 until then): the
    // frame count from its duration can promise more than skipping pictures leaves.
    int32_t framesInClip = 0;
    std::map<int32_t, std::vector<uint8_t>> cache;
    std::deque<int32_t> cacheOrder;
    std::vector<uint8_t> output;
    std::vector<uint8_t> scratch;
};

} // namespace tarnwick
