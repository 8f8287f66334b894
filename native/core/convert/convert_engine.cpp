/*
 * Converts one clip to a constant frame rate: for each output frame it picks the decoded picture
 * that fits its time, draws it on a GL canvas, reads the pixels back and encodes them. ConvertRun
 * holds what both modes share. Sequentially, everything takes turns on the calling thread; in
 * parallel, one worker decodes into a bounded queue and another encodes. A run goes from set-up
 * through runFrames to finish, or to abandon when the set-up fails, and the decode worker is
 * joined before either.
 */
#include "core/convert/convert_engine.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "core/encode/encode_pipeline.h"
#include "core/encode/hw_encoder.h"
#include "core/gl/gl_context.h"
#include "core/gl/gl_renderer.h"
#include "core/image/row_flip.h"
#include "core/util/output_file.h"
#include "core/video/video_decoder.h"
#include "core/video/yuv_plane_copy.h"

namespace tarnwick {

namespace {

// Limits how many pictures one output frame may decode. At the limit the last one taken is drawn
// and the next output frame carries on from there, so a long stretch to skip does not hold up the
// cancel test, made once per output frame.
constexpr int kMaxTakesPerFrameSequential = 64;

int32_t roundDownEven(int32_t v)
{
    // 1081 gives 1080 and 1 gives 0, so the minimum of 2 in jobUsable keeps both sides above zero.
    return (v / 2) * 2;
}

double sourceRateOf(const VideoFileSpec& file, double decoderFps)
{
    // The job's rate wins over the decoder's. The fallback of 30 keeps the result positive, which
    // runFrames needs because it divides by it.
    if (file.sourceFps > 0.0)
        return file.sourceFps;
    return decoderFps > 0.0 ? decoderFps : 30.0;
}

int32_t rotationOf(const VideoDecoder& decoder, const VideoFileSpec& file)
{
    // The job's rotation counts only when the decoder reports none.
    return decoder.rotationDeg() != 0 ? decoder.rotationDeg() : file.rotation;
}

// Copies the planes the decoder handed out into the picture's own buffers (which keep
// their capacity from one picture to the next).
void copyPlanes(DecodedPicture& p, const VideoDecoder& decoder, const uint8_t* y, const uint8_t* u,
                const uint8_t* v, int32_t yStride, int32_t uvStride, bool nv12)
{
    copyYuvPlanes(y, u, v, yStride, uvStride, decoder.height(), nv12, p.y, p.u, p.v);
    p.yStride = yStride;
    p.uvStride = uvStride;
    p.width = decoder.width();
    p.height = decoder.height();
    p.nv12 = nv12;
    p.ptsUs = decoder.lastFramePtsUs();
    p.color = decoder.yuvColor();
    p.endOfStream = false;
}

// Decodes the next picture of the clip into `p`; `p` is untouched when none comes.
bool decodeInto(VideoDecoder& decoder, DecodedPicture& p)
{
    const uint8_t *y = nullptr, *u = nullptr, *v = nullptr;
    int32_t yStride = 0, uvStride = 0;
    bool nv12 = false;
    // v is not tested, because NV12 carries both chroma channels in the u plane.
    if (!decoder.decodeFrameYuv(&y, &u, &v, &yStride, &uvStride, &nv12) || !y || !u)
        return false;
    copyPlanes(p, decoder, y, u, v, yStride, uvStride, nv12);
    return true;
}

bool openClip(VideoDecoder& decoder, const ExportStepParams& job, const VideoFileSpec& file)
{
    decoder.setHwAccelOff(job.hwAccel == 2);
    if (!decoder.open(file.path))
        return false;
    if (file.splitStartSec > 0.0)
        decoder.seek(file.splitStartSec);
    return true;
}

// The even output size and the planned frame count of a job.
struct Geometry {
    int32_t width = 0, height = 0, frames = 0;
};

Geometry geometryOf(const ExportStepParams& job)
{
    Geometry g;
    g.width = roundDownEven(job.canvasWidth);
    g.height = roundDownEven(job.canvasHeight);
    // 30 fps over 2.51 s plans 75.3 frames, rounded to 75. Results below 1 or above 1e8, and NaN,
    // become 0, which jobUsable turns down; the upper bound also keeps the cast within int32_t.
    const double planned = std::round(static_cast<double>(job.fps) * job.durationSec);
    g.frames = planned >= 1.0 && planned <= 1e8 ? static_cast<int32_t>(planned) : 0;
    return g;
}

// What both modes share: the geometry, the GL canvas, the encoder, the read-back
// buffer, the choice of picture per output frame and the end of the run.
class ConvertRun {
public:
    // Takes the first file of the first input unchecked, so jobUsable must have passed before. The
    // job, the progress function and the cancel flag are held by reference and must outlive the
    // run.
    ConvertRun(const ExportStepParams& job, const ConvertEngine::Progress& progress,
               std::atomic<bool>& cancel)
        : job(job), file(job.videoInputs.front().files.front()), progress(progress), cancel(cancel)
    {
        const Geometry g = geometryOf(job);
        width = g.width;
        height = g.height;
        frames = g.frames;
    }

    // GL context, renderer and canvas; then the encoder. Logs only when `log`.
    bool setUpCanvas(bool log)
    {
        if (!context.init()) {
            if (log)
                std::fprintf(stderr, "[ConvertEngine] GL init failed\n");
            return false;
        }
        return renderer.init(width, height) && renderer.createFramebuffer(width, height);
    }

    bool openEncoder(bool log)
    {
        if (!encoder.open(job.outputPath, width, height, job.fps, job.videoBitrate, job.hwAccel == 2,
                          job.videoEncoder)) {
            if (log)
                std::fprintf(stderr, "[ConvertEngine] encoder init failed\n");
            return false;
        }
        encoderOpened = true;
        pixels.assign(static_cast<size_t>(width) * height * 4, 0);
        return true;
    }

    // Hands the encoding to a worker of its own, so that drawing the next frame overlaps
    // converting and encoding this one.
    void encodeOnWorker() { pipeline.start(&encoder, width * height * 4, 4); }

    // Takes pictures by `take` (false at the end of the clip; the held picture is then
    // left as it is) and draws and encodes every output frame. The source rate is asked
    // for after the first picture, when the decoder knows it.
    template <typename Take, typename Rate>
    void runFrames(Take&& take, Rate&& sourceRate, int maxTakesPerFrame)
    {
        DecodedPicture held;
        bool have = false, ended = false;
        // halfUs is half the duration of a source picture; the loop below passes over pictures
        // that lie more than that before the output time. At 25 fps it is 20000: for tUs = 100000
        // a picture at 40000 is passed over, as 60000 < 100000, and the one at 80000 is kept, as
        // 100000 is not less.
        int64_t heldUs = 0, halfUs = 0;
        for (int32_t i = 0; i < frames; ++i) {
            if (cancel.load()) {
                cancelled = true;
                return;
            }
            // The output frame's time on the clip's own time line, in microseconds: frame 15 at 30
            // fps with a split at 2 s gives 2500000.
            const int64_t tUs =
                static_cast<int64_t>((file.splitStartSec + static_cast<double>(i) / job.fps) * 1e6);
            for (int takes = 0; !ended && takes < maxTakesPerFrame && (!have || heldUs + halfUs < tUs);
                 ++takes) {
                // After the end of the clip the held picture is drawn again for the remaining
                // output frames.
                if (!take(held)) {
                    ended = true;
                    break;
                }
                if (!have)
                    halfUs = static_cast<int64_t>(1000000.0 / sourceRate()) / 2;
                have = true;
                // A picture without a time stamp counts as due now, which ends the loop for this
                // output frame.
                heldUs = held.ptsUs >= 0 ? held.ptsUs : tUs;
            }
            // The take function can set this through markFailed when the clip could not be opened;
            // without the test the run would go on encoding black frames.
            if (failed)
                return;
            // Until a first picture has come, the frame is just the cleared black canvas.
            if (!drawAndEncode(i, have ? &held : nullptr)) {
                failed = true;
                return;
            }
            // Reports come on frames 0, 3, 6 and so on, so the last may stay below 1: with 9
            // frames it is 7/9.
            if (progress && i % 3 == 0)
                progress(static_cast<double>(i + 1) / frames);
        }
    }

    // Ends the run: finishes the file when every frame went in, else removes it.
    ConvertEngine::Result finish(const char* modeWord)
    {
        bool written = false;
        if (encoderOpened) {
            // The encoding worker is ended before the encoder is finished or closed. A failed
            // drain makes the whole run fail, so the output is then removed.
            if (pipeline.isRunning()) {
                if (cancelled || failed)
                    pipeline.abort();
                else if (!pipeline.drain())
                    failed = true;
            }
            written = !cancelled && !failed && encoder.finish();
            if (!cancelled && !failed && !written)
                std::fprintf(stderr, "[ConvertEngine] finishing the output failed: %s\n",
                             encoder.lastError().c_str());
            encoder.close();
            if (!written)
                removeUnfinishedOutput(job.outputPath, "[ConvertEngine]");
        }
        releaseCanvas();
        // The caller gets the same empty result for a cancelled run and a failed one.
        if (cancelled) {
            std::fprintf(stderr, "[ConvertEngine] cancelled\n");
            return {};
        }
        if (!written)
            return {};
        std::fprintf(stderr, "[ConvertEngine] convert done (%s): %s (%dx%d, %d frames)\n", modeWord,
                     job.outputPath.c_str(), width, height, frames);
        return {{"totalFrames", frames}, {"width", width}, {"height", height}};
    }

    // A set-up failure: nothing was encoded, so nothing of the output stays.
    ConvertEngine::Result abandon()
    {
        // The clip may fail to open after the encoder has opened the output; with this flag set,
        // finish closes the encoder and removes the file.
        failed = true;
        return finish("");
    }

    void markFailed() { failed = true; }

    const ExportStepParams& job;
    const VideoFileSpec& file;

private:
    bool drawAndEncode(int32_t i, const DecodedPicture* p)
    {
        renderer.bindFramebuffer();
        renderer.clear(0xFF000000u);
        if (p)
            drawPicture(*p);
        // Read back before the default framebuffer is bound again, while the canvas is still the
        // one in use.
        renderer.readPixels(pixels.data(), width, height);
        renderer.bindDefaultFramebuffer();
        ConvertEngine::flipRows(pixels.data(), width, height);
        const bool taken = pipeline.isRunning() ? pipeline.submit(pixels.data(), i)
                                                : encoder.encodeFrame(pixels.data(), i);
        if (!taken) {
            std::fprintf(stderr, "[ConvertEngine] encode failed at frame %d\n", i);
            return false;
        }
        return true;
    }

    void drawPicture(const DecodedPicture& p)
    {
        const VideoInputSpec& input = job.videoInputs.front();
        // A quarter turn swaps the sides for the fit: a 1920x1080 picture turned by 90 degrees is
        // fitted as 1080x1920. drawYuv still gets the unturned size, with the rotation beside it.
        const bool turned = p.rotation == 90 || p.rotation == 270;
        const int32_t shownW = turned ? p.height : p.width;
        const int32_t shownH = turned ? p.width : p.height;
        const ConvertEngine::Rect r = ConvertEngine::fitRect(
            input.posX, input.posY, input.width, input.height, shownW, shownH, file.scaleMode == "fit");
        renderer.drawYuv(p.y.data(), p.u.data(), p.nv12 ? nullptr : p.v.data(), p.yStride,
                         p.uvStride, p.width, p.height, r.x, r.y, r.w, r.h, p.nv12, p.rotation,
                         file.cropX, file.cropY, file.cropW, file.cropH, file.cropIsRawSpace, p.color);
    }

    void releaseCanvas()
    {
        // Without a context there is nothing to release. The renderer goes first, since its GL
        // objects belong to the context.
        if (context.isInitialised()) {
            renderer.release();
            context.release();
        }
    }

    const ConvertEngine::Progress& progress;
    std::atomic<bool>& cancel;
    int32_t width = 0, height = 0, frames = 0;
    GlContext context;
    GlRenderer renderer;
    HwEncoder encoder;
    EncodePipeline pipeline; // declared after the encoder: stops before it goes
    bool encoderOpened = false;
    std::vector<uint8_t> pixels;
    bool cancelled = false;
    bool failed = false;
};

// Whether the job names a clip and a drawable geometry (logged when not).
bool jobUsable(const ExportStepParams& job)
{
    if (job.videoInputs.empty() || job.videoInputs.front().files.empty()) {
        std::fprintf(stderr, "[ConvertEngine] no video input \xE2\x80\x94 nothing to convert\n");
        return false;
    }
    const Geometry g = geometryOf(job);
    // The fps test is needed beside the frame count: -30 fps over -2 s would also plan 60 frames.
    if (g.frames >= 1 && job.canvasWidth >= 2 && job.canvasHeight >= 2 && job.fps > 0)
        return true;
    std::fprintf(stderr, "[ConvertEngine] bad geometry W=%d H=%d frames=%d\n", g.width, g.height, g.frames);
    return false;
}

} // namespace

ConvertEngine::Result ConvertEngine::convert(const ExportStepParams& job, bool parallel,
                                             const Progress& progress, std::atomic<bool>& cancel)
{
    if (parallel) {
        std::fprintf(stderr, "[ConvertEngine] mode: PARALLEL (decode worker + GL/encode main)\n");
        return convertParallel(job, progress, cancel);
    }
    std::fprintf(stderr, "[ConvertEngine] mode: SEQUENTIAL (one-by-one)\n");
    return convertSequential(job, progress, cancel);
}

ConvertEngine::Result ConvertEngine::convertSequential(const ExportStepParams& job,
                                                       const Progress& progress,
                                                       std::atomic<bool>& cancel)
{
    if (!jobUsable(job))
        return {};
    ConvertRun run(job, progress, cancel);
    if (!run.setUpCanvas(true) || !run.openEncoder(true))
        return run.abandon();
    VideoDecoder decoder;
    if (!openClip(decoder, job, run.file)) {
        std::fprintf(stderr, "[ConvertEngine] decoder open failed: %s\n", run.file.path.c_str());
        return run.abandon();
    }
    const int32_t rotation = rotationOf(decoder, run.file);
    run.runFrames(
        [&](DecodedPicture& p) {
            if (!decodeInto(decoder, p))
                return false;
            p.rotation = rotation;
            return true;
        },
        [&] { return sourceRateOf(run.file, decoder.fps()); }, kMaxTakesPerFrameSequential);
    decoder.close();
    return run.finish("seq");
}

ConvertEngine::Result ConvertEngine::convertParallel(const ExportStepParams& job,
                                                     const Progress& progress,
                                                     std::atomic<bool>& cancel)
{
    if (!jobUsable(job))
        return {};
    ConvertRun run(job, progress, cancel);

    PictureQueue queue;
    std::atomic<bool> stop{false};
    // Started before the canvas and encoder are set up, so that decoding overlaps that work. The
    // worker refers to queue and stop, so both paths below join it before these locals go.
    std::thread worker([&] { decodeWorker(WorkerArgs{job, run.file, queue, stop}); });
    if (!run.setUpCanvas(false) || !run.openEncoder(false)) {
        stopDecodeWorker(queue, stop, worker);
        return run.abandon();
    }
    run.encodeOnWorker();

    double decoderFps = 0.0;
    auto takePicture = [&](DecodedPicture& held) {
        std::unique_lock lock(queue.mutex);
        // The cancel is raised by another thread that does not know the queue: look
        // at it now and then while waiting.
        while (queue.pictures.empty()) {
            // To runFrames this looks like the end of the clip; it tests the cancel flag itself
            // before the next output frame.
            if (cancel.load())
                return false;
            queue.notEmpty.wait_for(lock, std::chrono::milliseconds(20));
        }
        DecodedPicture front = std::move(queue.pictures.front());
        queue.pictures.pop_front();
        // Copied under the lock for the rate function below, which runFrames calls once the first
        // picture is there.
        decoderFps = queue.decoderFps;
        if (front.endOfStream && queue.openFailed)
            run.markFailed();
        // Released before the notify, so that the worker does not wake only to wait for the mutex.
        lock.unlock();
        queue.notFull.notify_one();
        if (front.endOfStream)
            return false;
        // Reached only for a real picture; the end marker leaves the held one in place to be
        // repeated.
        held = std::move(front);
        return true;
    };
    run.runFrames(takePicture, [&] { return sourceRateOf(run.file, decoderFps); }, INT32_MAX);
    // The clip may be longer than the job's duration, so the worker is told to stop instead of
    // being left to reach the end.
    stopDecodeWorker(queue, stop, worker);
    return run.finish("parallel");
}

void ConvertEngine::decodeWorker(const WorkerArgs& args)
{
    PictureQueue& queue = args.queue;
    VideoDecoder decoder;
    const bool opened = openClip(decoder, args.job, args.file);
    if (!opened)
        std::fprintf(stderr, "[ConvertEngine] worker: decoder open failed: %s\n", args.file.path.c_str());
    const int32_t rotation = opened ? rotationOf(decoder, args.file) : 0;
    {
        // Written before anything is queued, so whoever takes the first entry, even an end marker,
        // finds both values set.
        std::lock_guard lock(queue.mutex);
        queue.openFailed = !opened;
        queue.decoderFps = opened ? decoder.fps() : 0.0;
    }
    while (opened && !args.stop.load()) {
        DecodedPicture picture;
        if (!decodeInto(decoder, picture))
            break;
        picture.rotation = rotation;
        std::unique_lock lock(queue.mutex);
        // The capacity bounds the decoded pictures held in memory. Without stop in the condition,
        // a worker waiting at a full queue would never wake for good, and the join would hang.
        queue.notFull.wait(lock, [&] { return queue.pictures.size() < queue.capacity || args.stop.load(); });
        if (args.stop.load())
            break;
        queue.pictures.push_back(std::move(picture));
        lock.unlock();
        queue.notEmpty.notify_one();
    }
    decoder.close();
    DecodedPicture end;
    end.endOfStream = true;
    {
        // The end marker is queued on each way out, a failed open included, because takePicture
        // waits until an entry comes. It does not wait for room, so the queue may briefly hold one
        // entry above its capacity.
        std::lock_guard lock(queue.mutex);
        queue.pictures.push_back(std::move(end));
    }
    queue.notEmpty.notify_one();
}

void ConvertEngine::stopDecodeWorker(PictureQueue& queue, std::atomic<bool>& stop, std::thread& worker)
{
    // Set before the mutex is taken: a worker that has just tested its condition is then already
    // waiting when the notify comes, and cannot miss it.
    stop.store(true);
    {
        std::lock_guard lock(queue.mutex);
        queue.pictures.clear();
    }
    queue.notEmpty.notify_all();
    queue.notFull.notify_all();
    if (worker.joinable())
        worker.join();
}

ConvertEngine::Rect ConvertEngine::fitRect(int32_t x, int32_t y, int32_t w, int32_t h,
                                           int32_t sourceWidth, int32_t sourceHeight, bool fit)
{
    // Without fit the box is used as it is. The other tests keep zero out of the divisions below.
    if (!fit || sourceWidth <= 0 || sourceHeight <= 0 || h <= 0)
        return {x, y, w, h};
    const float a = static_cast<float>(sourceWidth) / static_cast<float>(sourceHeight);
    // A source wider than the box keeps the box's width: 1920x1080 in a 1080x1080 box becomes
    // 1080x607, moved down by 236.
    if (a > static_cast<float>(w) / static_cast<float>(h)) {
        const int32_t newH = static_cast<int32_t>(static_cast<float>(w) / a);
        return {x, y + (h - newH) / 2, w, newH};
    }
    // Otherwise the height is kept: 1080x1920 in a 1920x1080 box becomes 607x1080, moved right by
    // 656.
    const int32_t newW = static_cast<int32_t>(static_cast<float>(h) * a);
    return {x + (w - newW) / 2, y, newW, h};
}

void ConvertEngine::flipRows(uint8_t* rgba, int32_t width, int32_t height)
{
    flipRgbaRows(rgba, width, height);
}

} // namespace tarnwick
