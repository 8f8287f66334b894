#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/job/export_step_params.h"
#include "core/video/yuv_color.h"

namespace tarnwick {

// One decoded picture handed from the decode worker to the drawing thread: 8-bit 4:2:0
// planes of the stored (unturned) size. The entry owns its bytes; they are moved along,
// never shared.
struct DecodedPicture {
    std::vector<uint8_t> y;
    std::vector<uint8_t> u; // interleaved UV when nv12
    std::vector<uint8_t> v; // empty when nv12
    int32_t yStride = 0;
    int32_t uvStride = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool nv12 = false;
    int32_t rotation = 0;  // degrees
    int64_t ptsUs = -1;    // negative when unknown
    bool endOfStream = false;
    YuvColor color;
};

// Re-encodes one clip into an H.264 MP4 of a chosen canvas size, frame rate and
// duration: the clip is decoded, drawn turned, cropped and fitted (or stretched) into the
// first video input's rectangle on an off-screen GL canvas, read back and encoded.
//
// Output frame i shows the clip at splitStartSec + i / fps: a faster clip loses
// pictures, a slower one repeats them, and the last picture is held to the end.
// PARALLEL decodes on a worker thread into a queue of six pictures while the calling
// thread draws and encodes; SEQUENTIAL does everything on the calling thread.
//
// A run that fails or is cancelled answers the empty result and leaves no output file.
class ConvertEngine {
public:
    using Result = std::map<std::string, double>;
    using Progress = std::function<void(double fraction)>;

    struct Rect {
        int32_t x = 0, y = 0, w = 0, h = 0;
        bool operator==(const Rect&) const = default;
    };

    static constexpr size_t kQueueCapacity = 6;

    // Success: "totalFrames", "width" and "height" (the even output size).
    static Result convert(const ExportStepParams& job, bool parallel, const Progress& progress,
                          std::atomic<bool>& cancel);
    static Result convertParallel(const ExportStepParams& job, const Progress& progress,
                                  std::atomic<bool>& cancel);
    static Result convertSequential(const ExportStepParams& job, const Progress& progress,
                                    std::atomic<bool>& cancel);

    // The rectangle itself, or with `fit` the source's aspect centred inside it.
    static Rect fitRect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t sourceWidth,
                        int32_t sourceHeight, bool fit);
    // Reverses the row order of an RGBA picture in place.
    static void flipRows(uint8_t* rgba, int32_t width, int32_t height);

    // The parallel mode's picture queue and the worker that fills it. The worker stops
    // when `stop` is raised; the drawing thread raises it itself to end the worker.
    struct PictureQueue {
        std::mutex mutex;
        std::deque<DecodedPicture> pictures;
        std::condition_variable notEmpty; // the drawing thread waits on it
        std::condition_variable notFull;  // the worker waits on it
        size_t capacity = kQueueCapacity;
        // Set by the worker before its first entry.
        bool openFailed = false;
        double decoderFps = 0.0;
    };
    struct WorkerArgs {
        const ExportStepParams& job;
        const VideoFileSpec& file;
        PictureQueue& queue;
        std::atomic<bool>& stop;
    };
    // Body of the decode thread: decodes the file into the queue until the clip ends or
    // `stop` is raised, then appends an end-of-stream entry.
    static void decodeWorker(const WorkerArgs& args);
    // Raises `stop`, wakes both sides and joins the worker (never from the worker itself).
    static void stopDecodeWorker(PictureQueue& queue, std::atomic<bool>& stop, std::thread& worker);
};

} // namespace tarnwick
