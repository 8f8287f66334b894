/*
 * Renders a job frame by frame, either into an encoded output file or as preview pictures. An
 * export is checked, set up on a CPU canvas or on GL, then composed and submitted frame by frame;
 * if the CPU canvas turns out not to suit a clip, the run is thrown away and done again on GL. A
 * preview takes the same path without an output, with its times coming from a seek position, the
 * audio, a wall clock or the live settings. The live settings are shared with other threads under
 * a mutex, and the redraw and grab requests through atomic flags. Teardown has a fixed order:
 * assets, output, renderer, then the GL context.
 */
#include "core/render/render_engine.h"

#include <GL/gl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>

#include "core/audio/audio_mixer.h"
#include "core/audio/preview_audio_output.h"
#include "core/job/job_inputs.h"
#include "core/render/export_output.h"
#include "core/render/render_run.h"
#include "core/util/output_file.h"

namespace tarnwick {

namespace {

using Clock = std::chrono::steady_clock;

double msBetween(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Shared by all engine objects in the process, so it is atomic. It only thins out the log:
// previewFrame prints when the count is a multiple of 30.
std::atomic<int> gPreviewFrameCount{0};

} // namespace

RenderEngine::RenderEngine() = default;
RenderEngine::~RenderEngine() = default;

StudioPreviewUpdate RenderEngine::liveUpdate() const
{
    std::lock_guard lock(previewMutex);
    return live;
}

// The flag goes up after the settings are stored, so a render loop that sees it finds the new
// values. A true result means that an earlier redraw request had not been picked up yet.
bool RenderEngine::updateStudioPreview(const StudioPreviewUpdate& update)
{
    {
        std::lock_guard lock(previewMutex);
        live = update;
        live.pending = true;
    }
    return redraw.exchange(true);
}

bool RenderEngine::requestPreviewGrab()
{
    // Raised before redraw: the pass that redraw wakes must already find the grab request, or an
    // idle studio would draw without reading back.
    const bool was = grab.exchange(true);
    redraw.store(true);
    return was;
}

// Timings and loop state of one run.
struct RunStats {
    // Taken at construction, so the total time also covers checking the job and loading assets.
    Clock::time_point start = Clock::now();
    Clock::time_point loopStart, lastPassEnd;
    double assetMs = 0, videoMs = 0, gfxMs = 0, textMs = 0, encodeMs = 0;
    bool audioStarted = false;
    bool presentTried = false;
    // Kept across frames so that their memory is reused instead of allocated for each picture.
    std::vector<uint8_t> pixels, rowScratch;
};

// Returns false in every case, so callers can write "return fail(...)" or "step || fail(...)".
bool RenderEngine::fail(const std::string& why)
{
    // The first reason wins; later ones are only logged. A second attempt therefore has to clear
    // the text first, as restartFresh does.
    if (failure.empty())
        failure = why;
    std::fprintf(stderr, "[RenderEngine] %s\n", why.c_str());
    return false;
}

// Runs before anything is allocated or opened. W, H and N are filled in along the way and count
// only when the result is true.
bool RenderEngine::checkJob(const ExportStepParams& job, int32_t& W, int32_t& H, int32_t& N)
{
    const bool live = job.previewOnly && job.studioLive;
    if (job.fps < 1 || job.fps > kMaxFps)
        return fail("Frame rate out of range: " + std::to_string(job.fps) + " (1 to "
                    + std::to_string(kMaxFps) + ")");
    // Must come before the frame count: NaN compares false with the limit below and would reach
    // the integer cast.
    if (!std::isfinite(job.durationSec))
        return fail("Duration is not a number");
    // In 64 bits and checked: a count that does not fit a frame index must not wrap.
    const double frames = std::round(static_cast<double>(job.fps) * job.durationSec);
    // At 240 fps a duration of 10,000,000 s gives 2,400,000,000 frames, above the 2,147,483,647 an
    // int32_t holds, so the job is refused.
    if (frames > static_cast<double>(std::numeric_limits<int32_t>::max()))
        return fail("Frame count out of range: " + std::to_string(static_cast<long double>(frames)));
    // A negative duration becomes 0 frames. At 30 fps, 0.01 s is 0.3 frames and rounds to 0, while
    // 0.02 s is 0.6 and rounds to 1.
    N = static_cast<int32_t>(std::max(frames, 0.0));
    // A live studio preview takes its time from the settings and not from a frame count, so it may
    // have no duration.
    if (N < 1 && !live) {
        char text[64];
        std::snprintf(text, sizeof text, "Duration too short: %.2f", job.durationSec);
        return fail(text);
    }
    // Clearing the lowest bit rounds down to an even size: 1081 becomes 1080, and 1 becomes 0,
    // which the check below refuses.
    W = job.canvasWidth & ~1;
    H = job.canvasHeight & ~1;
    if (W < 2 || H < 2 || W > kMaxCanvasSide || H > kMaxCanvasSide)
        return fail("Canvas size out of range: " + std::to_string(job.canvasWidth) + "x"
                    + std::to_string(job.canvasHeight) + " (2 to " + std::to_string(kMaxCanvasSide)
                    + " a side)");
    // A preview writes no file, so its output path is not looked at. For an export, a path that is
    // also an input would have the job write over its own source.
    if (!job.previewOnly) {
        if (!replaceableOutput(job.outputPath))
            return fail("The output path is not a plain file: " + job.outputPath);
        const std::string clash = inputAtOutputPath(job, job.outputPath);
        if (!clash.empty())
            return fail("The output path is an input of the job: " + clash);
    }
    return true;
}

// Needs a current GL context, so startOnGl calls it after context.init().
bool RenderEngine::checkCanvasFitsRenderer(int32_t W, int32_t H)
{
    // The zeros matter: a query that fails leaves its value alone, the smallest of the four is
    // then 0, and the canvas is refused.
    GLint maxTexture = 0, maxRenderbuffer = 0;
    GLint maxViewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxRenderbuffer);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, maxViewport);
    // The canvas must fit all the limits at once. With textures up to 16384 but a viewport of
    // 16384x8192, the limit for either side is 8192.
    const int32_t limit = std::min({maxTexture, maxRenderbuffer, maxViewport[0], maxViewport[1]});
    if (limit <= 0 || W > limit || H > limit)
        return fail("Canvas " + std::to_string(W) + "x" + std::to_string(H)
                    + " is larger than the renderer allows (" + std::to_string(limit) + " a side)");
    return true;
}

bool RenderEngine::setUpRenderer(RenderRun& run)
{
    run.renderer = std::make_unique<GlRenderer>();
    if (!run.renderer->init(run.W, run.H))
        return fail("Renderer init failed");
    if (!run.renderer->createFramebuffer(run.W, run.H))
        return fail("Canvas framebuffer could not be made");
    return true;
}

bool RenderEngine::startOnCpuCanvas(std::unique_ptr<RenderRun>& run, RunStats& stats)
{
    // Nothing has been loaded or changed yet, so the caller can go on to GL with this same run.
    if (run->preview || !run->layersCanSkipGl())
        return false;
    run->cpuCanvas = std::make_unique<CpuLayerCanvas>();
    run->cpuCanvas->reset(run->W, run->H);
    run->layersOverVideo = true;
    // A failed load and a canvas that does not fit are treated alike: both lead to a second try on
    // GL, and only a failure there reaches the caller.
    if (loadAssets(*run, stats) && run->cpuCanvasFits()) {
        std::fprintf(stderr, "[RenderEngine] Layers composed on the CPU over the clip (no GL)\n");
        return true;
    }
    // Something needs the shaders after all: a fresh run on GL.
    std::fprintf(stderr, "[RenderEngine] The clip or a layer needs GL drawing\n");
    restartFresh(run);
    return false;
}

// The size, frame count and mode are carried over because checkJob is not run again. Every other
// field starts as in a new run, so no half-loaded state or CPU canvas survives.
void RenderEngine::restartFresh(std::unique_ptr<RenderRun>& run)
{
    run->releaseAssets();
    auto fresh = std::make_unique<RenderRun>(*this, run->job);
    // The old run is replaced only after these copies; the assignment below destroys it.
    fresh->preview = run->preview;
    fresh->W = run->W;
    fresh->H = run->H;
    fresh->N = run->N;
    run = std::move(fresh);
    // Without this, fail would keep the reason of the dropped attempt, and a successful retry
    // would still report a failure.
    failure.clear();
}

// Called once the canvas is chosen, because the output is opened differently when the layers are
// handed over apart from the video.
bool RenderEngine::startOutput(RenderRun& run, std::unique_ptr<ExportOutput>& output)
{
    output = std::make_unique<ExportOutput>();
    return output->open(run.job, run.W, run.H, run.layersOverVideo) || fail(output->error());
}

// The order is fixed: the limits can be asked only with a context, the renderer is made only for a
// size that fits, and the layer mode is settled before the assets load.
bool RenderEngine::startOnGl(RenderRun& run, GlContext& context, RunStats& stats)
{
    if (!context.init())
        return fail("GL init failed");
    if (!checkCanvasFitsRenderer(run.W, run.H) || !setUpRenderer(run))
        return false;
    // A preview keeps the video inside the canvas, since previewFrame presents or reads the canvas
    // as the whole picture.
    if (!run.preview) {
        run.layersOverVideo = run.layersCanGoOverVideo();
        if (run.layersOverVideo)
            startLayersOverVideo(*run.renderer);
    }
    return loadAssets(run, stats);
}

void RenderEngine::startLayersOverVideo(GlRenderer& renderer)
{
    renderer.setPremultipliedCanvas(true);
    // A clear acts on the bound framebuffer, so the canvas is bound for it and let go afterwards.
    renderer.bindFramebuffer();
    renderer.clear(0x00000000u);
    renderer.bindDefaultFramebuffer();
}

bool RenderEngine::loadAssets(RenderRun& run, RunStats& stats)
{
    const auto assetStart = Clock::now();
    bool ok = true;
    try {
        run.loadAssets();
    } catch (const std::exception& e) {
        ok = fail(std::string("Asset loading failed: ") + e.what());
    }
    // Set and not added up, so after a second attempt it holds the time of the latest load. It is
    // measured on failure too.
    stats.assetMs = msBetween(assetStart, Clock::now());
    std::fprintf(stderr, "[RenderEngine] Assets loaded in %.0fms, starting render loop...\n",
                 stats.assetMs);
    return ok;
}

void RenderEngine::logFrameProgress(RenderRun& run, int32_t f, double t)
{
    const long long pts = run.inputs.empty() ? -1 : run.inputs[0].lastPts;
    std::fprintf(stderr, "[RenderEngine] TWK-FRAME f=%d/%d t=%.2fs pts=%lldus videoStates=%zu\n", f,
                 run.N, t, pts, run.inputs.size());
    for (size_t i = 0; i < run.inputs.size(); ++i) {
        VideoInputState& st = run.inputs[i];
        // Also keeps the mean below from dividing by zero.
        if (st.blendSamples <= 0)
            continue;
        std::fprintf(stderr,
                     "[RenderEngine] TWK-BLEND vi=%zu samples=%d alphaMin=%.2f alphaMax=%.2f alphaMean=%.2f curPts=%lldus nextPts=%lldus\n",
                     i, st.blendSamples, st.blendMin, st.blendMax, st.blendSum / st.blendSamples,
                     static_cast<long long>(st.curPts), static_cast<long long>(st.nextPts));
        // The figures start afresh, so each line covers the samples since the last report. The
        // minimum starts high and the maximum low, so the next samples can replace them.
        st.blendMin = 1;
        st.blendMax = 0;
        st.blendSum = 0;
        st.blendSamples = 0;
    }
}

// A seek position is used as it is. Otherwise playback follows the audio position, or the wall
// clock when there is no mixer, so slow drawing skips frames instead of falling behind.
bool RenderEngine::nextPreviewFrame(const RenderRun& run, RunStats& stats, double& t, int32_t& f)
{
    const ExportStepParams& job = run.job;
    if (!job.studioLive) {
        if (job.previewSeekSec >= 0) {
            t = job.previewSeekSec;
        } else {
            t = audioMixer ? audioMixer->positionSec() + job.previewStartSec
                           : msBetween(stats.loopStart, Clock::now()) / 1000.0 + job.previewStartSec;
            if (t >= job.durationSec)
                return false;
        }
    } else {
        {
            std::lock_guard lock(previewMutex);
            // Until the first update arrives there is no scrub time, so the studio shows the job's
            // start time.
            t = live.pending ? live.scrubSec : job.previewStartSec;
        }
        // From now on renderFrames waits for a redraw request before it draws the live studio
        // again.
        drawnOnce = true;
    }
    // The index comes from the time and replaces the loop's own count: 2.5 s at 30 fps is frame
    // 75.
    f = static_cast<int32_t>(std::llround(job.fps * t));
    return true;
}

// Called only when videoUnder is set. The saved video picture becomes the base, and just the
// rectangles that were drawn are laid over it. If the conversion fails, the base is all zeros and
// the layers still show.
void RenderEngine::layersOverVideoPicture(RenderRun& run, RunStats& stats)
{
    const SavedYuv& v = *run.videoUnder;
    // NV12 holds both chroma planes interleaved in the second one, so there is no third plane to
    // pass.
    if (!run.canvasConverter.convert(v.y.data(), v.u.data(), v.nv12 ? nullptr : v.v.data(), v.yStride,
                                     v.uvStride, v.nv12, run.W, run.H, v.color, false, stats.pixels))
        stats.pixels.assign(static_cast<size_t>(run.W) * run.H * 4, 0);
    for (const CanvasRect& r : run.drawnRects()) {
        stats.rowScratch.resize(static_cast<size_t>(r.w) * r.h * 4);
        run.readDrawn(stats.rowScratch.data(), r);
        layPatchOverRgba(stats.rowScratch.data(), r, stats.pixels.data(), run.W);
    }
}

void RenderEngine::wholeCanvasPicture(RenderRun& run, RunStats& stats)
{
    if (!run.cpuCanvas) {
        readCanvasRgba(*run.renderer, run.W, run.H, stats.pixels, stats.rowScratch);
        return;
    }
    // Read back whole (rows bottom first, as from GL), then turned the right way up.
    const size_t stride = static_cast<size_t>(run.W) * 4;
    stats.rowScratch.resize(stride * run.H);
    run.cpuCanvas->readRect(stats.rowScratch.data(), {0, 0, run.W, run.H});
    stats.pixels.resize(stride * run.H);
    // With 4 rows, output row 0 comes from row 3 of the read-back and output row 3 from row 0.
    for (int32_t r = 0; r < run.H; ++r)
        std::memcpy(stats.pixels.data() + stride * r, stats.rowScratch.data() + stride * (run.H - 1 - r), stride);
}

bool RenderEngine::exportFrame(RenderRun& run, ExportOutput& output, RunStats& stats, int32_t f,
                               const PictureCallback& picture)
{
    // An interval below 1 counts as 15, giving pictures at frames 0, 15, 30 and so on; it also
    // keeps the remainder below from dividing by zero.
    const int32_t interval = run.job.previewInterval < 1 ? 15 : run.job.previewInterval;
    if (picture && f % interval == 0) {
        // With the video underneath, the canvas holds only the layers and would not make a full
        // picture by itself.
        if (run.videoUnder)
            layersOverVideoPicture(run, stats);
        else
            wholeCanvasPicture(run, stats);
        picture(stats.pixels.data(), run.W, run.H);
    }
    bool ok = false;
    if (run.layersOverVideo) {
        CanvasVideo video;
        if (const SavedYuv* p = run.videoUnder)
            video = {p->y.data(), p->u.data(), p->nv12 ? nullptr : p->v.data(), p->yStride, p->uvStride, p->nv12,
                     p->color.matrix == YuvMatrix::Bt709};
        const auto read = [&run](uint8_t* into, const CanvasRect& r) { run.readDrawn(into, r); };
        // Passes the drawn rectangles with a reader for their pixels. A null video means that the
        // canvas already holds the whole picture of this frame.
        ok = output.submitLayers(run.drawnRects(), read, f, run.videoUnder ? &video : nullptr);
        if (f < 3)
            std::fprintf(stderr, "[RenderEngine] Frame %d: %zu drawn rectangles%s%s\n", f, run.drawnRects().size(),
                         run.videoUnder ? " over the video" : ", whole picture in the canvas",
                         run.cpuCanvas ? " (CPU canvas)" : "");
    } else {
        ok = output.submit(*run.renderer, f);
    }
    // A run on the CPU canvas has no renderer.
    if (run.renderer)
        run.renderer->bindDefaultFramebuffer();
    return ok;
}

void RenderEngine::previewFrame(RenderRun& run, RunStats& stats, double t, int32_t f,
                                const PictureCallback& picture)
{
    const ExportStepParams& job = run.job;
    GlRenderer& R = *run.renderer;
    const int32_t W = run.W, H = run.H;
    const auto passStart = Clock::now();
    // The callback is tested first, so a grab request is not used up when nobody can receive the
    // picture.
    if (picture && grab.exchange(false)) {
        glFinish();
        readCanvasRgba(R, W, H, stats.pixels, stats.rowScratch);
        picture(stats.pixels.data(), W, H);
    }
    bool presented = false;
    if (job.gpuPreviewPresent && gpuFrameCallback) {
        // Setting up the shared present is tried once per run. If it does not become ready, the
        // frames go through the read-back below.
        if (!stats.presentTried) {
            stats.presentTried = true;
            run.present.init(W, H);
        }
        if (run.present.isReady()) {
            R.bindDefaultFramebuffer();
            if (void* handle = run.present.present(R, R.canvasTexture())) {
                gpuFrameCallback(handle, W, H);
                presented = true;
            }
        }
    }
    // Reached when GPU presenting is off, not ready or gave no handle. The canvas is read into
    // memory, which has to wait for the drawing to finish.
    if (!presented) {
        glFinish();
        R.bindFramebuffer();
        readCanvasRgba(R, W, H, stats.pixels, stats.rowScratch);
        R.bindDefaultFramebuffer();
        if (picture)
            picture(stats.pixels.data(), W, H);
    }
    // Sound starts only after the first picture has been handed over, so it does not run ahead
    // while assets load and the first frame is drawn.
    if (!stats.audioStarted) {
        stats.audioStarted = true;
        if (audioOutput) {
            audioOutput->start();
            stats.loopStart = Clock::now();
            std::fprintf(stderr, "[RenderEngine] Audio started on first frame (t=%.2f)\n", t);
        }
    }
    const int n = gPreviewFrameCount.fetch_add(1);
    if (n % 30 == 0)
        std::fprintf(stderr, "[RenderEngine] PREVIEW-FRAME f=%d frameMs=%.1f t=%.2f studioLive=%d\n",
                     f, msBetween(passStart, Clock::now()), t, job.studioLive);
    // Paced to the frame rate unless the live studio redraws on demand.
    if (!job.studioLive && job.fps > 0) {
        // At 30 fps the next pass is due 33,333 microseconds after the last one ended. A late pass
        // does not sleep, and the lost time is not made up, because preview times come from a
        // clock.
        const auto due = stats.lastPassEnd + std::chrono::microseconds(1000000 / job.fps);
        const auto now = Clock::now();
        if (now < due)
            std::this_thread::sleep_for(due - now);
    }
    stats.lastPassEnd = Clock::now();
}

// The output decides the mode: with one, frames 0 to N-1 are drawn in order; with null, the
// preview picks its own times. Cancelling is noticed between frames, so a frame already begun is
// finished first.
bool RenderEngine::renderFrames(RenderRun& run, ExportOutput* output, RunStats& stats,
                                const ProgressCallback& progress, const std::atomic<bool>& cancel,
                                const PictureCallback& picture)
{
    const ExportStepParams& job = run.job;
    stats.loopStart = stats.lastPassEnd = Clock::now();
    for (int32_t f = 0;; ++f) {
        if (cancel.load())
            return fail("Cancelled");
        double t = static_cast<double>(f) / job.fps;
        if (output) {
            // An export always ends after its frames.
            if (f >= run.N)
                return true;
            if (f % 100 == 0)
                logFrameProgress(run, f, t);
        } else {
            // The exchange takes the request, so an update that arrives while a frame is being
            // drawn causes another pass. The first picture needs no request.
            if (job.studioLive && !redraw.exchange(false) && drawnOnce) {
                std::this_thread::sleep_for(std::chrono::milliseconds(16));
                // Undoes the loop's increment, so waiting does not use up frame numbers. The
                // cancel flag is still checked on each round.
                --f;
                continue;
            }
            if (!nextPreviewFrame(run, stats, t, f))
                return true;
            // Published before drawing, so previewTime() can be read from another thread while the
            // frame is in progress.
            previewTimeSec.store(t);
        }

        if (run.renderer) {
            run.renderer->bindFramebuffer();
            run.renderer->setViewport(0, 0, run.W, run.H);
        }
        run.clearPending = true; // cleared to opaque black by the composition
        run.placeVideoUnder = output && run.layersOverVideo;
        // Emptied before composing, so a frame without video underneath does not pick up the
        // picture of the frame before.
        run.videoUnder = nullptr;
        run.compose(t, f, stats.videoMs, stats.gfxMs, stats.textMs);
        // Checked before the frame is submitted. exportStep looks at the same flag to decide
        // whether to start again on GL.
        if (run.cpuCanvasMissed)
            return fail("A clip cannot go under the layers on the CPU canvas at frame " + std::to_string(f));
        const auto composed = Clock::now();
        if (output) {
            if (!exportFrame(run, *output, stats, f, picture))
                return fail(output->error());
        } else {
            previewFrame(run, stats, t, f, picture);
        }
        // For a preview this also includes the picture callback and the pacing sleep, not just
        // encoding.
        stats.encodeMs += msBetween(composed, Clock::now());
        // Reported on every third frame. With 90 frames the last report is at frame 87 and gives
        // 88/90, so callers should not wait for exactly 1.
        if (progress && f % 3 == 0 && run.N > 0)
            progress(static_cast<double>(f + 1) / run.N);
        // A seek preview is over after one picture.
        if (!output && job.previewSeekSec >= 0)
            return true;
    }
}

bool RenderEngine::renderAll(RenderRun& run, ExportOutput* output, RunStats& stats, const ProgressCallback& progress,
                             const std::atomic<bool>& cancel, const PictureCallback& picture)
{
    try {
        return renderFrames(run, output, stats, progress, cancel, picture);
    } catch (const std::exception& e) {
        return fail(std::string("Render loop failed: ") + e.what());
    }
}

std::map<std::string, double> RenderEngine::resultMap(const RenderRun& run, const RunStats& stats,
                                                      const std::string& encName) const
{
    const ExportStepParams& job = run.job;
    const double totalMs = msBetween(stats.start, Clock::now());
    double encoderId = 0;
    // Three encoder families get a number by name: 1, 2 or 3. Any other name, or none in a
    // preview, gives 0, and encoderType is 1 only for the numbered ones.
    if (encName.find("nvenc") != std::string::npos)
        encoderId = 1;
    else if (encName.find("qsv") != std::string::npos)
        encoderId = 2;
    else if (encName.find("amf") != std::string::npos)
        encoderId = 3;
    // A live preview can have 0 frames, so the average divides by at least 1 while totalFrames
    // still reports the real count.
    const int32_t frames = std::max(run.N, 1);
    std::map<std::string, double> result;
    result["videoDecodeMs"] = stats.videoMs;
    result["gfxUploadMs"] = stats.gfxMs;
    result["glDrawMs"] = stats.textMs;
    result["encodeMs"] = stats.encodeMs;
    result["totalMs"] = totalMs;
    result["totalFrames"] = run.N;
    result["msPerFrame"] = totalMs / frames;
    result["assetLoadMs"] = stats.assetMs;
    result["canvasWidth"] = run.W;
    result["canvasHeight"] = run.H;
    result["fps"] = job.fps;
    result["durationSec"] = job.durationSec;
    result["videoInputCount"] = static_cast<double>(job.videoInputs.size());
    result["textInputCount"] = static_cast<double>(job.textInputs.size());
    result["stickerCount"] = static_cast<double>(job.stickerInputs.size());
    result["gfxFrameCount"] = job.gfxTotalFrames;
    // Everything except the latest asset load, which includes opening and finishing the output and
    // any dropped first attempt.
    result["renderLoopMs"] = totalMs - stats.assetMs;
    result["encoderId"] = encoderId;
    result["encoderType"] = encoderId != 0 ? 1 : 0;

    // A single logo picture takes precedence over a folder of them.
    const char* logoKind = !job.logoPath.empty() ? "static" : (!job.logoPngDir.empty() ? "animated" : "none");
    std::fprintf(stderr,
                 "\n╔══════════════════════════════════════════╗\n"
                 "║ RENDER TIMING REPORT                     ║\n"
                 "╠══════════════════════════════════════════╣\n"
                 "║ Canvas:    %dx%d                      \n"
                 "║ FPS:       %d                            \n"
                 "║ Duration:  %.2fs (%d frames)            \n"
                 "║ Encoder:   %s                           \n"
                 "╠══════════════════════════════════════════╣\n"
                 "║ ASSETS                                   \n"
                 "║  Video inputs: %zu                      \n"
                 "║  Text inputs:  %zu                      \n"
                 "║  GFX frames:   %d                       \n"
                 "║  Stickers:     %zu                      \n"
                 "║  Logo:         %s                       \n"
                 "║  Scroll:       %s                       \n"
                 "╠══════════════════════════════════════════╣\n"
                 "║ TIMING BREAKDOWN                         \n"
                 "║  Asset load:    %7.0f ms               \n"
                 "║  Video decode:  %7.0f ms               \n"
                 "║  GFX upload:    %7.0f ms               \n"
                 "║  GL draw:       %7.0f ms               \n"
                 "║  Encode:        %7.0f ms               \n"
                 "║  Render loop:   %7.0f ms               \n"
                 "║  ─────────────────────────               \n"
                 "║  TOTAL:         %7.0f ms               \n"
                 "║  Per frame:     %7.1f ms               \n"
                 "╚══════════════════════════════════════════╝\n\n",
                 run.W, run.H, job.fps, job.durationSec, run.N, encName.empty() ? "(none)" : encName.c_str(),
                 job.videoInputs.size(), job.textInputs.size(), job.gfxTotalFrames,
                 job.stickerInputs.size(), logoKind, job.scrollPngPath.empty() ? "no" : "yes",
                 stats.assetMs, stats.videoMs, stats.gfxMs, stats.textMs, stats.encodeMs,
                 totalMs - stats.assetMs, totalMs, totalMs / frames);
    return result;
}

std::map<std::string, double> RenderEngine::exportStep(const ExportStepParams& job,
                                                       const ProgressCallback& progress,
                                                       const std::atomic<bool>& cancel,
                                                       const PictureCallback& picture)
{
    failure.clear();
    RunStats stats;
    auto runOwner = std::make_unique<RenderRun>(*this, job);
    runOwner->preview = job.previewOnly;
    if (!checkJob(job, runOwner->W, runOwner->H, runOwner->N))
        return {};
    std::fprintf(stderr,
                 "[RenderEngine] TWK-ENGINE mode=%s canvas=%dx%d outFps=%d durSec=%.2f totalFrames=%d videoInputs=%zu textInputs=%zu stickers=%zu\n",
                 runOwner->preview ? "PREVIEW" : "EXPORT", runOwner->W, runOwner->H, job.fps, job.durationSec,
                 runOwner->N, job.videoInputs.size(), job.textInputs.size(), job.stickerInputs.size());

    GlContext context;
    // GL is started only when the CPU canvas is turned down. By then runOwner may hold a new run,
    // which is why it is dereferenced only in the second call.
    bool ok = startOnCpuCanvas(runOwner, stats) || startOnGl(*runOwner, context, stats);
    std::unique_ptr<ExportOutput> output;
    if (ok && !runOwner->preview)
        ok = startOutput(*runOwner, output);
    if (ok)
        ok = renderAll(*runOwner, output.get(), stats, progress, cancel, picture);
    // Only a missed CPU canvas earns a second attempt; other failures and a cancelled run go
    // straight to the cleanup. Frames and progress begin again from the start.
    if (!ok && runOwner->cpuCanvasMissed && !cancel.load()) {
        // A clip's picture changed from what the CPU canvas was chosen for (its colours,
        // known only once decoded): the whole export again, drawn on GL.
        std::fprintf(stderr, "[RenderEngine] Starting again on GL\n");
        // The first output must let go of its file before startOutput opens the same path again.
        output.reset();
        restartFresh(runOwner);
        const auto start = stats.start;
        stats = RunStats{};
        // The original start time is kept, so the total includes the abandoned attempt.
        stats.start = start;
        ok = startOnGl(*runOwner, context, stats) && startOutput(*runOwner, output)
             && renderAll(*runOwner, output.get(), stats, progress, cancel, picture);
    }
    // Bound only here, because a restart replaces the object that runOwner points to.
    RenderRun& run = *runOwner;
    run.releaseAssets();
    // Only a complete run is finished. A failure to finish turns the whole result into an empty
    // map.
    if (ok && output)
        ok = output->finish() || fail(output->error());
    // Read before the output is destroyed on the next line.
    const std::string encoderName = output ? output->encoderName() : std::string();
    output.reset(); // an unfinished file goes with it
    // The renderer goes before the context, since its GL objects can be freed only while the
    // context exists.
    if (run.renderer)
        run.renderer->release();
    run.renderer.reset();
    context.release();
    if (!ok)
        return {};
    return resultMap(run, stats, encoderName);
}

// Runs the whole preview on the calling thread and returns when it ends. The job is copied because
// the rate and mode are overridden.
void RenderEngine::previewStep(const ExportStepParams& job, int32_t fps,
                               const PictureCallback& picture, const std::atomic<bool>& stop)
{
    ExportStepParams copy = job;
    copy.fps = fps;
    copy.previewInterval = 1;
    copy.previewOnly = true;
    drawnOnce = false;
    // Makes the live studio draw its first picture without waiting for an update; the -1 below
    // stands until a frame time is known.
    redraw.store(true);
    previewTimeSec.store(-1.0);
    std::fprintf(stderr, "[RenderEngine] previewStep: %dx%d @ %dfps, %zu audio sources\n",
                 copy.canvasWidth, copy.canvasHeight, fps, copy.audioSources.size());

    auto mixer = std::make_unique<AudioMixer>();
    mixer->sampleRate = 44100;
    bool sound = false;
    if (!copy.audioSources.empty()) {
        mixer->tracks = copy.audioSources;
        sound = mixer->prepare(copy.durationSec, 44100);
    }
    std::unique_ptr<AudioOutput> output;
    if (sound) {
        output = std::make_unique<PreviewAudioOutput>();
        // The output calls back into the mixer through this plain pointer, so the mixer must
        // outlive it. The output is declared later and closed first.
        AudioMixer* m = mixer.get();
        // Only opened here; previewFrame starts it after the first picture.
        if (output->open(44100, 2, [m](float* block, int32_t frames) { return m->fill(block, frames); })) {
            std::fprintf(stderr, "[RenderEngine] Audio output opened\n");
        } else {
            std::fprintf(stderr, "[RenderEngine] Audio output failed to open\n");
            output.reset();
        }
    }
    // The mixer serves as the clock only when an output is there to pull samples from it. Without
    // one, the preview falls back to the wall clock.
    audioMixer = output ? mixer.get() : nullptr;
    audioOutput = output.get();
    exportStep(copy, nullptr, stop, picture);
    // Both pointers refer to locals of this method and must not stay set after it returns.
    audioMixer = nullptr;
    audioOutput = nullptr;
    if (output) {
        output->stop();
        output->close();
    }
    mixer->close();
}

} // namespace tarnwick
